#pragma once

#include "model/sys/basic_local_vo.h"

#include <QString>
#include <optional>
#include <vector>

// Master data: a reusable sequence of process steps.
// The steps are kept as their JSON objects.
class ProcessTemplateVo : public BasicLocalVo {
public:
    std::optional<bool> createByAi;
    std::optional<QString> versionCode;
    // revision of the configuration, as the server sends it
    std::optional<QString> configurationRevision;
    // a template that the system provides rather than the tenant
    std::optional<bool> systemTmp;
    // the steps in order
    std::optional<std::vector<JsonObject>> processList;
    std::optional<QString> createUserId;
    std::optional<QString> createDate;

    static ProcessTemplateVo fromJson(const JsonValue& json);
    JsonValue toJson() const override;
    // The name followed by "v" and the version code when there is one.
    QString vname() const override;
};
