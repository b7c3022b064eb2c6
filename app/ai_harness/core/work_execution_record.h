#pragma once

#include "ai_harness/core/harness_execution_scope.h"
#include "ai_harness/core/model_context_package.h"
#include "ai_harness/core/turn_calendar_context.h"
#include "utils/json_value.h"

#include <QString>
#include <optional>

// The slice of the agent store that one user's agent data lives in.
struct WorkStoragePartition {
    QString userId;
    QString tenantId;
    QString clientInstanceId;

    bool operator==(const WorkStoragePartition& other) const = default;
};

// The lease record of a running turn: who runs it, under which generation, with which budget
// and calendar, so that the turn is resumed exactly once after a restart or hand-over.
struct WorkExecutionRecord {
    QString workId;
    QString turnId;
    QString rootWorkId;
    QString rootTurnId;
    std::optional<QString> parentTurnId;  // null for a root
    QString owner;
    qint64 generation = 0;
    qint64 maxSubagentDepth = 0;
    QString controlBasis;
    TurnCalendarContext calendar;
    HarnessExecutionBudgetSnapshot budget;
    std::optional<QString> configurationFingerprint;

    // Every key in fixed order; optional values written as null.
    JsonObject toJson() const;
    // FormatException for a missing key or a wrong type; the calendar is taken as stored.
    static WorkExecutionRecord fromJson(const JsonValue& json);
    // Taken over by `newOwner`: the next generation.
    WorkExecutionRecord acquired(const QString& newOwner) const;

    bool operator==(const WorkExecutionRecord& other) const = default;
};

// The tenant's shared factory notes ("/AGENTS.md"), read once per turn.
struct WorkFactoryContext {
    enum class Status { found, missing, unavailable };
    Status status = Status::unavailable;
    QString content;     // only for found
    qint64 version = 0;  // only for found

    static WorkFactoryContext found(QString content, qint64 version) {
        return {Status::found, std::move(content), version};
    }
    static WorkFactoryContext missing() { return {Status::missing, {}, 0}; }
    static WorkFactoryContext unavailable() { return {Status::unavailable, {}, 0}; }

    QString statusName() const;
    // {"source": "tenant_shared_memory", "status"} and, when found, "path", "version", "content".
    JsonObject toJson() const;
    // FormatException "Invalid saved factory context status" for an unknown status; a type error
    // when a found context lacks its integer version or text content.
    static WorkFactoryContext fromStorage(const QString& storedJson);
    // The system message that carries the context into the model input.
    ModelContextMessage message() const;
    // Exactly one factory context in the package: earlier ones removed, the given one (if any)
    // placed before the first item that is neither an instruction nor a system message.
    static ModelContextPackage project(const ModelContextPackage& package,
                                       const std::optional<WorkFactoryContext>& context);

    bool operator==(const WorkFactoryContext& other) const = default;
};

// Drops per-work memory held by other components.
class WorkRuntimeEphemeralState {
public:
    virtual ~WorkRuntimeEphemeralState() = default;
    virtual void discardWork(const QString& workId) = 0;
    virtual void discardAll() = 0;
};
