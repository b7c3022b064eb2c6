#pragma once

#include "model/biz/task_tooling_requirement_vo.h"
#include "model/calendar/calendar_vo.h"
#include "model/commitment/dispatch_projection_vo.h"
#include "model/dispatch/dispatch_source_vo.h"
#include "utils/json_value.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// A saved task as the commitment read found it.
struct DispatchCommitmentSourceVo {
    std::optional<QString> actualStartTime;
    std::optional<TaskToolingRequirementVo> toolingRequirement;
    std::optional<QString> id;
    std::optional<QString> nodeId;
    std::optional<QString> unitId;
    std::optional<QString> managedAreaId;
    std::optional<qint64> externalCycleSeconds;
    std::optional<QString> nodeType;
    std::optional<QString> status;
    std::optional<bool> repairTask;
    std::optional<QString> startAt;
    std::optional<QString> planEnd;
    std::optional<QString> modifiedAt;

    static DispatchCommitmentSourceVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
    bool operator==(const DispatchCommitmentSourceVo&) const = default;
};

// One stock movement of a task.
struct DispatchAllocationSourceVo {
    std::optional<QString> managedAreaId;
    std::optional<QString> id;
    std::optional<QString> taskId;
    std::optional<QString> nodeId;
    std::optional<QString> unitId;
    std::optional<QString> secUnitId;
    std::optional<QString> operation;
    std::optional<QString> status;
    std::optional<qint64> stockType;
    std::optional<QString> amount;
    std::optional<QString> secAmount;

    static DispatchAllocationSourceVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
    bool operator==(const DispatchAllocationSourceVo&) const = default;
};

// One saved process-group row of a task.
struct DispatchGroupSourceVo {
    std::optional<QString> taskId;
    std::optional<QString> baseProcessId;
    std::optional<QString> parentProcessId;
    std::optional<QString> processTemplateId;
    std::optional<QString> employeTypeId;
    std::optional<QString> machineTypeId;
    std::optional<QString> resourceId;
    std::optional<qint64> groupNo;
    std::optional<qint64> orderby;
    std::optional<QString> kind;
    std::optional<QString> configurationRevision;
    std::optional<QString> processName;
    std::optional<QString> requiredFlag;

    static DispatchGroupSourceVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
    bool operator==(const DispatchGroupSourceVo&) const = default;
};

// The commitment of one saved task with its sources and exact quantities.
struct DispatchCommitmentVo {
    std::optional<std::vector<DispatchGroupSourceVo>> savedGroupRows;
    std::optional<DispatchCommitmentSourceVo> source;
    std::optional<DispatchSourceEvidenceVo> arrangement;
    std::optional<QString> lifecycle;
    std::optional<QString> quantityPath;
    std::optional<QString> sourceDigest;
    std::optional<bool> futureCommitment;
    std::optional<DispatchSourceQuantityVo> target;
    std::optional<DispatchSourceQuantityVo> qualified;
    std::optional<DispatchSourceQuantityVo> bad;
    std::optional<DispatchSourceQuantityVo> rawRegisteredRemainder;
    std::optional<DispatchSourceQuantityVo> registeredRemaining;
    std::optional<DispatchSourceQuantityVo> qualifiedGap;
    std::optional<DispatchSourceQuantityVo> futureQuantity;
    std::optional<std::vector<DispatchSourceEntryVo>> executionLinks;
    std::optional<std::vector<DispatchAllocationSourceVo>> allocations;
    std::optional<QString> externalExpectedReturn;
    std::optional<QString> previousPlanEnd;
    std::optional<bool> externalMaintenanceRequired;
    std::optional<QStringList> issues;

    static DispatchCommitmentVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
    bool operator==(const DispatchCommitmentVo&) const = default;
};

// The demand coverage of one node.
struct DispatchDemandCoverageVo {
    std::optional<QString> nodeId;
    std::optional<DispatchSourceQuantityVo> originalNetDemand;
    std::optional<DispatchSourceQuantityVo> availableStock;
    std::optional<DispatchSourceQuantityVo> fixedCoverage;
    std::optional<DispatchSourceQuantityVo> uncommitted;
    std::optional<DispatchSourceQuantityVo> excess;
    std::optional<QString> demandRevision;
    std::optional<QString> status;
    std::optional<QStringList> issues;

    static DispatchDemandCoverageVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
    bool operator==(const DispatchDemandCoverageVo&) const = default;
};

// What the server read for a commitment preparation.
struct DispatchCommitmentReadVo {
    std::optional<QString> referenceAt;
    std::optional<QString> readStartedAt;
    std::optional<QString> readFinishedAt;
    std::optional<QString> windowStart;
    std::optional<QString> windowEnd;
    std::optional<QString> businessZone;
    std::optional<QString> algorithmVersion;
    std::optional<DispatchSourceDocumentVo> currentSources;
    std::optional<std::vector<DispatchCommitmentVo>> commitments;
    std::optional<std::vector<DispatchDemandCoverageVo>> demandCoverage;
    std::optional<std::vector<DispatchSourceDifferenceVo>> sourceDifferences;
    std::optional<QStringList> issues;

    static DispatchCommitmentReadVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
    bool operator==(const DispatchCommitmentReadVo&) const = default;
};

// The server's prepared dispatch commitment with the fingerprint of what it observed.
struct DispatchCommitmentPrepareResultVo {
    std::optional<QString> observationFingerprint;
    std::optional<DispatchCommitmentReadVo> evidence;
    std::optional<std::vector<DispatchConstraintVo>> constraints;
    std::optional<std::vector<DispatchProjectionVo>> projections;
    std::optional<std::vector<DispatchGapCandidateVo>> gapCandidates;
    std::optional<QStringList> issues;
    std::optional<bool> resourcePlanValidated;
    std::optional<QString> algorithmVersion;
    std::optional<std::vector<CalendarResourceResultVo>> calendarSources;

    static DispatchCommitmentPrepareResultVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
    bool operator==(const DispatchCommitmentPrepareResultVo&) const = default;
};
