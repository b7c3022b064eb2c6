#include "components/desktop/product/forms/batch_link_checker.h"

#include "components/desktop/navigation/route_page_registry.h"
#include "components/desktop/navigation/router.h"
#include "components/desktop/product/view/production_dialogs.h"
#include "model/biz/mat_batch_vo.h"
#include "model/biz/stock_allocation_vo.h"
#include "model/biz/stock_vo.h"
#include "model/sys/common_message.h"
#include "utils/debug_print.h"

#include <QPointer>
#include <QWidget>

std::optional<SmartAllocationVo> SmartAllocationVo::of(const CommonMessage& reply, const StockAllocationVo& record,
                                                       const std::shared_ptr<MatBatchVo>& linkedBatch) {
    if (!reply.success || !reply.result.isObject() || !record.number || !record.unitId)
        return std::nullopt;
    SmartAllocationVo vo;
    vo.batch = linkedBatch;
    vo.stock = std::make_shared<StockVo>(StockVo::fromJson(reply.result));
    vo.number = record.number;
    vo.unitId = record.unitId;
    vo.batchId = linkedBatch ? linkedBatch->id : std::nullopt;
    vo.belongItemId = record.belongItemId;
    return vo;
}

bool batchLinkOffersTask(const StockVo& node, const SmartAllocationVo& record) {
    if (!record.batch || !record.batch->targetNodeId || record.batch->targetNodeId == node.id)
        return false;
    // Exactly one relation: with several the task would not know what it consumes.
    return record.stock && record.stock->childRelationList && record.stock->childRelationList->size() == 1;
}

QCoro::Task<> checkBatchLink(QWidget* context, const StockVo& node, SmartAllocationVo record) {
    if (!batchLinkOffersTask(node, record))
        co_return;
    const QString screen = QStringLiteral("addSmartTaskDialog");
    if (!router().screens().hasScreen(screen)) {
        debugPrint(QStringLiteral("checkBatchLink: no screen ") + screen);
        co_return;
    }
    AddSmartTaskRequest request;
    request.allocation = std::move(record);
    request.sourceNodeId = node.id;
    WorkspaceContentBuilder builder = [screen, request](QWidget* parent) {
        RoutePageContext page;
        page.screen = screen;
        page.extra = QVariant::fromValue(request);
        return router().screens().build(page, parent);
    };
    auto dialog = showProductionDialog(context, std::move(builder));
    co_await std::move(dialog);
}

QCoro::Task<> checkBatchLinkAfterSave(QWidget* context, const StockVo& node, const CommonMessage& reply,
                                      const StockAllocationVo& record,
                                      const std::shared_ptr<MatBatchVo>& linkedBatch) {
    std::optional<SmartAllocationVo> linked = SmartAllocationVo::of(reply, record, linkedBatch);
    if (!linked)
        co_return;
    auto job = checkBatchLink(context, node, std::move(*linked));
    co_await std::move(job);
}
