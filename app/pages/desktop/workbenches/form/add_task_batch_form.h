#pragma once

#include "utils/iso_date_time.h"
#include "utils/json_value.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <optional>

class AsyncCommonDialogButton;
class LocalUnitBloc;
class QLineEdit;
class QVBoxLayout;
class StockVo;
class TaskVo;

namespace add_task_batch {

// One row of the batch: the task record that is sent, with the products it may name and the
// hint of its target count; both leave with their row.
struct Row {
    std::shared_ptr<TaskVo> task;
    QStringList allowedItemIds;
    std::optional<QString> placeholder;
};

// Rows for the purchase nodes among `nodes` (others are skipped), each started at `now`
// (Beijing wall clock). A broken unit chain leaves that row without amount and hint.
QList<std::shared_ptr<Row>> buildRows(const QList<StockVo>& nodes, const LocalUnitBloc& units, const IsoDateTime& now);
// What "biz/benches/w/insert_task_batch.do" is sent.
JsonObject body(const std::optional<QString>& code, const std::optional<QString>& supplierId,
                const IsoDateTime& plannedStartTime, const QList<std::shared_ptr<Row>>& rows);

}  // namespace add_task_batch

// The dialog "添加采购工单": the ticked purchase nodes become purchase tasks in one request,
// with a shared number, supplier and start date on top; completes with true after a save.
class AddTaskBatchForm : public QWidget {
    Q_OBJECT
public:
    explicit AddTaskBatchForm(const QList<StockVo>& nodes, QWidget* parent = nullptr);
    ~AddTaskBatchForm() override;

    const QList<std::shared_ptr<add_task_batch::Row>>& rows() const { return *_rows; }
    const std::optional<QString>& code() const { return _code; }
    const std::optional<QString>& supplierId() const { return _supplierId; }
    const IsoDateTime& plannedStartTime() const { return _plannedStartTime; }
    bool canEditPrice() const { return _canEditPrice; }
    bool saving() const { return _saving; }
    QStringList fieldErrors() const { return _fieldErrors; }
    AsyncCommonDialogButton* saveButton() const { return _save; }

    void setCode(const QString& text);
    void setSupplier(const std::optional<QString>& supplierId);
    void setPlannedStartTime(const IsoDateTime& time);
    void removeRow(int index);
    QCoro::Task<> save();
    void rebuild();

private:
    bool validate();
    bool dialogAlive() const;

    std::optional<QString> _code;
    IsoDateTime _plannedStartTime;
    std::optional<QString> _supplierId;
    bool _canEditPrice = false;
    QHash<QString, std::shared_ptr<StockVo>> _stockMap;
    std::shared_ptr<QList<std::shared_ptr<add_task_batch::Row>>> _rows;
    bool _saving = false;
    QStringList _fieldErrors;
    QVBoxLayout* _body = nullptr;
    QWidget* _content = nullptr;
    AsyncCommonDialogButton* _save = nullptr;
};
