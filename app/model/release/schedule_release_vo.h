#pragma once

#include "model/dispatch/task_setup_execution_vo.h"
#include "model/solver/solver_plan_vo.h"
#include "utils/decimal.h"
#include "utils/json_value.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// The solver plan being released: a share as a new task, or phases onto `taskId`.
struct ScheduleReleaseSourceVo {
    std::optional<QString> runId;
    std::optional<QString> preparationId;
    std::optional<QString> version;
    std::optional<QString> inputDigest;
    std::optional<QString> shareKey;
    std::optional<QString> taskId;
    std::optional<QStringList> phaseKeys;

    static ScheduleReleaseSourceVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
    bool operator==(const ScheduleReleaseSourceVo&) const = default;
};

// Assignments and times the user changed against the plan.
struct ScheduleReleaseChangesVo {
    std::optional<QString> assignedEmployeId;
    std::optional<QString> assignedMachineId;
    std::optional<QString> plannedStartTime;
    std::optional<QString> planTime;

    static ScheduleReleaseChangesVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
    bool operator==(const ScheduleReleaseChangesVo&) const = default;
};

// An actual whole lot adopted for the released task.
struct ScheduleReleaseLotVo {
    std::optional<QString> allocationId;
    std::optional<QString> unitId;
    std::optional<Decimal> number;

    static ScheduleReleaseLotVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
    bool operator==(const ScheduleReleaseLotVo&) const = default;
};

// The release write; `requestKey` identifies it and is renewed only after a write that
// certainly stored nothing.
struct ScheduleReleaseRequestVo {
    std::optional<QString> requestKey;
    std::optional<ScheduleReleaseSourceVo> source;
    std::optional<ScheduleReleaseChangesVo> changes;
    std::optional<ScheduleReleaseLotVo> wholeLot;

    static ScheduleReleaseRequestVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
    bool operator==(const ScheduleReleaseRequestVo&) const = default;
};

// The parts of a work task that releases show.
struct ScheduleReleaseTaskVo {
    std::optional<QString> id;
    std::optional<QString> nodeId;
    std::optional<QString> belongItemId;
    std::optional<QString> code;
    std::optional<QString> sts;
    std::optional<QString> unitId;
    std::optional<QString> assignedEmployeId;
    std::optional<QString> assignedMachineId;
    std::optional<QString> supplierId;
    std::optional<QString> partnerId;
    std::optional<QString> plannedStartTime;
    std::optional<QString> actualStartTime;
    std::optional<QString> planTime;
    std::optional<QString> finishTime;
    std::optional<QString> baseUnitId;
    std::optional<Decimal> number;
    std::optional<Decimal> realAmount;
    std::optional<Decimal> finishAmount;
    std::optional<Decimal> badAmount;
    std::optional<Decimal> registeredRemaining;
    std::optional<qint64> externalCycleSeconds;
    std::optional<qint64> groupNo;
    std::optional<bool> assignedToolingKnown;
    std::optional<QStringList> assignedToolingIds;

    static ScheduleReleaseTaskVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
    bool operator==(const ScheduleReleaseTaskVo&) const = default;
};

// One release stage of a task.
struct ScheduleReleaseStageVo {
    std::optional<QString> id;
    std::optional<QString> runId;
    std::optional<QString> associationId;
    std::optional<QString> taskId;
    std::optional<QString> phaseKey;
    std::optional<QString> phase;
    std::optional<QString> employeeId;
    std::optional<QString> machineId;
    std::optional<QString> plannedStartTime;
    std::optional<QString> planTime;
    std::optional<QString> createDate;
    std::optional<QString> endedAt;
    std::optional<QString> endReason;
    std::optional<QString> executionId;
    std::optional<QString> physicalConfigurationRevision;
    std::optional<QString> lifecycle;
    std::optional<QString> applicabilityReason;
    std::optional<QString> observedAt;
    std::optional<QString> completedAt;
    std::optional<qint64> revision;
    std::optional<bool> applicable;
    std::optional<SolverPhaseVo> plannedPhase;
    std::optional<TaskSetupExecutionVo> execution;
    std::optional<std::vector<TaskSetupExecutionVo>> executions;
    std::optional<ScheduleReleaseTaskVo> currentTask;

    static ScheduleReleaseStageVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
    bool operator==(const ScheduleReleaseStageVo&) const = default;
};

// A release as the server sees it: a context, the answer to a write, a summary entry or
// a receipt.
struct ScheduleReleaseViewVo {
    std::optional<QString> requestKey;
    std::optional<QString> associationId;
    std::optional<QString> baseUnitId;
    std::optional<QString> savedAt;
    std::optional<ScheduleReleaseSourceVo> source;
    std::optional<SolverShareVo> plannedShare;
    std::optional<std::vector<SolverPhaseVo>> plannedPhases;
    std::optional<ScheduleReleaseTaskVo> task;
    std::optional<ScheduleReleaseTaskVo> savedTask;
    std::optional<Decimal> plannedAmount;
    std::optional<Decimal> actualAmount;
    std::optional<ScheduleReleaseLotVo> wholeLot;
    std::optional<std::vector<ScheduleReleaseStageVo>> stages;

    static ScheduleReleaseViewVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
    bool operator==(const ScheduleReleaseViewVo&) const = default;
};

// A stage maintenance; `end` is sent only as true.
struct ScheduleReleaseStageUpdateVo {
    std::optional<QString> id;
    std::optional<QString> employeeId;
    std::optional<QString> plannedStartTime;
    std::optional<QString> planTime;
    std::optional<QString> memo;
    std::optional<qint64> revision;
    std::optional<bool> end;

    static ScheduleReleaseStageUpdateVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
    bool operator==(const ScheduleReleaseStageUpdateVo&) const = default;
};
