#include "model/sys/resource_vo.h"

#include "utils/json_fields.h"

ResourceVo ResourceVo::fromJson(const JsonValue& json) {
    const StrictJsonReader r(json, u"ResourceVo");
    ResourceVo vo;
    if (auto v = r.string(u"id"))
        vo.id = *v;
    else
        r.wrongType(u"id", u"string");
    if (auto v = r.string(u"name"))
        vo.name = *v;
    else
        r.wrongType(u"name", u"string");
    if (auto v = r.string(u"nameCn"))
        vo.nameCn = *v;
    else
        r.wrongType(u"nameCn", u"string");
    vo.lvl = r.integer(u"lvl");
    vo.nameModule = r.string(u"nameModule");
    vo.versionCode = r.integer(u"versionCode");
    return vo;
}

JsonValue ResourceVo::toJson() const {
    JsonRecordWriter w;
    w.put(QStringLiteral("id"), std::optional<QString>(id));
    w.put(QStringLiteral("name"), std::optional<QString>(name));
    w.put(QStringLiteral("nameCn"), std::optional<QString>(nameCn));
    w.put(QStringLiteral("lvl"), lvl);
    w.put(QStringLiteral("nameModule"), nameModule);
    w.put(QStringLiteral("versionCode"), versionCode);
    return w.toValue();
}
