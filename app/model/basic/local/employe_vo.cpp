#include "model/basic/local/employe_vo.h"

#include "utils/json_fields.h"

EmployeVo EmployeVo::fromJson(const JsonValue& json) {
    const StrictJsonReader r(json, u"EmployeVo");
    EmployeVo vo;
    vo.createByAi = r.boolean(u"createByAi");
    vo.id = r.string(u"id");
    vo.tenantId = r.integer(u"tenantId");
    vo.name = r.string(u"name");
    vo.employeTypes = r.list<QString>(u"employeTypes", &StrictJsonReader::stringValue);
    vo.relationUserId = r.string(u"relationUserId");
    vo.teamId = r.string(u"teamId");
    vo.sts = r.string(u"sts");
    vo.createUserId = r.string(u"createUserId");
    vo.createDate = r.string(u"createDate");
    return vo;
}

JsonValue EmployeVo::toJson() const {
    JsonRecordWriter w;
    w.put(QStringLiteral("createByAi"), createByAi);
    w.put(QStringLiteral("id"), id);
    w.put(QStringLiteral("tenantId"), tenantId);
    w.put(QStringLiteral("name"), name);
    w.putList(QStringLiteral("employeTypes"), employeTypes, [](const QString& s) { return JsonValue(s); });
    w.put(QStringLiteral("relationUserId"), relationUserId);
    w.put(QStringLiteral("teamId"), teamId);
    w.put(QStringLiteral("sts"), sts);
    w.put(QStringLiteral("createUserId"), createUserId);
    w.put(QStringLiteral("createDate"), createDate);
    return w.toValue();
}
