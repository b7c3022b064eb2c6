#include "model/sys/user_join_vo.h"

#include "utils/json_fields.h"

UserJoinVo UserJoinVo::fromJson(const JsonValue& json) {
    const StrictJsonReader r(json, u"UserJoinVo");
    UserJoinVo vo;
    vo.username = r.string(u"username");
    vo.viewname = r.string(u"viewname");
    vo.isAdd = r.boolean(u"isAdd").value_or(false);
    vo.isPartnerAccount = r.boolean(u"isPartnerAccount").value_or(false);
    vo.groupId = r.string(u"groupId");
    vo.roles = r.list<QString>(u"roles", &StrictJsonReader::stringValue);
    vo.authDomainList = r.list<AuthKeyDomainVo>(u"authDomainList", &AuthKeyDomainVo::fromJson);
    return vo;
}

JsonValue UserJoinVo::toJson() const {
    JsonRecordWriter w;
    w.put(QStringLiteral("username"), username);
    w.put(QStringLiteral("viewname"), viewname);
    w.put(QStringLiteral("isAdd"), std::optional<bool>(isAdd));
    w.put(QStringLiteral("isPartnerAccount"), std::optional<bool>(isPartnerAccount));
    w.put(QStringLiteral("groupId"), groupId);
    w.putList(QStringLiteral("roles"), roles, [](const QString& s) { return JsonValue(s); });
    w.putList(QStringLiteral("authDomainList"), authDomainList,
              [](const AuthKeyDomainVo& v) { return v.toJson(); });
    return w.toValue();
}
