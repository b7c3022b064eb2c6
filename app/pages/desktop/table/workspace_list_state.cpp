#include "pages/desktop/table/workspace_list_state.h"

#include "components/desktop/navigation/desktop_workspace.h"
#include "components/desktop/navigation/desktop_workspace_dialog.h"

#include <QCoroFuture>

WorkspaceControlSourcePtr WorkspaceListState::explicitWorkspaceSource() const {
    if (!_page)
        return {};
    if (WorkspaceControlSourcePtr source = DesktopWorkspaceControls::maybeOf(_page))
        return source;
    if (DesktopWorkspaceOwner* owner = DesktopWorkspaceScope::maybeOf(_page))
        return std::make_shared<const WorkspaceControlSource>(owner, nullptr, true);
    return {};
}

bool WorkspaceListState::workspaceReadAlive() const {
    if (!_page)
        return false;
    return !_workspaceSource || _workspaceSource->alive();
}

QWidget* WorkspaceListState::workspaceListContent(QWidget* body) {
    if (!_workspaceSource)
        return body;
    auto* scope = new DesktopWorkspaceControls(_workspaceSource, true, body->parentWidget());
    scope->setChild(body);
    return scope;
}

QCoro::Task<std::optional<QVariant>> WorkspaceListState::finish(QFuture<QVariant> dialog,
                                                                QPointer<QWidget> page,
                                                                WorkspaceControlSourcePtr source) {
    QVariant result;
    try {
        result = co_await dialog;
    } catch (const WorkspaceDialogUnavailable&) {
        co_return std::nullopt;
    }
    if (!page || (source && !source->alive()) || !result.isValid())
        co_return std::nullopt;
    co_return result;
}

QCoro::Task<std::optional<QVariant>> WorkspaceListState::showListBusinessDialog(
    WorkspaceContentBuilder builder, bool barrierDismissible) {
    const WorkspaceControlSourcePtr source = _workspaceSource;
    QFuture<QVariant> dialog =
        showWorkspaceBusinessDialog(_page, std::move(builder), barrierDismissible, source);
    return finish(std::move(dialog), _page, source);
}

QCoro::Task<std::optional<QVariant>> WorkspaceListState::showListBusinessDialogOrPage(
    WorkspaceContentBuilder builder) {
    const WorkspaceControlSourcePtr source = _workspaceSource;
    QFuture<QVariant> dialog = showWorkspaceBusinessDialogOrPage(_page, std::move(builder), source);
    return finish(std::move(dialog), _page, source);
}
