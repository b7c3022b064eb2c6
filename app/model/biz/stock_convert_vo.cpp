#include "model/biz/stock_convert_vo.h"

#include "utils/json_fields.h"

StockConvertVo StockConvertVo::fromJson(const JsonValue& json) {
    const StrictJsonReader r(json, u"StockConvertVo");
    StockConvertVo c;
    c.id = r.string(u"id");
    c.sts = r.string(u"sts");
    c.sourceNodeId = r.string(u"sourceNodeId");
    c.targetNodeId = r.string(u"targetNodeId");
    c.convertType = r.string(u"convertType");
    c.allocationId = r.string(u"allocationId");
    c.batchId = r.string(u"batchId");
    c.sourceType = r.integer(u"sourceType").value_or(0);
    c.partnerId = r.string(u"partnerId");
    c.number = r.decimal(u"number");
    c.unitId = r.string(u"unitId");
    c.realAmount = r.decimal(u"realAmount");
    c.badNumber = r.decimal(u"badNumber");
    return c;
}

JsonValue StockConvertVo::toJson() const {
    JsonRecordWriter w;
    w.put(QStringLiteral("id"), id);
    w.put(QStringLiteral("sts"), sts);
    w.put(QStringLiteral("sourceNodeId"), sourceNodeId);
    w.put(QStringLiteral("targetNodeId"), targetNodeId);
    w.put(QStringLiteral("convertType"), convertType);
    w.put(QStringLiteral("allocationId"), allocationId);
    w.put(QStringLiteral("batchId"), batchId);
    w.putValue(QStringLiteral("sourceType"), sourceType);
    w.put(QStringLiteral("partnerId"), partnerId);
    w.put(QStringLiteral("number"), number);
    w.put(QStringLiteral("unitId"), unitId);
    w.put(QStringLiteral("realAmount"), realAmount);
    w.put(QStringLiteral("badNumber"), badNumber);
    return w.toValue();
}
