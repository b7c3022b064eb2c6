#include "model/basic/local/managed_area_vo.h"

#include "utils/json_fields.h"

ManagedAreaVo ManagedAreaVo::fromJson(const JsonValue& json) {
    const StrictJsonReader r(json, u"ManagedAreaVo");
    ManagedAreaVo vo;
    vo.createByAi = r.boolean(u"createByAi");
    vo.id = r.string(u"id");
    vo.tenantId = r.integer(u"tenantId");
    vo.name = r.string(u"name");
    vo.managerId = r.string(u"managerId");
    vo.coManagerIds = r.list<QString>(u"coManagerIds", &StrictJsonReader::stringValue);
    vo.sts = r.string(u"sts");
    vo.type = r.string(u"type");
    vo.createUserId = r.string(u"createUserId");
    vo.createDate = r.string(u"createDate");
    return vo;
}

JsonValue ManagedAreaVo::toJson() const {
    JsonRecordWriter w;
    w.put(QStringLiteral("createByAi"), createByAi);
    w.put(QStringLiteral("id"), id);
    w.put(QStringLiteral("tenantId"), tenantId);
    w.put(QStringLiteral("name"), name);
    w.put(QStringLiteral("managerId"), managerId);
    w.putList(QStringLiteral("coManagerIds"), coManagerIds, [](const QString& s) { return JsonValue(s); });
    w.put(QStringLiteral("sts"), sts);
    w.put(QStringLiteral("type"), type);
    w.put(QStringLiteral("createUserId"), createUserId);
    w.put(QStringLiteral("createDate"), createDate);
    return w.toValue();
}
