#include "model/sys/user_detail_vo.h"

#include "utils/json_fields.h"

#include <QSet>

namespace {

// An object of lists; every value must be an array whose elements `read` accepts.
template <class T, class F>
std::optional<KeyedLists<T>> userDetailVoReadKeyedLists(const StrictJsonReader& r, QStringView key, F read) {
    const JsonObject* object = r.objectAt(key);
    if (!object)
        return std::nullopt;
    KeyedLists<T> out;
    out.reserve(static_cast<size_t>(object->size()));
    for (const auto& [name, value] : *object) {
        const JsonArray* array = value.asArray();
        if (!array)
            r.wrongType(key, u"object of arrays");
        std::vector<T> list;
        list.reserve(static_cast<size_t>(array->size()));
        for (const JsonValue& element : *array)
            list.push_back(read(element));
        out.emplace_back(name, std::move(list));
    }
    return out;
}

template <class T, class F>
JsonValue userDetailVoWriteKeyedLists(const std::optional<KeyedLists<T>>& lists, F write) {
    if (!lists)
        return JsonValue();
    JsonObject object;
    for (const auto& [name, list] : *lists) {
        JsonArray array;
        array.reserve(static_cast<qsizetype>(list.size()));
        for (const T& item : list)
            array.append(write(item));
        object.insert(name, JsonValue(std::move(array)));
    }
    return JsonValue(std::move(object));
}

}  // namespace

UserDetailVo UserDetailVo::fromJson(const JsonValue& json) {
    const StrictJsonReader r(json, u"UserDetailVo");
    UserDetailVo vo;
    vo.id = r.string(u"id");
    vo.name = r.string(u"name");
    vo.channel = r.string(u"channel");
    vo.username = r.string(u"username");
    vo.authword = r.string(u"authword");
    vo.useDays = r.integer(u"useDays");
    if (r.has(u"tenantModel"))
        vo.tenantModel = TenantVo::fromJson(r.raw(u"tenantModel"));
    vo.employeId = r.string(u"employeId");
    vo.isPartnerAccount = r.boolean(u"isPartnerAccount");
    vo.groupId = r.string(u"groupId");
    if (const JsonObject* o = r.objectAt(u"configuration"))
        vo.configuration = *o;
    if (auto codes = r.list<QString>(u"resources", &StrictJsonReader::stringValue)) {
        QStringList unique;
        QSet<QString> seen;
        for (QString& code : *codes) {
            if (!seen.contains(code)) {
                seen.insert(code);
                unique.append(std::move(code));
            }
        }
        vo.resources = std::move(unique);
    }
    vo.tenantList = r.list<std::optional<TenantVo>>(u"tenantList", [](const JsonValue& v) {
        return v.isNull() ? std::optional<TenantVo>() : std::optional<TenantVo>(TenantVo::fromJson(v));
    });
    vo.sts = r.string(u"sts");
    vo.tenantId = r.integer(u"tenantId");
    vo.printTemplateMap = userDetailVoReadKeyedLists<JsonObject>(
        r, u"printTemplateMap", [](const JsonValue& v) { return v.toObject(); });
    vo.customizePropMap =
        userDetailVoReadKeyedLists<PropDefineVo>(r, u"customizePropMap", &PropDefineVo::fromJson);
    vo.authDomainList = r.list<AuthKeyDomainVo>(u"authDomainList", &AuthKeyDomainVo::fromJson);
    return vo;
}

JsonValue UserDetailVo::toJson() const {
    JsonRecordWriter w;
    w.put(QStringLiteral("id"), id);
    w.put(QStringLiteral("name"), name);
    w.put(QStringLiteral("channel"), channel);
    w.put(QStringLiteral("username"), username);
    w.put(QStringLiteral("authword"), authword);
    w.put(QStringLiteral("useDays"), useDays);
    w.putValue(QStringLiteral("tenantModel"), tenantModel ? tenantModel->toJson() : JsonValue());
    w.put(QStringLiteral("employeId"), employeId);
    w.put(QStringLiteral("isPartnerAccount"), isPartnerAccount);
    w.put(QStringLiteral("groupId"), groupId);
    w.putValue(QStringLiteral("configuration"), configuration ? JsonValue(*configuration) : JsonValue());
    if (resources) {
        JsonArray codes;
        for (const QString& code : *resources)
            codes.append(JsonValue(code));
        w.putValue(QStringLiteral("resources"), JsonValue(std::move(codes)));
    } else {
        w.putNullable(QStringLiteral("resources"), nullptr);
    }
    w.putList(QStringLiteral("tenantList"), tenantList,
              [](const std::optional<TenantVo>& t) { return t ? t->toJson() : JsonValue(); });
    w.put(QStringLiteral("sts"), sts);
    w.put(QStringLiteral("tenantId"), tenantId);
    w.putValue(
        QStringLiteral("printTemplateMap"),
        userDetailVoWriteKeyedLists(printTemplateMap, [](const JsonObject& o) { return JsonValue(o); }));
    w.putValue(
        QStringLiteral("customizePropMap"),
        userDetailVoWriteKeyedLists(customizePropMap, [](const PropDefineVo& p) { return p.toJson(); }));
    w.putList(QStringLiteral("authDomainList"), authDomainList,
              [](const AuthKeyDomainVo& d) { return d.toJson(); });
    return w.toValue();
}
