#include "components/desktop/product/forms/check_batch_link.h"

#include "components/desktop/navigation/route_page_registry.h"
#include "components/desktop/navigation/router.h"
#include "components/desktop/navigation/workspace_controls.h"
#include "components/desktop/product/view/production_dialogs.h"
#include "model/biz/mat_batch_vo.h"
#include "model/biz/stock_allocation_vo.h"
#include "model/biz/stock_vo.h"
#include "model/sys/common_message.h"
#include "utils/debug_print.h"
#include "utils/errors.h"
#include "utils/json_writer.h"

#include <QPointer>

std::optional<SmartAllocationVo> SmartAllocationVo::fromSave(const CommonMessage& reply,
                                                             const StockAllocationVo& record,
                                                             std::shared_ptr<MatBatchVo> linkedBatch) {
    if (!reply.success || !reply.result.isObject() || !record.number || !record.unitId)
        return std::nullopt;
    SmartAllocationVo out;
    out.stock = std::make_shared<StockVo>(StockVo::fromJson(reply.result));
    out.number = *record.number;
    out.unitId = record.unitId;
    out.batchId = linkedBatch ? linkedBatch->id : std::nullopt;
    out.belongItemId = record.belongItemId;
    out.batch = std::move(linkedBatch);
    return out;
}

bool batch_link::offersQuickTask(const QString& formNodeId, const SmartAllocationVo& allocation) {
    if (!allocation.batch || !allocation.batch->targetNodeId || *allocation.batch->targetNodeId == formNodeId)
        return false;
    return allocation.stock && allocation.stock->childRelationList && allocation.stock->childRelationList->size() == 1;
}

QVariantMap batch_link::quickTaskArguments(const QString& formNodeId, const SmartAllocationVo& allocation) {
    QVariantMap map;
    if (allocation.batch)
        map.insert(QStringLiteral("batch"), JsonWriter::write(allocation.batch->toJson()));
    if (allocation.stock) {
        map.insert(QStringLiteral("targetNode"), JsonWriter::write(allocation.stock->toJson()));
        if (allocation.stock->nextPlanTime)
            map.insert(QStringLiteral("planTime"), allocation.stock->nextPlanTime->toString());
    }
    map.insert(QStringLiteral("sourceNodeId"), formNodeId);
    map.insert(QStringLiteral("number"), allocation.number.toString());
    if (allocation.unitId)
        map.insert(QStringLiteral("unitId"), *allocation.unitId);
    if (allocation.belongItemId)
        map.insert(QStringLiteral("itemId"), *allocation.belongItemId);
    return map;
}

QCoro::Task<> checkBatchLink(QWidget* context, QString formNodeId, SmartAllocationVo allocation) {
    if (!context || !batch_link::offersQuickTask(formNodeId, allocation))
        co_return;
    RoutePageContext screen;
    screen.screen = QStringLiteral("addSmartTaskDialog");
    screen.extra = batch_link::quickTaskArguments(formNodeId, allocation);
    WorkspaceContentBuilder builder = [screen](QWidget* parent) { return router().screens().build(screen, parent); };
    auto shown = showProductionDialog(context, std::move(builder), DesktopWorkspaceControls::maybeOf(context));
    co_await std::move(shown);
}

QCoro::Task<> offerQuickTaskAfterSave(QWidget* form, QString formNodeId, CommonMessage reply, StockAllocationVo record,
                                      std::shared_ptr<MatBatchVo> linkedBatch) {
    std::optional<SmartAllocationVo> allocation;
    try {
        allocation = SmartAllocationVo::fromSave(reply, record, std::move(linkedBatch));
    } catch (...) {
        debugPrint(QStringLiteral("批次关联的下一节点无法读取：") + describeError(std::current_exception()));
    }
    if (!allocation)
        co_return;
    auto checking = checkBatchLink(form, std::move(formNodeId), std::move(*allocation));
    co_await std::move(checking);
}
