#pragma once

#include "utils/json_value.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// One process as it stood when a report was made.
class ReportProcessContextVo {
public:
    std::optional<QString> baseProcessId;
    std::optional<QString> templateId;
    std::optional<QString> name;
    std::optional<QString> memo;
    std::optional<QString> requiredFlag;
    std::optional<qint64> orderby;
    std::optional<QString> employeTypeId;
    std::optional<QString> machineTypeId;

    static ReportProcessContextVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
};

// The context of a production report as the server recorded it. Movements carry it
// when read back; the app never sends it with a movement. Dispatch evidence uses it too.
class ReportContextVo {
public:
    std::optional<bool> assignedToolingKnown;
    std::optional<QStringList> assignedToolingIds;
    std::optional<qint64> groupNo;
    std::optional<QString> source;
    std::optional<QString> configurationRevision;
    std::optional<QString> assignedEmployeId;
    std::optional<QString> assignedMachineId;
    // Report forms editing a saved report take its processes from here when present.
    std::optional<std::vector<ReportProcessContextVo>> processes;

    static ReportContextVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
};
