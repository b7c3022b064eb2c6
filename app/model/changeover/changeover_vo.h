#pragma once

#include "utils/json_value.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// One side ("BEFORE" or "TARGET") of a changeover basis transition.
// An empty `tooling` list is a known empty set, an absent one an unknown set.
struct ChangeoverScopeVo {
    std::optional<QString> side;
    std::optional<QString> kind;
    std::optional<QString> productId;
    std::optional<QString> nodeId;
    std::optional<qint64> groupNo;
    std::optional<QString> configurationRevision;
    std::optional<QString> templateId;
    std::optional<QStringList> tooling;

    static ChangeoverScopeVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
    bool operator==(const ChangeoverScopeVo&) const = default;
};

// A changeover time basis: how long a preparation or dismantling takes, from which state to which.
// `timeValue` and `seconds` are decimal texts kept as sent.
struct ChangeoverBasisVo {
    std::optional<QString> id;
    std::optional<QString> experienceId;
    std::optional<bool> experienceSpecified;
    std::optional<QString> stage;
    std::optional<QString> machineScope;
    std::optional<QString> machineTypeId;
    std::optional<QString> machineId;
    std::optional<QString> employeeScope;
    std::optional<QString> employeeId;
    std::optional<QString> timeValue;
    std::optional<QString> timeUnit;
    std::optional<QString> seconds;
    std::optional<QString> sourceType;
    std::optional<QString> sourceNote;
    std::optional<QString> sourceObjectType;
    std::optional<QString> sourceObjectId;
    std::optional<bool> sourceVisible;
    std::optional<bool> enabled;
    std::optional<QString> requestKey;
    std::optional<bool> createByAi;
    std::optional<std::vector<ChangeoverScopeVo>> scopes;
    std::optional<qint64> revision;
    std::optional<qint64> expectedRevision;
    std::optional<QString> createUserId;
    std::optional<QString> createDate;
    std::optional<QString> modifyUserId;
    std::optional<QString> modifyDate;

    static ChangeoverBasisVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
    bool operator==(const ChangeoverBasisVo&) const = default;
};

// Which employee types may prepare and dismantle machines of a type.
struct ChangeoverQualificationVo {
    std::optional<QString> id;
    std::optional<QString> machineTypeId;
    std::optional<QString> prepareEmployeeTypeId;
    std::optional<QString> dismantleEmployeeTypeId;
    std::optional<qint64> revision;
    std::optional<qint64> expectedRevision;
    std::optional<QString> createUserId;
    std::optional<QString> createDate;
    std::optional<QString> modifyUserId;
    std::optional<QString> modifyDate;

    static ChangeoverQualificationVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
    bool operator==(const ChangeoverQualificationVo&) const = default;
};

// What a machine is prepared for.
struct MachinePreparationContextVo {
    std::optional<QString> productId;
    std::optional<QString> nodeId;
    std::optional<qint64> groupNo;
    std::optional<QString> configurationRevision;
    std::optional<QString> templateId;

    static MachinePreparationContextVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
    bool operator==(const MachinePreparationContextVo&) const = default;
};

// The recorded preparation state of one machine; revision 0: none was ever recorded.
struct MachinePreparationStateVo {
    std::optional<QString> id;
    std::optional<QString> machineId;
    std::optional<QString> kind;
    std::optional<bool> toolingKnown;
    std::optional<QStringList> installedToolingIds;
    std::optional<MachinePreparationContextVo> context;
    std::optional<QString> sourceType;
    std::optional<QString> sourceNote;
    std::optional<QString> sourceObjectType;
    std::optional<QString> sourceObjectId;
    std::optional<bool> sourceVisible;
    std::optional<QString> observedAt;
    std::optional<QString> confirmedAt;
    std::optional<QString> confirmedBy;
    std::optional<qint64> revision;
    std::optional<qint64> expectedRevision;
    std::optional<bool> contextVisible;
    std::optional<bool> configurationCurrent;
    std::optional<bool> toolingConflict;
    std::optional<QStringList> conflictingMachineIds;
    std::optional<bool> hiddenConflict;
    std::optional<QString> businessZone;
    std::optional<bool> resourcePlanValidated;

    static MachinePreparationStateVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
    bool operator==(const MachinePreparationStateVo&) const = default;
};

// What a target configuration needs. `selectedToolingIds` [] is known to be none, absent is unknown.
struct ChangeoverContextVo {
    std::optional<QString> productId;
    std::optional<QString> nodeId;
    std::optional<QString> stockId;
    std::optional<qint64> groupNo;
    std::optional<QString> configurationRevision;
    std::optional<QString> machineId;
    std::optional<QStringList> selectedToolingIds;
    std::optional<QString> templateId;
    std::optional<QString> machineTypeId;
    std::optional<bool> machineRequired;
    std::optional<QStringList> processIds;
    std::optional<QStringList> candidateToolingIds;
    std::optional<qint64> toolingCount;
    std::optional<QStringList> issues;
    std::optional<ChangeoverQualificationVo> qualification;

    static ChangeoverContextVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
    bool operator==(const ChangeoverContextVo&) const = default;
};

// One estimated stage; `seconds` is absent exactly when the status is "INCOMPLETE".
struct ChangeoverStageResultVo {
    std::optional<QString> stage;
    std::optional<QString> status;
    std::optional<QString> seconds;
    std::optional<QString> unit;
    std::optional<bool> action;
    std::optional<QString> reason;
    std::optional<ChangeoverBasisVo> basis;
    std::optional<QString> employeeId;
    std::optional<QString> machineId;
    std::optional<qint64> qualificationRevision;
    std::optional<QString> requiredEmployeeTypeId;
    std::optional<bool> positiveDurationOccupancy;
    std::optional<QStringList> issues;

    static ChangeoverStageResultVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
    bool operator==(const ChangeoverStageResultVo&) const = default;
};

// What happens to one tooling piece after processing.
struct ChangeoverToolingPolicyVo {
    std::optional<QString> toolingId;
    std::optional<bool> disassemblyRequired;
    std::optional<QString> afterProcessing;

    static ChangeoverToolingPolicyVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
    bool operator==(const ChangeoverToolingPolicyVo&) const = default;
};

// One item of an estimate answer: the changeover from a machine state to a target.
struct ChangeoverEstimateResultVo {
    std::optional<std::vector<ChangeoverToolingPolicyVo>> toolingPolicies;
    std::optional<QStringList> requestedReleaseToolingIds;
    std::optional<QString> key;
    std::optional<QString> status;
    std::optional<QString> machineId;
    std::optional<QString> beforeMode;
    std::optional<MachinePreparationStateVo> before;
    std::optional<ChangeoverContextVo> target;
    std::optional<QString> targetKind;
    std::optional<ChangeoverStageResultVo> dismantling;
    std::optional<ChangeoverStageResultVo> preparation;
    std::optional<QStringList> releasedToolingIds;
    std::optional<QStringList> retainedToolingIds;
    std::optional<QStringList> addedToolingIds;
    std::optional<QStringList> remainingToolingIds;
    std::optional<bool> toolingSetsKnown;
    std::optional<QString> afterProcessingPolicy;
    std::optional<QStringList> constraints;
    std::optional<QStringList> issues;
    std::optional<QStringList> unverified;
    std::optional<bool> resourcePlanValidated;

    static ChangeoverEstimateResultVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
    bool operator==(const ChangeoverEstimateResultVo&) const = default;
};

// The caller's choice for one stage: "SELECTED" a saved basis, "PROPOSED" an unsaved one, "NO_ACTION" with a
// reason.
struct ChangeoverStageInputVo {
    std::optional<QString> mode;
    std::optional<QString> basisId;
    std::optional<qint64> expectedRevision;
    std::optional<ChangeoverBasisVo> proposal;
    std::optional<QString> employeeId;
    std::optional<QString> reason;

    static ChangeoverStageInputVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
    bool operator==(const ChangeoverStageInputVo&) const = default;
};
