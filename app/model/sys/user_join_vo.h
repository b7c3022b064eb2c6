#pragma once

#include "model/sys/auth_key_domain_vo.h"
#include "utils/json_value.h"

#include <QString>
#include <optional>
#include <vector>

// The request that adds a user to the tenant.
class UserJoinVo {
public:
    std::optional<QString> username;
    std::optional<QString> viewname;
    // the user is to be created as new
    bool isAdd;
    bool isPartnerAccount;
    std::optional<QString> groupId;
    // role ids
    std::optional<std::vector<QString>> roles;
    std::optional<std::vector<AuthKeyDomainVo>> authDomainList;

    static UserJoinVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
};
