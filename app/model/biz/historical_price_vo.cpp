#include "model/biz/historical_price_vo.h"

#include "utils/json_fields.h"

QString HistoricalPriceVo::path(const QString& bizType) {
    return QStringLiteral("/biz/historcal_price/") + bizType.toLower() + QStringLiteral("_r.ajax");
}

HistoricalPriceVo HistoricalPriceVo::fromJson(const JsonValue& json) {
    const StrictJsonReader r(json, u"HistoricalPriceVo");
    HistoricalPriceVo v;
    v.id = r.string(u"id");
    v.tenantId = r.integer(u"tenantId");
    v.bizType = r.string(u"bizType");
    v.traderId = r.string(u"traderId");
    v.targetId = r.string(u"targetId");
    v.customerItemCode = r.string(u"customerItemCode");
    v.singlePrice = r.decimal(u"singlePrice");
    v.pricingUnitId = r.string(u"pricingUnitId");
    v.usageCount = r.integer(u"usageCount");
    v.lastUsedTime = r.string(u"lastUsedTime");
    v.createUserId = r.string(u"createUserId");
    v.createDate = r.string(u"createDate");
    return v;
}

JsonValue HistoricalPriceVo::toJson() const {
    JsonRecordWriter w;
    w.put(QStringLiteral("id"), id);
    w.put(QStringLiteral("tenantId"), tenantId);
    w.put(QStringLiteral("bizType"), bizType);
    w.put(QStringLiteral("traderId"), traderId);
    w.put(QStringLiteral("targetId"), targetId);
    w.put(QStringLiteral("customerItemCode"), customerItemCode);
    w.put(QStringLiteral("singlePrice"), singlePrice);
    w.put(QStringLiteral("pricingUnitId"), pricingUnitId);
    w.put(QStringLiteral("usageCount"), usageCount);
    w.put(QStringLiteral("lastUsedTime"), lastUsedTime);
    w.put(QStringLiteral("createUserId"), createUserId);
    w.put(QStringLiteral("createDate"), createDate);
    return w.toValue();
}
