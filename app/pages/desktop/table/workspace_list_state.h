#pragma once

#include "components/desktop/common/workspace_business_window.h"

#include <QCoroTask>
#include <QPointer>
#include <QVariant>
#include <optional>

class QWidget;

// What a desktop list page needs of its workspace: its control source, whether results read
// for it are still wanted, the wrapping of its body so the controls inside bind to the
// workspace, and business dialogs whose late results are dropped. Held by the page.
class WorkspaceListState {
public:
    explicit WorkspaceListState(QWidget* page) : _page(page) {}

    // The source of the page's surroundings; else one made from the branch owner (no dialog,
    // enabled); else none.
    WorkspaceControlSourcePtr explicitWorkspaceSource() const;
    // Takes the source anew (the page moved to another owner).
    void didChangeDependencies() { _workspaceSource = explicitWorkspaceSource(); }
    const WorkspaceControlSourcePtr& workspaceSource() const { return _workspaceSource; }
    // False once the page is gone; true outside a workspace; else the source's alive.
    bool workspaceReadAlive() const;
    // The body, under a workspace control scope of the page's source when it has one.
    QWidget* workspaceListContent(QWidget* body);

    // The dialog's result, or nothing when it was dismissed, refused or withdrawn by the
    // workspace, or when the page or its source went away meanwhile.
    QCoro::Task<std::optional<QVariant>> showListBusinessDialog(WorkspaceContentBuilder builder,
                                                                bool barrierDismissible = true);
    QCoro::Task<std::optional<QVariant>> showListBusinessDialogOrPage(WorkspaceContentBuilder builder);

private:
    // Static: the page (and this state with it) may be gone when the dialog ends.
    static QCoro::Task<std::optional<QVariant>> finish(QFuture<QVariant> dialog, QPointer<QWidget> page,
                                                       WorkspaceControlSourcePtr source);

    QPointer<QWidget> _page;
    WorkspaceControlSourcePtr _workspaceSource;
};
