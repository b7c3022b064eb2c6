#pragma once

#include "utils/json_value.h"

#include <QString>
#include <QStringList>
#include <optional>

// What the server allows the test-data tools to do with one target enterprise.
class TenantTestDataOptionsVo {
public:
    std::optional<QString> targetTenantId;
    std::optional<qint64> protocolVersion;
    std::optional<bool> eligible;
    std::optional<bool> allowBusinessClear;
    std::optional<bool> allowAllClear;
    std::optional<bool> allowRebuild;
    std::optional<QString> disabledReason;
    QStringList capabilities;

    // Protocol 1 with the capability "target-admission-v1".
    bool supportsAdmission() const;

    static TenantTestDataOptionsVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
};
