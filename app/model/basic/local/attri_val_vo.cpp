#include "model/basic/local/attri_val_vo.h"

#include "utils/json_fields.h"

AttriValVo AttriValVo::fromJson(const JsonValue& json) {
    const StrictJsonReader r(json, u"AttriValVo");
    AttriValVo vo;
    vo.createByAi = r.boolean(u"createByAi");
    vo.id = r.string(u"id");
    vo.attriId = r.string(u"attriId");
    vo.tenantId = r.integer(u"tenantId");
    vo.name = r.string(u"name");
    vo.sts = r.string(u"sts");
    vo.createUserId = r.string(u"createUserId");
    vo.createDate = r.string(u"createDate");
    return vo;
}

JsonValue AttriValVo::toJson() const {
    JsonRecordWriter w;
    w.put(QStringLiteral("createByAi"), createByAi);
    w.put(QStringLiteral("id"), id);
    w.put(QStringLiteral("attriId"), attriId);
    w.put(QStringLiteral("tenantId"), tenantId);
    w.put(QStringLiteral("name"), name);
    w.put(QStringLiteral("sts"), sts);
    w.put(QStringLiteral("createUserId"), createUserId);
    w.put(QStringLiteral("createDate"), createDate);
    return w.toValue();
}
