#include "model/basic/local/customer_vo.h"

#include "utils/json_fields.h"

CustomerVo CustomerVo::fromJson(const JsonValue& json) {
    const StrictJsonReader r(json, u"CustomerVo");
    CustomerVo vo;
    vo.createByAi = r.boolean(u"createByAi");
    vo.deliveryMode = r.string(u"deliveryMode");
    vo.id = r.string(u"id");
    vo.tenantId = r.integer(u"tenantId");
    vo.name = r.string(u"name");
    vo.sts = r.string(u"sts");
    vo.createUserId = r.string(u"createUserId");
    vo.createDate = r.string(u"createDate");
    (void)r.string(u"effectiveDeliveryMode");  // type-checked, not kept
    return vo;
}

JsonValue CustomerVo::toJson() const {
    JsonRecordWriter w;
    w.put(QStringLiteral("createByAi"), createByAi);
    if (deliveryMode)
        w.put(QStringLiteral("deliveryMode"), deliveryMode);
    w.put(QStringLiteral("id"), id);
    w.put(QStringLiteral("tenantId"), tenantId);
    w.put(QStringLiteral("name"), name);
    w.put(QStringLiteral("sts"), sts);
    w.put(QStringLiteral("createUserId"), createUserId);
    w.put(QStringLiteral("createDate"), createDate);
    return w.toValue();
}
