#pragma once

#include "components/desktop/product/forms/repair_update_fields.h"
#include "model/biz/stock_convert_vo.h"
#include "model/biz/task_vo.h"
#include "utils/decimal.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class AppClock;
class AsyncCommonDialogButton;
class BaseProcessVo;
class InputUnitNumber2;
class LocalUnitBloc;
class NodeFormField;
class NodeOperationReceipt;
class QLabel;
class QVBoxLayout;
class SelectEmploye;
class StockAllocationVo;
class StockVo;
class VMComboBox;
class VMSwitch;

// What a repair form is opened with.
struct RepairDialogInputs {
    std::shared_ptr<StockVo> stock;
    std::optional<QString> itemId;
    std::optional<QString> preferredBatchId;
    // Repair feedback only: the repair task it reports against.
    std::shared_ptr<TaskVo> task;
    std::function<void(const NodeOperationReceipt&)> onCompleted;
};

// "返修发起": defective stock of a node sent into repair, optionally with its repair task.
class RepairAddDialog : public QWidget {
    Q_OBJECT
public:
    explicit RepairAddDialog(RepairDialogInputs inputs, AppClock* clock = nullptr, QWidget* parent = nullptr);

    const std::shared_ptr<StockAllocationVo>& record() const { return _record; }
    const std::optional<TaskVo>& pendingTask() const { return _pending; }
    bool createTask() const { return _createTask; }
    const std::shared_ptr<BaseProcessVo>& process() const { return _process; }
    InputUnitNumber2* quantityInput() const { return _quantity; }
    QWidget* taskSection() const { return _taskSection; }
    AsyncCommonDialogButton* footer() const { return _footer; }

    void setCreateTask(bool on);
    void processChosen(std::shared_ptr<BaseProcessVo> process);
    void stockTypeChanged(qint64 stockType);
    void setAssignedEmploye(const std::optional<QString>& id) { _employeId = id; }
    void setAssignedMachine(const std::optional<QString>& id) { _machineId = id; }
    QCoro::Task<bool> save();

private:
    void rebuildBatch();
    void rebuildTaskSection();
    QString nodeType() const;

    RepairDialogInputs _in;
    AppClock& _clock;
    const LocalUnitBloc& _units;
    std::shared_ptr<StockAllocationVo> _record;
    bool _hasPurchasePriceW = false;
    bool _hasOutsourcePriceW = false;
    bool _createTask = false;
    std::optional<TaskVo> _pending;
    std::shared_ptr<BaseProcessVo> _process;
    std::optional<QString> _employeId;
    std::optional<QString> _machineId;

    NodeFormField* _partner = nullptr;
    InputUnitNumber2* _quantity = nullptr;
    QWidget* _batchHost = nullptr;
    QWidget* _batch = nullptr;
    QVBoxLayout* _taskHost = nullptr;
    QWidget* _taskSection = nullptr;
    NodeFormField* _plannedStart = nullptr;
    AsyncCommonDialogButton* _footer = nullptr;
};

// "返修结果": stock under repair back into the node with its stock type after repair.
class RepairUpdateDialog : public QWidget {
    Q_OBJECT
public:
    explicit RepairUpdateDialog(RepairDialogInputs inputs, AppClock* clock = nullptr, QWidget* parent = nullptr);

    const std::shared_ptr<StockAllocationVo>& record() const { return _record; }
    const StockConvertVo& convert() const { return _convert; }
    const std::shared_ptr<BaseProcessVo>& process() const { return _fields->process(); }
    const QString& defaultWage() const { return _fields->defaultWage(); }
    InputUnitNumber2* quantityInput() const { return _quantity; }
    QWidget* wageInput() const { return _wage; }
    VMComboBox* processBox() const { return _processBox; }
    AsyncCommonDialogButton* footer() const { return _footer; }
    // Opened with a task that is no repair task: the form closed at once.
    bool closedAtOnce() const { return _closedAtOnce; }

    void stockTypeChanged(qint64 stockType) { _fields->stockTypeChanged(stockType); }
    void processChosen(std::shared_ptr<BaseProcessVo> process) { _fields->processChosen(std::move(process)); }
    void wageTyped(const std::optional<Decimal>& wage) { _wageTyped = wage; }
    void employeChosen(const std::optional<QString>& id) { _fields->employeChosen(id); }
    // A task picked or cleared (also the given task once the form is shown).
    void taskChanged(std::shared_ptr<TaskVo> task) { _fields->taskChanged(std::move(task)); }
    QCoro::Task<bool> save();

Q_SIGNALS:
    void scheduleApplied();

private:
    void refreshWage();
    void refreshEmploye();
    void refreshProcessBox();
    void opened();

    RepairDialogInputs _in;
    AppClock& _clock;
    const LocalUnitBloc& _units;
    std::shared_ptr<StockAllocationVo> _record;
    StockConvertVo _convert;
    bool _hasProductPriceW = false;
    std::unique_ptr<RepairUpdateFields> _fields;
    std::optional<Decimal> _wageTyped;
    bool _closedAtOnce = false;

    NodeFormField* _partner = nullptr;
    InputUnitNumber2* _quantity = nullptr;
    QWidget* _employeHost = nullptr;
    SelectEmploye* _employe = nullptr;
    VMComboBox* _processBox = nullptr;
    QWidget* _wageRow = nullptr;
    QWidget* _wageHost = nullptr;
    QWidget* _wage = nullptr;
    AsyncCommonDialogButton* _footer = nullptr;
};
