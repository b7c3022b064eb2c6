#include "components/desktop/product/tag/global_tag_action_forms.h"

#include "components/common/tag/biz_tag_action_planner.h"
#include "components/desktop/navigation/route_page_registry.h"
#include "components/desktop/product/tag/global_tag_action_state.h"
#include "model/biz/biz_tag_vo.h"
#include "model/biz/stock_vo.h"
#include "model/biz/task_vo.h"

#include <QVariant>

namespace {

void globalTagFormsArgument(QVariantMap& arguments, const QString& key, const std::optional<QString>& value) {
    if (value)
        arguments.insert(key, *value);
}

}  // namespace

std::optional<GlobalTagActionFormRequest> GlobalTagActionFormRequest::forOption(
    const BizTagActionOption& option, const BizTagVo& tag, bool split) {
    if (GlobalTagActionState::placeholderMessage(option, tag))
        return std::nullopt;
    GlobalTagActionFormRequest request;
    request.belongItemId = tag.belongItemId;
    request.presetTags = {std::make_shared<BizTagVo>(tag)};
    const bool inStock = tag.tagStatusType == QStringLiteral("STOCK");
    const QString& action = option.action;
    if (action == QStringLiteral("STOCK_OUT")) {
        request.screen = QStringLiteral("OutwarehsStockDialog");
        request.node = option.sourceStock;
        request.nextNode = option.stock;
        request.focusBatchId = tag.batchId;
        request.splitEnabled = split;
    } else if (action == QStringLiteral("DISPATCH")) {
        request.screen = QStringLiteral("AddTaskForm");
        request.node = option.stock;
        request.batchId = tag.batchId;
        request.issueMaterial = inStock;
        request.bindTags = false;
        request.splitEnabled = inStock && split;
    } else if (action == QStringLiteral("UPDATE_TASK")) {
        request.screen = QStringLiteral("UpdateTaskForm");
        request.taskId = tag.taskId;
    } else if (option.stock && option.stock->type == QStringLiteral("Purchase")) {
        request.screen = QStringLiteral("InwareshPurchaseDialog");
        request.node = option.stock;
        request.allocType = QStringLiteral("RG");
        request.task = option.task;
    } else {
        const bool outsource = option.stock && option.stock->type == QStringLiteral("Outsource");
        request.screen = outsource ? QStringLiteral("InwareshOutsourceDialog") : QStringLiteral("InwareshStockDialog");
        if (outsource)
            request.stockType = 0;
        request.node = option.stock;
        request.task = option.task;
        request.materialSourceType = option.materialsSource;
        // A tag bound to a task is reported for the task, not for a batch.
        if (tag.tagStatusType != QStringLiteral("TASK"))
            request.focusBatchId = tag.batchId;
        request.splitEnabled = split;
    }
    return request;
}

RoutePageContext GlobalTagActionFormRequest::routeContext() const {
    RoutePageContext context;
    context.screen = screen;
    globalTagFormsArgument(context.arguments, QStringLiteral("belongItemId"), belongItemId);
    globalTagFormsArgument(context.arguments, QStringLiteral("nodeId"), node ? node->id : std::nullopt);
    globalTagFormsArgument(context.arguments, QStringLiteral("nextNodeId"), nextNode ? nextNode->id : std::nullopt);
    globalTagFormsArgument(context.arguments, QStringLiteral("batchId"), batchId);
    globalTagFormsArgument(context.arguments, QStringLiteral("taskId"), taskId);
    context.extra = QVariant::fromValue(*this);
    return context;
}
