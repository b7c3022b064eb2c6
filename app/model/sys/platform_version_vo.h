#pragma once

#include "utils/json_value.h"

#include <QString>
#include <optional>

// One published app version, as the update check lists it.
class PlatformVersionVo {
public:
    QString platform;
    qint64 id = 0;
    QString version;
    QString publishDate;
    std::optional<QString> detail;  // release notes
    bool sts = false;
    bool prompt = false;  // users are to be prompted to update to it
    std::optional<QString> webUrl;
    std::optional<QString> downloadUrl;  // the installer's absolute address

    // Throws FormatException when a required key is missing or a value has the wrong type.
    static PlatformVersionVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
};
