#include "model/biz/stock_vo.h"

#include "model/biz/biz_json.h"

StockVo StockVo::fromJson(const JsonValue& json) {
    const StrictJsonReader r(json, u"StockVo");
    StockVo s;
    s.readNodeFields(r);
    s.sourceNodeId = r.string(u"sourceNodeId");
    s.itemId = r.string(u"itemId");
    s.stockAmount = r.decimal(u"stockAmount").value_or(Decimal());
    s.badAmount = r.decimal(u"badAmount").value_or(Decimal());
    s.productedAmount = r.decimal(u"productedAmount").value_or(Decimal());
    s.watingAmount = r.decimal(u"watingAmount").value_or(Decimal());
    s.enabledAmount = r.decimal(u"enabledAmount").value_or(Decimal());
    s.snapTime = r.string(u"snapTime");
    s.needAmount = r.decimal(u"needAmount").value_or(Decimal());
    s.inTransitAmount = r.decimal(u"inTransitAmount").value_or(Decimal());
    s.safeAmount = r.decimal(u"safeAmount").value_or(Decimal());
    s.availableStockAmount = r.decimal(u"availableStockAmount").value_or(Decimal());
    s.earlierStockAmount = r.decimal(u"earlierStockAmount").value_or(Decimal());
    s.earlierBadAmount = r.decimal(u"earlierBadAmount").value_or(Decimal());
    s.earlierProductedAmount = r.decimal(u"earlierProductedAmount").value_or(Decimal());
    s.earlierSnapTime = r.string(u"earlierSnapTime");
    s.combinedUrgency = r.number(u"combinedUrgency").value_or(0);
    s.nextPlanTime = BizJson::dateTime(r, u"nextPlanTime");
    s.itemIds = BizJson::strings(r, u"itemIds");
    s.childRelationList = BizJson::records<StockRelationVo>(r, u"childRelationList");
    s.nodeFileCount = r.integer(u"nodeFileCount");
    s.purchaseList = BizJson::records<PurchaseVo>(r, u"purchaseList");
    s.distributedList = BizJson::records<StockDistributedVo>(r, u"distributedList");
    s.allStockBatchList = BizJson::records<StockBatchVo>(r, u"allStockBatchList");
    s.supplierDistributedList = BizJson::records<SupplierDistributedVo>(r, u"supplierDistributedList");
    s.taskList = BizJson::records<TaskVo>(r, u"taskList");
    return s;
}

JsonValue StockVo::toJson() const {
    JsonRecordWriter w;
    writeNodeFields(w);
    w.put(QStringLiteral("sourceNodeId"), sourceNodeId);
    w.put(QStringLiteral("itemId"), itemId);
    w.putValue(QStringLiteral("stockAmount"), BizJson::decimalValue(stockAmount));
    w.putValue(QStringLiteral("badAmount"), BizJson::decimalValue(badAmount));
    w.putValue(QStringLiteral("productedAmount"), BizJson::decimalValue(productedAmount));
    w.putValue(QStringLiteral("watingAmount"), BizJson::decimalValue(watingAmount));
    w.putValue(QStringLiteral("enabledAmount"), BizJson::decimalValue(enabledAmount));
    w.put(QStringLiteral("snapTime"), snapTime);
    w.putValue(QStringLiteral("needAmount"), BizJson::decimalValue(needAmount));
    w.putValue(QStringLiteral("inTransitAmount"), BizJson::decimalValue(inTransitAmount));
    w.putValue(QStringLiteral("safeAmount"), BizJson::decimalValue(safeAmount));
    w.putValue(QStringLiteral("availableStockAmount"), BizJson::decimalValue(availableStockAmount));
    w.putValue(QStringLiteral("earlierStockAmount"), BizJson::decimalValue(earlierStockAmount));
    w.putValue(QStringLiteral("earlierBadAmount"), BizJson::decimalValue(earlierBadAmount));
    w.putValue(QStringLiteral("earlierProductedAmount"), BizJson::decimalValue(earlierProductedAmount));
    w.put(QStringLiteral("earlierSnapTime"), earlierSnapTime);
    w.putValue(QStringLiteral("combinedUrgency"), combinedUrgency);
    w.putValue(QStringLiteral("nextPlanTime"), BizJson::dateTimeValue(nextPlanTime));
    w.putValue(QStringLiteral("itemIds"), BizJson::stringsValue(itemIds));
    w.putValue(QStringLiteral("childRelationList"), BizJson::recordsValue(childRelationList));
    w.put(QStringLiteral("nodeFileCount"), nodeFileCount);
    w.putValue(QStringLiteral("purchaseList"), BizJson::recordsValue(purchaseList));
    w.putValue(QStringLiteral("distributedList"), BizJson::recordsValue(distributedList));
    w.putValue(QStringLiteral("allStockBatchList"), BizJson::recordsValue(allStockBatchList));
    w.putValue(QStringLiteral("supplierDistributedList"), BizJson::recordsValue(supplierDistributedList));
    w.putValue(QStringLiteral("taskList"), BizJson::recordsValue(taskList));
    return w.toValue();
}
