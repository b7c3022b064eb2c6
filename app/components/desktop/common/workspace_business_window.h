#pragma once

#include "components/desktop/navigation/workspace_controls.h"

#include <QCoroTask>
#include <QFuture>
#include <QVariant>
#include <functional>

class QWidget;

// How screens open their forms, detail views and pickers: a workspace dialog on the caller's
// branch when the caller sits in the workspace, an ordinary modal dialog over the app when it
// does not. Builders get the dialog's own area as parent (inside the workspace that is where
// WorkspaceDialogScope::maybeOf finds the dialog's handle).
using WorkspaceContentBuilder = std::function<QWidget*(QWidget* parent)>;

// For pages and lists. Never throws: refusals arrive as a future failed with
// WorkspaceDialogUnavailable (callers catch it and do nothing).
QFuture<QVariant> showWorkspaceBusinessDialog(QWidget* context, WorkspaceContentBuilder builder,
                                              bool barrierDismissible = true,
                                              WorkspaceControlSourcePtr source = {});
// The same, barrier-dismissible, falling back to showDialogOrPage outside the workspace.
QFuture<QVariant> showWorkspaceBusinessDialogOrPage(QWidget* context, WorkspaceContentBuilder builder,
                                                    WorkspaceControlSourcePtr source = {});
// showWorkspaceBusinessDialogOrPage without a result; WorkspaceDialogUnavailable is ignored,
// any other failure goes to the error log.
void openWorkspaceBusinessView(QWidget* context, WorkspaceContentBuilder builder,
                               WorkspaceControlSourcePtr source = {});

// For controls: demands an interactive control before opening and delivers the result only
// when the control is still interactive afterwards (else WorkspaceDialogUnavailable
// staleSource).
QCoro::Task<QVariant> showWorkspaceControlDialog(WorkspaceContentBuilder builder, QWidget* context,
                                                 WorkspaceControlSourcePtr source = {});
QCoro::Task<QVariant> showWorkspaceControlDialogOrPage(QWidget* context, WorkspaceContentBuilder builder);
void openWorkspaceControlDetails(QWidget* context, WorkspaceContentBuilder builder);

// Closes the dialog `context` is in with `result`: a workspace dialog completes (and closes
// once it is its branch's top route); an ordinary one is popped from its navigator.
void completeWorkspaceControl(QWidget* context, const QVariant& result = {});
