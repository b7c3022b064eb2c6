#include "model/sys/user_node_vo.h"

#include "utils/json_fields.h"

UserNodeVo UserNodeVo::fromJson(const JsonValue& json) {
    const StrictJsonReader r(json, u"UserNodeVo");
    UserNodeVo vo;
    vo.id = r.string(u"id");
    vo.username = r.string(u"username");
    vo.name = r.string(u"name");
    vo.useDays = r.integer(u"useDays");
    vo.sts = r.string(u"sts");
    vo.roleIds = r.list<QString>(u"roleIds", &StrictJsonReader::stringValue);
    vo.lastLogin = r.string(u"lastLogin");
    vo.tenantId = r.integer(u"tenantId");
    vo.groupId = r.string(u"groupId");
    vo.lastJoinDate = r.string(u"lastJoinDate");
    vo.joinUserId = r.string(u"joinUserId");
    vo.lastLeaveDate = r.string(u"lastLeaveDate");
    vo.leaveUserId = r.string(u"leaveUserId");
    return vo;
}

JsonValue UserNodeVo::toJson() const {
    JsonRecordWriter w;
    w.put(QStringLiteral("id"), id);
    w.put(QStringLiteral("username"), username);
    w.put(QStringLiteral("name"), name);
    w.put(QStringLiteral("useDays"), useDays);
    w.put(QStringLiteral("sts"), sts);
    w.putList(QStringLiteral("roleIds"), roleIds, [](const QString& s) { return JsonValue(s); });
    w.put(QStringLiteral("lastLogin"), lastLogin);
    w.put(QStringLiteral("tenantId"), tenantId);
    w.put(QStringLiteral("groupId"), groupId);
    w.put(QStringLiteral("lastJoinDate"), lastJoinDate);
    w.put(QStringLiteral("joinUserId"), joinUserId);
    w.put(QStringLiteral("lastLeaveDate"), lastLeaveDate);
    w.put(QStringLiteral("leaveUserId"), leaveUserId);
    return w.toValue();
}
