#pragma once

#include "model/sys/user_node_vo.h"
#include "utils/json_value.h"

#include <QString>
#include <optional>
#include <vector>

// An enterprise. Fields the client does not read are carried as received.
class TenantVo {
public:
    // the value of the "data-tenant" header
    std::optional<qint64> id;
    std::optional<QString> code;
    std::optional<QString> city;
    std::optional<QString> name;
    std::optional<QString> channel;
    std::optional<QString> channelFlag;
    std::optional<double> balance;
    std::optional<QString> lastLogin;
    std::optional<qint64> peopNum;
    std::optional<qint64> version;
    std::optional<qint64> androidVersionId;
    std::optional<qint64> iosVersionId;
    std::optional<QString> createDate;
    std::optional<QString> createDateTime;
    std::optional<QString> createUserId;
    std::optional<UserNodeVo> createUser;
    // the tenant's switches
    std::optional<JsonObject> configuration;
    std::optional<qint64> orderby;
    std::optional<QString> supporterId;
    std::optional<QString> agentSupporterId;
    // "Y" when the tenant's demonstration data may be cleared
    std::optional<QString> clearAllow;

    static TenantVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
};
