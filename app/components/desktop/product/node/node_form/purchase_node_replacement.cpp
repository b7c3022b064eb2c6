#include "components/desktop/product/node/node_form/purchase_node_replacement.h"

#include "components/desktop/product/state/product_view_state.h"
#include "dao/common_dao.h"
#include "model/biz/item_vo.h"
#include "model/biz/node_vo.h"
#include "model/sys/common_message.h"
#include "utils/info_utils.h"

#include <QPointer>

std::optional<NodeFormCreationIntent> pendingNodeFormIntent(ProductViewState*) {
    return std::nullopt;
}

PurchaseNodeForm::ReplacePurchaseNode purchaseNodeReplacement(ProductViewState* viewState) {
    QPointer<ProductViewState> view(viewState);
    return [view](std::shared_ptr<NodeVo> origin, std::shared_ptr<NodeVo> replacement) -> QCoro::Task<bool> {
        if (!view || !view->curItemVo()) {
            InfoUtils::error(QStringLiteral("请选择要编辑的产品"));
            co_return false;
        }
        if (!origin || !replacement || !origin->id || !replacement->id) {
            InfoUtils::error(QStringLiteral("未选择正确的采购节点"));
            co_return false;
        }
        if (*origin->id == *replacement->id)
            co_return true;
        if (!origin->nextNodeId) {
            InfoUtils::error(QStringLiteral("未找到采购节点的后续节点"));
            co_return false;
        }
        const std::shared_ptr<ItemVo> item = view->curItemVo();
        if (view->isDisposed() || !item->id)
            co_return false;
        const JsonValue written = replacement->toNodeJson();
        JsonObject body;
        body.insert(QStringLiteral("itemMid"), item->itemMid ? JsonValue(*item->itemMid) : JsonValue());
        body.insert(QStringLiteral("originNodeId"), JsonValue(*origin->id));
        body.insert(QStringLiteral("replacementNodeId"), JsonValue(*replacement->id));
        body.insert(QStringLiteral("nextNodeId"), JsonValue(*origin->nextNodeId));
        body.insert(QStringLiteral("number"), written.asObject()->value(u"number"));
        body.insert(QStringLiteral("baseNum"), written.asObject()->value(u"baseNum"));
        body.insert(QStringLiteral("connectUnitId"), written.asObject()->value(u"connectUnitId"));
        auto task = CommonDao::doSave(QStringLiteral("basic/item_node/w/replace_pre_purchase_node.ajax"),
                                      JsonValue(std::move(body)));
        const CommonMessage reply = co_await std::move(task);
        if (reply.success && view && !view->isDisposed() && view->curItemVo() == item) {
            const JsonObject* result = reply.result.asObject();
            const JsonValue* review = result ? result->find(u"needRelationReview") : nullptr;
            if (review && review->isBool() && review->toBool())
                InfoUtils::warning(reply.message.isEmpty()
                                       ? QStringLiteral("采购节点已替换，请核对组成数和连接单位")
                                       : reply.message);
            view->startRefresh();
        }
        co_return reply.success;
    };
}
