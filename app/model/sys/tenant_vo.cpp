#include "model/sys/tenant_vo.h"

#include "utils/json_fields.h"

TenantVo TenantVo::fromJson(const JsonValue& json) {
    const StrictJsonReader r(json, u"TenantVo");
    TenantVo vo;
    vo.id = r.integer(u"id");
    vo.code = r.string(u"code");
    vo.city = r.string(u"city");
    vo.name = r.string(u"name");
    vo.channel = r.string(u"channel");
    vo.channelFlag = r.string(u"channelFlag");
    vo.balance = r.number(u"balance");
    vo.lastLogin = r.string(u"lastLogin");
    vo.peopNum = r.integer(u"peopNum");
    vo.version = r.integer(u"version");
    vo.androidVersionId = r.integer(u"androidVersionId");
    vo.iosVersionId = r.integer(u"iosVersionId");
    vo.createDate = r.string(u"createDate");
    vo.createDateTime = r.string(u"createDateTime");
    vo.createUserId = r.string(u"createUserId");
    if (r.has(u"createUser"))
        vo.createUser = UserNodeVo::fromJson(r.raw(u"createUser"));
    if (const JsonObject* o = r.objectAt(u"configuration"))
        vo.configuration = *o;
    vo.orderby = r.integer(u"orderby");
    vo.supporterId = r.string(u"supporterId");
    vo.agentSupporterId = r.string(u"agentSupporterId");
    vo.clearAllow = r.string(u"clearAllow");
    return vo;
}

JsonValue TenantVo::toJson() const {
    JsonRecordWriter w;
    w.put(QStringLiteral("id"), id);
    w.put(QStringLiteral("code"), code);
    w.put(QStringLiteral("city"), city);
    w.put(QStringLiteral("name"), name);
    w.put(QStringLiteral("channel"), channel);
    w.put(QStringLiteral("channelFlag"), channelFlag);
    w.put(QStringLiteral("balance"), balance);
    w.put(QStringLiteral("lastLogin"), lastLogin);
    w.put(QStringLiteral("peopNum"), peopNum);
    w.put(QStringLiteral("version"), version);
    w.put(QStringLiteral("androidVersionId"), androidVersionId);
    w.put(QStringLiteral("iosVersionId"), iosVersionId);
    w.put(QStringLiteral("createDate"), createDate);
    w.put(QStringLiteral("createDateTime"), createDateTime);
    w.put(QStringLiteral("createUserId"), createUserId);
    w.putValue(QStringLiteral("createUser"), createUser ? createUser->toJson() : JsonValue());
    w.putValue(QStringLiteral("configuration"), configuration ? JsonValue(*configuration) : JsonValue());
    w.put(QStringLiteral("orderby"), orderby);
    w.put(QStringLiteral("supporterId"), supporterId);
    w.put(QStringLiteral("agentSupporterId"), agentSupporterId);
    w.put(QStringLiteral("clearAllow"), clearAllow);
    return w.toValue();
}
