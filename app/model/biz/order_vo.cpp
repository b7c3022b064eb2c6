#include "model/biz/order_vo.h"

#include "utils/json_fields.h"

OrderVo OrderVo::fromJson(const JsonValue& json) {
    const StrictJsonReader r(json, u"OrderVo");
    OrderVo o;
    o.createByAi = r.boolean(u"createByAi");
    o.deliveryMode = r.string(u"deliveryMode");
    o.effectiveDeliveryMode = r.string(u"effectiveDeliveryMode");
    o.id = r.string(u"id");
    o.tenantId = r.integer(u"tenantId");
    o.sts = r.string(u"sts");
    o.code = r.string(u"code");
    o.itemId = r.string(u"itemId");
    o.customerId = r.string(u"customerId");
    o.customerItemCode = r.string(u"customerItemCode");
    o.publishDate = r.string(u"publishDate");
    o.finishDate = r.string(u"finishDate");
    o.number = r.decimal(u"number");
    o.unitId = r.string(u"unitId");
    o.realAmount = r.decimal(u"realAmount");
    o.actualAmount = r.decimal(u"actualAmount");
    o.returnAmount = r.decimal(u"returnAmount");
    o.singlePrice = r.decimal(u"singlePrice");
    o.pricingUnitId = r.string(u"pricingUnitId");
    o.totalPrice = r.decimal(u"totalPrice");
    o.taxIncluded = r.string(u"taxIncluded");
    o.bindBatchId = r.string(u"bindBatchId");
    o.bindBatchCode = r.string(u"bindBatchCode");
    o.processMemo = r.string(u"processMemo");
    o.memo = r.string(u"memo");
    o.createUserId = r.string(u"createUserId");
    o.createDate = r.string(u"createDate");
    if (const JsonObject* props = r.objectAt(u"customizeProps"))
        o.customizeProps = *props;
    return o;
}

JsonValue OrderVo::toJson() const {
    JsonRecordWriter w;
    w.put(QStringLiteral("createByAi"), createByAi);
    // A stored order leaves its mode to the server until the user picks one.
    if (deliveryMode && (!id || deliveryModeChanged))
        w.put(QStringLiteral("deliveryMode"), deliveryMode);
    w.put(QStringLiteral("id"), id);
    w.put(QStringLiteral("tenantId"), tenantId);
    w.put(QStringLiteral("sts"), sts);
    w.put(QStringLiteral("code"), code);
    w.put(QStringLiteral("itemId"), itemId);
    w.put(QStringLiteral("customerId"), customerId);
    w.put(QStringLiteral("customerItemCode"), customerItemCode);
    w.put(QStringLiteral("publishDate"), publishDate);
    w.put(QStringLiteral("finishDate"), finishDate);
    w.put(QStringLiteral("number"), number);
    w.put(QStringLiteral("unitId"), unitId);
    w.put(QStringLiteral("realAmount"), realAmount);
    w.put(QStringLiteral("actualAmount"), actualAmount);
    w.put(QStringLiteral("returnAmount"), returnAmount);
    w.put(QStringLiteral("singlePrice"), singlePrice);
    w.put(QStringLiteral("pricingUnitId"), pricingUnitId);
    w.put(QStringLiteral("totalPrice"), totalPrice);
    w.put(QStringLiteral("taxIncluded"), taxIncluded);
    w.put(QStringLiteral("bindBatchId"), bindBatchId);
    w.put(QStringLiteral("bindBatchCode"), bindBatchCode);
    w.put(QStringLiteral("processMemo"), processMemo);
    w.put(QStringLiteral("memo"), memo);
    w.put(QStringLiteral("createDate"), createDate);
    w.put(QStringLiteral("createUserId"), createUserId);
    w.putValue(QStringLiteral("customizeProps"), customizeProps ? JsonValue(*customizeProps) : JsonValue());
    return w.toValue();
}
