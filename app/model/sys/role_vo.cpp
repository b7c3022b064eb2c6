#include "model/sys/role_vo.h"

#include "utils/json_fields.h"

RoleVo RoleVo::fromJson(const JsonValue& json) {
    const StrictJsonReader r(json, u"RoleVo");
    RoleVo vo;
    vo.id = r.string(u"id");
    vo.name = r.string(u"name");
    vo.nameCn = r.string(u"nameCn");
    vo.memo = r.string(u"memo");
    vo.type = r.string(u"type");
    vo.sts = r.string(u"sts");
    vo.required = r.string(u"required");
    vo.tenantId = r.integer(u"tenantId");
    vo.resourceIds = r.list<QString>(u"resourceIds", &StrictJsonReader::stringValue);
    vo.resourceList = r.list<ResourceVo>(u"resourceList", &ResourceVo::fromJson);
    return vo;
}

JsonValue RoleVo::toJson() const {
    JsonRecordWriter w;
    w.put(QStringLiteral("id"), id);
    w.put(QStringLiteral("name"), name);
    w.put(QStringLiteral("nameCn"), nameCn);
    w.put(QStringLiteral("memo"), memo);
    w.put(QStringLiteral("type"), type);
    w.put(QStringLiteral("sts"), sts);
    w.put(QStringLiteral("required"), required);
    w.put(QStringLiteral("tenantId"), tenantId);
    w.putList(QStringLiteral("resourceIds"), resourceIds, [](const QString& s) { return JsonValue(s); });
    w.putList(QStringLiteral("resourceList"), resourceList, [](const ResourceVo& v) { return v.toJson(); });
    return w.toValue();
}
