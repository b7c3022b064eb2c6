#include "model/basic/local/partner_like_vo.h"

#include "utils/json_fields.h"

void PartnerLikeVo::readFields(const JsonValue& json, QStringView record) {
    const StrictJsonReader r(json, record);
    createByAi = r.boolean(u"createByAi");
    id = r.string(u"id");
    tenantId = r.integer(u"tenantId");
    name = r.string(u"name");
    relationUserId = r.string(u"relationUserId");
    sts = r.string(u"sts");
    createUserId = r.string(u"createUserId");
    createDate = r.string(u"createDate");
}

JsonValue PartnerLikeVo::toJson() const {
    JsonRecordWriter w;
    w.put(QStringLiteral("createByAi"), createByAi);
    w.put(QStringLiteral("id"), id);
    w.put(QStringLiteral("tenantId"), tenantId);
    w.put(QStringLiteral("name"), name);
    w.put(QStringLiteral("relationUserId"), relationUserId);
    w.put(QStringLiteral("sts"), sts);
    w.put(QStringLiteral("createUserId"), createUserId);
    w.put(QStringLiteral("createDate"), createDate);
    return w.toValue();
}
