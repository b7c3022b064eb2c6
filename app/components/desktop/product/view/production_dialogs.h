#pragma once

#include "components/desktop/common/workspace_business_window.h"

#include <QCoroTask>
#include <QVariant>
#include <optional>

// The two ways production screens open their business dialogs. A workspace that refuses
// (closing, blocked, stale source) gives nothing, without a message.
QCoro::Task<std::optional<QVariant>> showProductionDialog(QWidget* context, WorkspaceContentBuilder builder,
                                                          WorkspaceControlSourcePtr source = {});
QCoro::Task<std::optional<QVariant>> showProductionDialogOrPage(QWidget* context,
                                                                WorkspaceContentBuilder builder);
