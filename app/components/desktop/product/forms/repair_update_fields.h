#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class BaseProcessVo;
class StockAllocationVo;
class StockVo;
class TaskVo;

// The fields of a repair result that follow one another, shared by the desktop dialog and its
// mobile page: the stock type and the process give the default wage; a picked task brings its
// first scheduled process and its employee. The form redraws its inputs through the hooks.
class RepairUpdateFields : public QObject {
public:
    struct Hooks {
        std::function<void()> wageChanged;
        std::function<void()> employeChanged;
        // A task's schedule chose the process: the drop-down shows it.
        std::function<void()> processShown;
        std::function<void()> scheduleApplied;
        // Whether a late schedule may still be applied (beyond the form being alive); none: yes.
        std::function<bool()> shown;
    };

    // Starts with the node's first process.
    RepairUpdateFields(std::shared_ptr<StockAllocationVo> record, std::shared_ptr<StockVo> stock,
                       std::optional<QString> itemId, Hooks hooks);

    const std::shared_ptr<BaseProcessVo>& process() const { return _process; }
    const QString& defaultWage() const { return _defaultWage; }

    void stockTypeChanged(qint64 stockType);
    void processChosen(std::shared_ptr<BaseProcessVo> process);
    void employeChosen(const std::optional<QString>& id);
    // A task picked or cleared: its record fields taken over, then its schedule read.
    void taskChanged(std::shared_ptr<TaskVo> task);

private:
    QCoro::Task<> loadSchedules(std::shared_ptr<TaskVo> task);

    std::shared_ptr<StockAllocationVo> _record;
    std::shared_ptr<StockVo> _stock;
    std::optional<QString> _itemId;
    Hooks _hooks;
    std::shared_ptr<BaseProcessVo> _process;
    QString _defaultWage;
};
