#pragma once

#include "model/dispatch/dispatch_source_vo.h"
#include "model/dispatch/task_setup_execution_vo.h"
#include "model/release/schedule_release_vo.h"
#include "utils/json_value.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// How an adopted task occupies its resources.
struct DispatchOccupationVo {
    std::optional<QString> kind;
    std::optional<QString> start;
    std::optional<QString> expectedEnd;

    static DispatchOccupationVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
    bool operator==(const DispatchOccupationVo&) const = default;
};

// One adopted work task and how it is taken over.
struct DispatchWorkVo {
    std::optional<QString> taskName;
    std::optional<QString> nodeName;
    std::optional<QString> nodeType;
    std::optional<bool> repairTask;
    std::optional<QString> taskId;
    std::optional<QString> nodeId;
    std::optional<QString> configurationNodeId;
    std::optional<qint64> groupNo;
    std::optional<QString> physicalConfigurationRevision;
    std::optional<QString> lifecycle;
    std::optional<QString> adoption;
    std::optional<QString> basisKind;
    std::optional<QString> ruleId;
    std::optional<bool> processingEmployeeConstrained;
    std::optional<bool> machineRequired;
    std::optional<bool> external;
    std::optional<bool> background;
    std::optional<bool> toolingKnown;
    std::optional<QStringList> toolingIds;
    std::optional<QString> plannedStartTime;
    std::optional<QString> actualStartTime;
    std::optional<QString> planTime;
    std::optional<QString> externalExpectedReturn;
    std::optional<DispatchSourceQuantityVo> target;
    std::optional<DispatchSourceQuantityVo> qualified;
    std::optional<DispatchSourceQuantityVo> bad;
    std::optional<DispatchSourceQuantityVo> registeredRemaining;
    std::optional<DispatchSourceQuantityVo> expectedSupply;
    std::optional<DispatchOccupationVo> occupation;
    std::optional<std::vector<DispatchSourceResourceVo>> resources;
    std::optional<QStringList> sourceKeys;
    std::optional<QStringList> issues;

    static DispatchWorkVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
    bool operator==(const DispatchWorkVo&) const = default;
};

// One adopted physical preparation of a machine.
struct DispatchSetupVo {
    std::optional<QString> phaseEmployeeId;
    std::optional<QString> phaseEmployeeName;
    std::optional<QString> machineName;
    std::optional<QString> machineId;
    std::optional<QString> taskId;
    std::optional<QString> executionId;
    std::optional<QString> executionRevisionId;
    std::optional<qint64> executionRevision;
    std::optional<QString> sourceNodeId;
    std::optional<qint64> groupNo;
    std::optional<QString> physicalConfigurationRevision;
    std::optional<QString> basisKind;
    std::optional<QString> ruleId;
    std::optional<QString> effectiveAt;
    std::optional<bool> processingFact;
    std::optional<bool> ready;
    std::optional<bool> toolingKnown;
    std::optional<QStringList> retainedToolingIds;
    std::optional<QStringList> sourceKeys;
    std::optional<QStringList> issues;

    static DispatchSetupVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
    bool operator==(const DispatchSetupVo&) const = default;
};

// A handed-over balance of a node: what open dispatch work covers and what it does not.
struct DispatchMaterialClueVo {
    std::optional<QString> nodeName;
    std::optional<QString> nodeId;
    std::optional<DispatchSourceQuantityVo> materialSupport;
    std::optional<DispatchSourceQuantityVo> existingCoverage;
    std::optional<DispatchSourceQuantityVo> uncovered;
    std::optional<QStringList> sourceKeys;
    std::optional<QStringList> issues;

    static DispatchMaterialClueVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
    bool operator==(const DispatchMaterialClueVo&) const = default;
};

// Which existing dispatch work and execution facts a solver preparation adopts.
struct DispatchAdoptionVo {
    std::optional<std::vector<ScheduleReleaseStageVo>> releasedStages;
    std::optional<QString> ruleVersion;
    std::optional<QString> capturedAt;
    std::optional<std::vector<DispatchWorkVo>> works;
    std::optional<std::vector<DispatchSetupVo>> setups;
    std::optional<std::vector<DispatchMaterialClueVo>> materialClues;
    std::optional<std::vector<TaskSetupExecutionVo>> executionHistory;

    static DispatchAdoptionVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
    bool operator==(const DispatchAdoptionVo&) const = default;
};
