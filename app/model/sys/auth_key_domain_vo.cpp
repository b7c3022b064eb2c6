#include "model/sys/auth_key_domain_vo.h"

#include "utils/json_fields.h"

AuthKeyDomainVo AuthKeyDomainVo::fromJson(const JsonValue& json) {
    const StrictJsonReader r(json, u"AuthKeyDomainVo");
    AuthKeyDomainVo vo;
    if (auto v = r.string(u"authId"))
        vo.authId = *v;
    else
        r.wrongType(u"authId", u"string");
    vo.authKeys = r.list<QString>(u"authKeys", &StrictJsonReader::stringValue);
    return vo;
}

JsonValue AuthKeyDomainVo::toJson() const {
    JsonRecordWriter w;
    w.put(QStringLiteral("authId"), std::optional<QString>(authId));
    w.putList(QStringLiteral("authKeys"), authKeys, [](const QString& s) { return JsonValue(s); });
    return w.toValue();
}
