#pragma once

#include "components/common/machine_status/machine_task_action_rules.h"
#include "model/biz/task_vo.h"

#include <QCoroTask>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QMenu;
class QToolButton;
class WorkspaceControlSource;
struct ShowItemDialogRequest;

// The action menu of one work task on the board: compact, a "more" button that opens the
// dialog "工单操作"; otherwise a drop-down menu. The entries follow the task's status, node type
// and the user's rights, read at each build; each opens a form or list of another area by
// screen name, or posts after a confirmation, and calls `afterChange` when something changed.
class DesktopMachineTaskActions : public QWidget {
    Q_OBJECT

public:
    using AfterChange = std::function<QCoro::Task<>()>;

    // `dialogContext` (when given) hosts every dialog and request, so that the actions work
    // after a hover card holding them has closed.
    DesktopMachineTaskActions(TaskVo task, QWidget* dialogContext, AfterChange afterChange, bool compact,
                              std::function<bool(const QString& right)> hasResource,
                              QWidget* parent = nullptr);

    // Called before "工单操作" opens (the hover card holding a compact button closes).
    void setBeforeDialog(std::function<void()> beforeDialog) { _beforeDialog = std::move(beforeDialog); }
    std::vector<MachineTaskAction> actions() const;
    QToolButton* button() const { return _button; }
    // The drop-down menu below the button, centred on it; none when compact.
    QMenu* openMenu();
    // "工单操作": closes every hover tooltip first; the chosen entry runs once it has closed.
    QCoro::Task<> showActionDialog();
    QCoro::Task<> run(MachineTaskActionKind kind);

private:
    QWidget* context() const;
    bool contextMounted() const;
    QCoro::Task<std::optional<QVariant>> open(QString screen, QVariant extra);
    void openList(QString screen, QVariant extra);
    QCoro::Task<> showFormDialog(QString screen, QVariant extra);
    QCoro::Task<> showReportDialog();
    QCoro::Task<> finishTask();
    QCoro::Task<> cancelFinishTask();
    QCoro::Task<> showNodeGraph();

    TaskVo _task;
    QPointer<QWidget> _dialogContext;
    AfterChange _afterChange;
    bool _compact;
    std::function<bool(const QString&)> _hasResource;
    QToolButton* _button = nullptr;
    QPointer<QMenu> _menu;
    std::function<void()> _beforeDialog;
};

// "ShowItemDialog" of an item over `context`, in the workspace of `source` when given.
void openShowItemDialog(QWidget* context, const ShowItemDialogRequest& request,
                        std::shared_ptr<const WorkspaceControlSource> source);
