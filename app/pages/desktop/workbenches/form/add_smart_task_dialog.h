#pragma once

#include "utils/decimal.h"
#include "utils/iso_date_time.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <memory>
#include <optional>

class AsyncCommonDialogButton;
class LocalUnitBloc;
class MatBatchVo;
class QVBoxLayout;
class RoutePageRegistry;
class StockAllocationVo;
class StockVo;
class TaskVo;

// What the form that received a linked batch hands the quick task dialog.
struct SmartTaskInputs {
    std::shared_ptr<MatBatchVo> batch;
    QString sourceNodeId;
    Decimal number;
    std::optional<QString> unitId;
    std::shared_ptr<StockVo> targetNode;
    std::optional<QString> itemId;
    std::optional<IsoDateTime> planTime;

    // As a screen's extra value: "batch" and "targetNode" as JSON texts, "sourceNodeId",
    // "number", "unitId", "itemId", "planTime" as texts; and back.
    static SmartTaskInputs fromVariant(const QVariant& value);
};

namespace smart_task {

// Received base amount ÷ the relation's number (cut to 8 places) × its baseNum. None without
// the relation of the source node or with a relation number of 0.
std::optional<Decimal> targetAmount(const Decimal& receivedBaseAmount, const StockVo& target,
                                    const QString& sourceNodeId);
// The task to create and the one material row that consumes the received batch; `beijingNow`
// starts external tasks, `localNow` the others.
std::pair<TaskVo, StockAllocationVo> start(const SmartTaskInputs& inputs, const LocalUnitBloc& units,
                                           const IsoDateTime& beijingNow, const IsoDateTime& localNow);

}  // namespace smart_task

// "快速填写下一派工单": offered after a report into a linked batch; proposes the next node's task
// that consumes exactly the received quantity. Completes with true after " 快速创建" saved.
class addSmartTaskDialog : public QWidget {
    Q_OBJECT
public:
    explicit addSmartTaskDialog(SmartTaskInputs inputs, QWidget* parent = nullptr);
    ~addSmartTaskDialog() override;

    TaskVo& task() const { return *_task; }
    StockAllocationVo& row() const { return *_row; }
    bool saving() const { return _saving; }
    QStringList fieldErrors() const { return _fieldErrors; }
    AsyncCommonDialogButton* saveButton() const { return _save; }
    QCoro::Task<> save();
    void rebuild();

    // The screen "addSmartTaskDialog": the extra value is a `SmartTaskInputs` map.
    static void registerRoute(RoutePageRegistry& screens);

private:
    bool validate();
    bool dialogAlive() const;
    QString nodeType() const;

    SmartTaskInputs _inputs;
    std::unique_ptr<TaskVo> _task;
    std::unique_ptr<StockAllocationVo> _row;
    bool _hasPurchasePriceW = false;
    bool _hasOutsourcePriceW = false;
    bool _saving = false;
    QStringList _fieldErrors;
    QVBoxLayout* _body = nullptr;
    QWidget* _content = nullptr;
    AsyncCommonDialogButton* _save = nullptr;
};
