#include "components/desktop/product/node/node_form/purchase_node_replacement.h"

#include "components/desktop/product/editor_interaction/node_editor_interaction.h"
#include "components/desktop/product/state/product_view_state.h"
#include "model/biz/node_vo.h"
#include "utils/info_utils.h"

#include <QPointer>

std::optional<NodeFormCreationIntent> pendingNodeFormIntent(ProductViewState* viewState) {
    if (!viewState)
        return std::nullopt;
    const NodeCreationIntent::Ptr& intent = viewState->editorInteraction().intent();
    if (!intent)
        return std::nullopt;
    NodeFormCreationIntent pending;
    pending.relation = static_cast<int>(intent->relation());
    pending.anchorNodeId = intent->anchorNodeId();
    pending.followingNodeId = intent->nextNodeId();
    return pending;
}

PurchaseNodeForm::ReplacePurchaseNode purchaseNodeReplacement(ProductViewState* viewState) {
    QPointer<ProductViewState> view(viewState);
    return [view](std::shared_ptr<NodeVo> origin, std::shared_ptr<NodeVo> replacement) -> QCoro::Task<bool> {
        if (!view) {
            InfoUtils::error(QStringLiteral("请选择要编辑的产品"));
            co_return false;
        }
        auto replace = view->replacePurchaseNode(std::move(origin), std::move(replacement));
        co_return co_await std::move(replace);
    };
}
