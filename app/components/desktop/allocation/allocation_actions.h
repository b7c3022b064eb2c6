#pragma once

#include "components/desktop/navigation/workspace_controls.h"
#include "utils/json_value.h"

#include <QCoroTask>
#include <QFrame>
#include <QPointer>
#include <QString>
#include <optional>
#include <vector>

class QLabel;
class QVBoxLayout;
class StockAllocationVo;
class TaskVo;

// Checks that the ticked movements form one document, finds the tenant's templates for its
// kind of business and opens the print preview; refusals are toasts.
QCoro::Task<> openPrintDialog(QWidget* context, std::vector<StockAllocationVo> selection,
                              WorkspaceControlSourcePtr source);

// An item's node graph in its workspace dialog (the screen "ShowItemDialog" of the router's
// registry), on `nodeId` first, with `focusBatchId` focused when given.
void openItemGraphDialog(QWidget* context, const QString& itemId, const std::optional<QString>& nodeId,
                         const std::optional<QString>& focusBatchId, WorkspaceControlSourcePtr source);
// The product of a movement, with the movement's node (and batch) focused.
void openAllocationItem(QWidget* context, const StockAllocationVo& record, bool withBatch,
                        WorkspaceControlSourcePtr source);

// The task reads of the movement lists; none when the status is not 200.
QCoro::Task<std::optional<JsonObject>> loadAllocationTask(QString taskId);
// Several tasks; an envelope with success false fails with its message.
QCoro::Task<std::optional<JsonArray>> loadAllocationTasks(QStringList taskIds);

// The window of a movement's task ("派工单"): the task's work-order card once loaded,
// "未找到派工单" without one, "加载派工单失败：" and the reason when the read failed. A load
// is dropped when the window goes, its workspace source dies, or the signed-in user or the
// tenant changes meanwhile.
class AllocationTaskDialog : public QFrame {
    Q_OBJECT
public:
    AllocationTaskDialog(QString taskId, WorkspaceControlSourcePtr source, QWidget* parent = nullptr);

    QCoro::Task<> refreshTask();
    QString stateText() const;
    QWidget* card() const { return _card; }

private Q_SLOTS:
    void onCardRefresh();

private:
    QCoro::Task<std::optional<JsonObject>> loadTask();
    void showState(const QString& text);

    QString _taskId;
    WorkspaceControlSourcePtr _source;
    QVBoxLayout* _body = nullptr;
    QPointer<QWidget> _content;
    QPointer<QWidget> _card;
    QLabel* _state = nullptr;
    quint64 _serial = 0;
};

QCoro::Task<> showAllocationTaskDialog(QWidget* context, QString taskId, WorkspaceControlSourcePtr source);
