#include "model/biz/stock_allocation_vo.h"

#include "model/biz/biz_json.h"
#include "model/biz/node_vo.h"
#include "model/biz/order_vo.h"
#include "model/biz/task_vo.h"

namespace {

JsonValue stockAllocationVoNode(const std::shared_ptr<NodeVo>& node) {
    return node ? node->toNodeJson() : JsonValue();
}

}  // namespace

StockAllocationVo StockAllocationVo::fromJson(const JsonValue& json) {
    const StrictJsonReader r(json, u"StockAllocationVo");
    StockAllocationVo a;
    a.groupNo = r.integer(u"groupNo");
    a.configurationRevision = r.string(u"configurationRevision");
    a.reportContext = BizJson::record<ReportContextVo>(r, u"reportContext");
    a.createByAi = r.boolean(u"createByAi");
    a.id = r.string(u"id");
    a.tenantId = r.integer(u"tenantId");
    a.sts = r.string(u"sts");
    a.serialNumber = r.string(u"serialNumber");
    a.nodeId = r.string(u"nodeId");
    a.nodeStock = BizJson::record<NodeVo>(r, u"nodeStock");
    a.relatedNodeId = r.string(u"relatedNodeId");
    a.relatedNodeStock = BizJson::record<NodeVo>(r, u"relatedNodeStock");
    a.belongItemId = r.string(u"belongItemId");
    a.taskId = r.string(u"taskId");
    a.taskVo = BizJson::record<TaskVo>(r, u"taskVo");
    a.batchId = r.string(u"batchId");
    a.batchCode = r.string(u"batchCode");
    a.stockType = r.integer(u"stockType").value_or(0);
    a.allocType = r.string(u"allocType");
    a.materialSourceType = r.string(u"materialSourceType");
    a.convertId = r.string(u"convertId");
    a.materialId = r.string(u"materialId");
    a.supplierId = r.string(u"supplierId");
    a.itemId = r.string(u"itemId");
    a.customerId = r.string(u"customerId");
    a.customerItemCode = r.string(u"customerItemCode");
    a.orderId = r.string(u"orderId");
    a.orderVo = BizJson::record<OrderVo>(r, u"orderVo");
    a.employeId = r.string(u"employeId");
    a.partnerId = r.string(u"partnerId");
    a.warehsId = r.string(u"warehsId");
    a.shelfId = r.string(u"shelfId");
    a.number = r.decimal(u"number");
    a.unitId = r.string(u"unitId");
    a.realAmount = r.decimal(u"realAmount");
    a.secNumber = r.decimal(u"secNumber");
    a.secUnitId = r.string(u"secUnitId");
    a.secRealAmount = r.decimal(u"secRealAmount");
    a.singlePrice = r.decimal(u"singlePrice");
    a.pricingUnitId = r.string(u"pricingUnitId");
    a.totalPrice = r.decimal(u"totalPrice");
    a.supplyBySec = r.boolean(u"supplyBySec");
    a.filledDate = r.string(u"filledDate");
    a.processMemo = r.string(u"processMemo");
    a.memo = r.string(u"memo");
    a.hasFeedback = r.string(u"hasFeedback");
    a.createDate = BizJson::dateTime(r, u"createDate");
    a.createUserId = r.string(u"createUserId");
    a.convertList = BizJson::records<StockConvertVo>(r, u"convertList");
    a.feedbackList = BizJson::records<ProcessFeedbackVo>(r, u"feedbackList");
    a.tagList = BizJson::records<BizTagVo>(r, u"tagList");
    a.tagSplit = BizJson::record<BizTagSplitVo>(r, u"tagSplit");
    return a;
}

JsonValue StockAllocationVo::toJson() const {
    JsonRecordWriter w;
    w.put(QStringLiteral("groupNo"), groupNo);
    w.put(QStringLiteral("configurationRevision"), configurationRevision);
    w.put(QStringLiteral("createByAi"), createByAi);
    w.put(QStringLiteral("id"), id);
    w.put(QStringLiteral("tenantId"), tenantId);
    w.put(QStringLiteral("sts"), sts);
    w.put(QStringLiteral("serialNumber"), serialNumber);
    w.put(QStringLiteral("nodeId"), nodeId);
    w.putValue(QStringLiteral("nodeStock"), stockAllocationVoNode(nodeStock));
    w.put(QStringLiteral("relatedNodeId"), relatedNodeId);
    w.putValue(QStringLiteral("relatedNodeStock"), stockAllocationVoNode(relatedNodeStock));
    w.put(QStringLiteral("belongItemId"), belongItemId);
    w.put(QStringLiteral("taskId"), taskId);
    w.putValue(QStringLiteral("taskVo"), BizJson::recordValue(taskVo));
    w.put(QStringLiteral("batchId"), batchId);
    w.put(QStringLiteral("batchCode"), batchCode);
    w.put(QStringLiteral("expandByBatchId"), expandByBatchId);
    w.put(QStringLiteral("expandBatchMemo"), expandBatchMemo);
    w.put(QStringLiteral("expandBatchCode"), expandBatchCode);
    w.putValue(QStringLiteral("stockType"), stockType);
    w.put(QStringLiteral("allocType"), allocType);
    w.put(QStringLiteral("materialSourceType"), materialSourceType);
    w.put(QStringLiteral("convertId"), convertId);
    w.put(QStringLiteral("materialId"), materialId);
    w.put(QStringLiteral("supplierId"), supplierId);
    w.put(QStringLiteral("itemId"), itemId);
    w.put(QStringLiteral("customerId"), customerId);
    w.put(QStringLiteral("customerItemCode"), customerItemCode);
    w.put(QStringLiteral("orderId"), orderId);
    w.putValue(QStringLiteral("orderVo"), BizJson::recordValue(orderVo));
    w.put(QStringLiteral("employeId"), employeId);
    w.put(QStringLiteral("partnerId"), partnerId);
    w.put(QStringLiteral("warehsId"), warehsId);
    w.put(QStringLiteral("shelfId"), shelfId);
    w.put(QStringLiteral("number"), number);
    w.put(QStringLiteral("unitId"), unitId);
    w.put(QStringLiteral("realAmount"), realAmount);
    w.put(QStringLiteral("secNumber"), secNumber);
    w.put(QStringLiteral("secUnitId"), secUnitId);
    w.put(QStringLiteral("secRealAmount"), secRealAmount);
    w.put(QStringLiteral("singlePrice"), singlePrice);
    w.put(QStringLiteral("pricingUnitId"), pricingUnitId);
    w.put(QStringLiteral("totalPrice"), totalPrice);
    w.put(QStringLiteral("supplyBySec"), supplyBySec);
    w.put(QStringLiteral("filledDate"), filledDate);
    w.put(QStringLiteral("processMemo"), processMemo);
    w.put(QStringLiteral("memo"), memo);
    w.put(QStringLiteral("hasFeedback"), hasFeedback);
    w.putValue(QStringLiteral("createDate"), BizJson::dateTimeValue(createDate));
    w.put(QStringLiteral("createUserId"), createUserId);
    w.putValue(QStringLiteral("convertList"), BizJson::recordsValue(convertList));
    w.putValue(QStringLiteral("feedbackList"), BizJson::recordsValue(feedbackList));
    w.putValue(QStringLiteral("tagList"), BizJson::recordsValue(tagList));
    w.putValue(QStringLiteral("tagSplit"), BizJson::recordValue(tagSplit));
    return w.toValue();
}
