#pragma once

#include "model/sys/basic_local_vo.h"

#include <QString>
#include <optional>
#include <vector>

// A member of a tenant; a record of the local dictionary "user".
class UserNodeVo : public BasicLocalVo {
public:
    // sign-in name
    std::optional<QString> username;
    // days of use
    std::optional<qint64> useDays;
    std::optional<std::vector<QString>> roleIds;
    std::optional<QString> lastLogin;
    std::optional<QString> groupId;
    std::optional<QString> lastJoinDate;
    std::optional<QString> joinUserId;
    std::optional<QString> lastLeaveDate;
    std::optional<QString> leaveUserId;

    static UserNodeVo fromJson(const JsonValue& json);
    JsonValue toJson() const override;
};
