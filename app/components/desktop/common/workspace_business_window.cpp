#include "components/desktop/common/workspace_business_window.h"

#include "components/desktop/navigation/router.h"
#include "utils/detached_task.h"

#include <QCoroFuture>
#include <QPointer>

namespace {

QFuture<QVariant> workspaceBusinessWindowShow(QWidget* context, WorkspaceContentBuilder builder,
                                              bool barrierDismissible, WorkspaceControlSourcePtr source,
                                              bool pageFallback) {
    if (!isWidgetMounted(context))
        return failedWorkspaceDialogFuture(WorkspaceDialogRejection::staleSource);
    if (!source)
        source = DesktopWorkspaceControls::maybeOf(context);
    if (!source) {
        if (pageFallback)
            return showDialogOrPage(context, std::move(builder));
        return showModalDialog(context, std::move(builder), barrierDismissible);
    }
    if (!source->enabled())
        return failedWorkspaceDialogFuture(WorkspaceDialogRejection::inactive);
    return showDesktopWorkspaceDialog(
        barrierDismissible,
        [builder = std::move(builder)](QWidget* parent, WorkspaceDialogHandle*) { return builder(parent); },
        source->owner(), context, source->dialog());
}

// Drops WorkspaceDialogUnavailable; anything else reaches the error log.
QCoro::Task<> workspaceBusinessWindowSwallow(QFuture<QVariant> future) {
    try {
        co_await future;
    } catch (const WorkspaceDialogUnavailable&) {
    }
}

QCoro::Task<> workspaceBusinessWindowSwallowTask(QCoro::Task<QVariant> task) {
    try {
        co_await std::move(task);
    } catch (const WorkspaceDialogUnavailable&) {
    }
}

}  // namespace

QFuture<QVariant> showWorkspaceBusinessDialog(QWidget* context, WorkspaceContentBuilder builder,
                                              bool barrierDismissible, WorkspaceControlSourcePtr source) {
    return workspaceBusinessWindowShow(context, std::move(builder), barrierDismissible, std::move(source),
                                       false);
}

QFuture<QVariant> showWorkspaceBusinessDialogOrPage(QWidget* context, WorkspaceContentBuilder builder,
                                                    WorkspaceControlSourcePtr source) {
    return workspaceBusinessWindowShow(context, std::move(builder), true, std::move(source), true);
}

void openWorkspaceBusinessView(QWidget* context, WorkspaceContentBuilder builder,
                               WorkspaceControlSourcePtr source) {
    startDetached(workspaceBusinessWindowSwallow(
        showWorkspaceBusinessDialogOrPage(context, std::move(builder), std::move(source))));
}

QCoro::Task<QVariant> showWorkspaceControlDialog(WorkspaceContentBuilder builder, QWidget* context,
                                                 WorkspaceControlSourcePtr source) {
    if (!source)
        source = DesktopWorkspaceControls::maybeOf(context);
    if (!source)
        co_return co_await showModalDialog(context, std::move(builder), true);
    if (!source->interactive())
        throw WorkspaceDialogUnavailable(WorkspaceDialogRejection::inactive);
    QPointer<QWidget> ctx(context);
    QFuture<QVariant> dialog = showDesktopWorkspaceDialog(
        true,
        [builder = std::move(builder)](QWidget* parent, WorkspaceDialogHandle*) { return builder(parent); },
        source->owner(), context, source->dialog());
    const QVariant result = co_await dialog;
    if (!isWidgetMounted(ctx) || !source->interactive())
        throw WorkspaceDialogUnavailable(WorkspaceDialogRejection::staleSource);
    co_return result;
}

QCoro::Task<QVariant> showWorkspaceControlDialogOrPage(QWidget* context, WorkspaceContentBuilder builder) {
    if (!DesktopWorkspaceControls::maybeOf(context))
        co_return co_await showDialogOrPage(context, std::move(builder));
    co_return co_await showWorkspaceControlDialog(std::move(builder), context);
}

void openWorkspaceControlDetails(QWidget* context, WorkspaceContentBuilder builder) {
    startDetached(
        workspaceBusinessWindowSwallowTask(showWorkspaceControlDialogOrPage(context, std::move(builder))));
}

void completeWorkspaceControl(QWidget* context, const QVariant& result) {
    if (WorkspaceDialogHandle* handle = WorkspaceDialogScope::maybeOf(context)) {
        handle->complete(result);
        return;
    }
    if (!isWidgetMounted(context))
        return;
    if (Navigator* navigator = Navigator::of(context))
        navigator->pop(result);
}
