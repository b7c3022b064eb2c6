#pragma once

#include "utils/json_value.h"

#include <QString>
#include <optional>
#include <vector>

// A managed area in which a user may act, with the keys granted there.
class AuthKeyDomainVo {
public:
    QString authId;
    // names of AreaAuthKey: "purchase", "inwarehs", "addTask", ...
    std::optional<std::vector<QString>> authKeys;

    static AuthKeyDomainVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
};
