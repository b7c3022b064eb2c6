#include "model/biz/mat_batch_vo.h"

#include "model/biz/biz_json.h"
#include "model/biz/stock_vo.h"

MatBatchVo MatBatchVo::fromJson(const JsonValue& json) {
    const StrictJsonReader r(json, u"MatBatchVo");
    MatBatchVo b(r.string(u"code").value_or(QStringLiteral("")));
    b.createByAi = r.boolean(u"createByAi");
    b.id = r.string(u"id");
    b.tenantId = r.integer(u"tenantId");
    b.eventNodeId = r.string(u"eventNodeId");
    b.eventItemId = r.string(u"eventItemId");
    b.eventNodeStock = BizJson::record<StockVo>(r, u"eventNodeStock");
    b.manualNo = r.string(u"manualNo");
    b.materialId = r.string(u"materialId");
    b.parentId = r.string(u"parentId");
    b.rootParentId = r.string(u"rootParentId");
    b.parentMatBatch = BizJson::record<MatBatchVo>(r, u"parentMatBatch");
    b.batchPath = r.string(u"batchPath");
    b.batchLevel = r.integer(u"batchLevel");
    b.belongExpandNum = r.integer(u"belongExpandNum");
    b.expandCode = r.string(u"expandCode");
    b.originAmount = r.decimal(u"originAmount");
    b.totalAmount = r.decimal(u"totalAmount");
    b.badTotalAmount = r.decimal(u"badTotalAmount");
    b.unitId = r.string(u"unitId");
    b.isDefault = r.boolean(u"isDefault").value_or(false);
    b.negaAllow = r.boolean(u"negaAllow").value_or(false);
    b.expandNum = r.integer(u"expandNum");
    b.targetTime = BizJson::dateTime(r, u"targetTime");
    b.targetNodeId = r.string(u"targetNodeId");
    b.targetNodeStock = BizJson::record<StockVo>(r, u"targetNodeStock");
    b.targetOrderId = r.string(u"targetOrderId");
    b.targetOrderCode = r.string(u"targetOrderCode");
    b.targetCustomerId = r.string(u"targetCustomerId");
    b.withOrder = r.boolean(u"withOrder").value_or(false);
    b.hasCustomerMaterialInbound = r.boolean(u"hasCustomerMaterialInbound").value_or(false);
    b.createDate = BizJson::dateTime(r, u"createDate");
    b.createUserId = r.string(u"createUserId");
    b.memo = r.string(u"memo");
    b.childrenBatchs = BizJson::records<MatBatchVo>(r, u"childrenBatchs");
    b.compositionBatchs = BizJson::records<BatchCompositionVo>(r, u"compositionBatchs");
    b.assembledBatchs = BizJson::records<BatchCompositionVo>(r, u"assembledBatchs");
    b.allocationList = BizJson::records<StockAllocationVo>(r, u"allocationList");
    b.allocationFinalList = BizJson::records<StockAllocationVo>(r, u"allocationFinalList");
    return b;
}

JsonValue MatBatchVo::toJson() const {
    JsonRecordWriter w;
    w.put(QStringLiteral("createByAi"), createByAi);
    w.put(QStringLiteral("id"), id);
    w.put(QStringLiteral("tenantId"), tenantId);
    w.put(QStringLiteral("eventNodeId"), eventNodeId);
    w.put(QStringLiteral("eventItemId"), eventItemId);
    w.putValue(QStringLiteral("code"), code);
    w.put(QStringLiteral("manualNo"), manualNo);
    w.put(QStringLiteral("materialId"), materialId);
    w.put(QStringLiteral("parentId"), parentId);
    w.put(QStringLiteral("rootParentId"), rootParentId);
    w.putValue(QStringLiteral("parentMatBatch"), BizJson::recordValue(parentMatBatch));
    w.put(QStringLiteral("batchPath"), batchPath);
    w.put(QStringLiteral("batchLevel"), batchLevel);
    w.put(QStringLiteral("belongExpandNum"), belongExpandNum);
    w.put(QStringLiteral("expandCode"), expandCode);
    w.put(QStringLiteral("originAmount"), originAmount);
    w.put(QStringLiteral("totalAmount"), totalAmount);
    w.put(QStringLiteral("badTotalAmount"), badTotalAmount);
    w.put(QStringLiteral("unitId"), unitId);
    w.putValue(QStringLiteral("isDefault"), isDefault);
    w.putValue(QStringLiteral("negaAllow"), negaAllow);
    w.put(QStringLiteral("expandNum"), expandNum);
    w.putValue(QStringLiteral("targetTime"), BizJson::dateTimeValue(targetTime));
    w.put(QStringLiteral("targetNodeId"), targetNodeId);
    w.put(QStringLiteral("targetOrderId"), targetOrderId);
    w.put(QStringLiteral("targetCustomerId"), targetCustomerId);
    w.putValue(QStringLiteral("withOrder"), withOrder);
    w.putValue(QStringLiteral("createDate"), BizJson::dateTimeValue(createDate));
    w.put(QStringLiteral("createUserId"), createUserId);
    w.put(QStringLiteral("memo"), memo);
    w.putValue(QStringLiteral("childrenBatchs"), BizJson::recordsValue(childrenBatchs));
    w.putValue(QStringLiteral("compositionBatchs"), BizJson::recordsValue(compositionBatchs));
    w.putValue(QStringLiteral("assembledBatchs"), BizJson::recordsValue(assembledBatchs));
    w.putValue(QStringLiteral("allocationList"), BizJson::recordsValue(allocationList));
    w.putValue(QStringLiteral("allocationFinalList"), BizJson::recordsValue(allocationFinalList));
    return w.toValue();
}
