#include "components/desktop/product/view/production_dialogs.h"

#include "components/desktop/navigation/desktop_workspace_dialog.h"

#include <QCoroFuture>

QCoro::Task<std::optional<QVariant>> showProductionDialog(QWidget* context, WorkspaceContentBuilder builder,
                                                          WorkspaceControlSourcePtr source) {
    QFuture<QVariant> dialog =
        showWorkspaceBusinessDialog(context, std::move(builder), true, std::move(source));
    try {
        co_return std::optional<QVariant>(co_await dialog);
    } catch (const WorkspaceDialogUnavailable&) {
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<QVariant>> showProductionDialogOrPage(QWidget* context,
                                                                WorkspaceContentBuilder builder) {
    QFuture<QVariant> dialog = showWorkspaceBusinessDialogOrPage(context, std::move(builder));
    try {
        co_return std::optional<QVariant>(co_await dialog);
    } catch (const WorkspaceDialogUnavailable&) {
        co_return std::nullopt;
    }
}
