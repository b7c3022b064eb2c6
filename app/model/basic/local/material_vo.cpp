#include "model/basic/local/material_vo.h"

#include "utils/json_fields.h"

MaterialVo MaterialVo::fromJson(const JsonValue& json) {
    const StrictJsonReader r(json, u"MaterialVo");
    MaterialVo vo;
    vo.id = r.string(u"id");
    vo.tenantId = r.integer(u"tenantId");
    vo.name = r.string(u"name");
    vo.sts = r.string(u"sts");
    vo.unitId = r.string(u"unitId");
    vo.seriesId = r.string(u"seriesId");
    vo.typeId = r.string(u"typeId");
    vo.spec = r.string(u"spec");
    vo.memo = r.string(u"memo");
    vo.createUserId = r.string(u"createUserId");
    vo.createDate = r.string(u"createDate");
    return vo;
}

JsonValue MaterialVo::toJson() const {
    JsonRecordWriter w;
    w.put(QStringLiteral("id"), id);
    w.put(QStringLiteral("tenantId"), tenantId);
    w.put(QStringLiteral("name"), name);
    w.put(QStringLiteral("sts"), sts);
    w.put(QStringLiteral("unitId"), unitId);
    w.put(QStringLiteral("seriesId"), seriesId);
    w.put(QStringLiteral("typeId"), typeId);
    w.put(QStringLiteral("spec"), spec);
    w.put(QStringLiteral("memo"), memo);
    w.put(QStringLiteral("createUserId"), createUserId);
    w.put(QStringLiteral("createDate"), createDate);
    return w.toValue();
}
