#pragma once

#include "utils/json_value.h"

#include <QString>
#include <optional>
#include <vector>

// A right (resource).
class ResourceVo {
public:
    // the right code, as held in "resources" and "resourceIds"
    QString id;
    QString name;
    QString nameCn;
    std::optional<qint64> lvl;
    std::optional<QString> nameModule;
    std::optional<qint64> versionCode;

    static ResourceVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
};
