#pragma once

#include "model/sys/auth_key_domain_vo.h"
#include "model/sys/prop_define_vo.h"
#include "model/sys/tenant_vo.h"
#include "utils/json_value.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

// Lists under text keys, in the order the server sent the keys.
template <class T>
using KeyedLists = std::vector<std::pair<QString, std::vector<T>>>;

// The signed-in user: the current tenant, the enterprises the user may enter, the
// right codes, managed areas, custom property definitions and print templates.
// A record without id means that nobody is signed in.
class UserDetailVo {
public:
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> channel;
    std::optional<QString> username;
    std::optional<QString> authword;
    // Days on which the user has used the system.
    std::optional<qint64> useDays;
    // The current tenant.
    std::optional<TenantVo> tenantModel;
    std::optional<QString> employeId;
    std::optional<bool> isPartnerAccount;
    std::optional<QString> groupId;
    std::optional<JsonObject> configuration;
    // The right codes held in the current tenant; each code once, in the order received.
    std::optional<QStringList> resources;
    // A null element stays null.
    std::optional<std::vector<std::optional<TenantVo>>> tenantList;
    std::optional<QString> sts;
    std::optional<qint64> tenantId;
    // Print templates per business key, kept as their JSON objects.
    std::optional<KeyedLists<JsonObject>> printTemplateMap;
    // Custom property definitions per business key.
    std::optional<KeyedLists<PropDefineVo>> customizePropMap;
    // Absent or empty: no area restriction.
    std::optional<std::vector<AuthKeyDomainVo>> authDomainList;

    static UserDetailVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
};
