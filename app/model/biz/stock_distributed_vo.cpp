#include "model/biz/stock_distributed_vo.h"

#include "model/biz/biz_json.h"

StockDistributedVo StockDistributedVo::fromJson(const JsonValue& json) {
    const StrictJsonReader r(json, u"StockDistributedVo");
    StockDistributedVo d(r.string(u"batchId"));
    d.nodeId = r.string(u"nodeId");
    d.nextNodeId = r.string(u"nextNodeId");
    d.stockType = r.integer(u"stockType").value_or(0);
    d.partnerId = r.string(u"partnerId");
    d.tenantId = r.integer(u"tenantId");
    d.amount = r.decimal(u"amount").value_or(Decimal());
    d.snapTime = r.string(u"snapTime");
    d.earlierAmount = r.decimal(u"earlierAmount").value_or(Decimal());
    d.earlierSnapTime = r.string(u"earlierSnapTime");
    return d;
}

JsonValue StockDistributedVo::toJson() const {
    JsonRecordWriter w;
    w.put(QStringLiteral("nodeId"), nodeId);
    w.put(QStringLiteral("nextNodeId"), nextNodeId);
    w.putValue(QStringLiteral("stockType"), stockType);
    w.put(QStringLiteral("partnerId"), partnerId);
    w.put(QStringLiteral("batchId"), batchId);
    w.put(QStringLiteral("tenantId"), tenantId);
    w.putValue(QStringLiteral("amount"), BizJson::decimalValue(amount));
    w.put(QStringLiteral("snapTime"), snapTime);
    w.putValue(QStringLiteral("earlierAmount"), BizJson::decimalValue(earlierAmount));
    w.put(QStringLiteral("earlierSnapTime"), earlierSnapTime);
    return w.toValue();
}
