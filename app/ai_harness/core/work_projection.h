#pragma once

#include "ai_harness/core/memory_document_reference.h"
#include "ai_harness/core/provider_replay_item_type.h"
#include "ai_harness/core/provider_usage.h"
#include "ai_harness/core/work_aggregate.h"
#include "ai_harness/core/work_input.h"
#include "utils/enum_table.h"
#include "utils/json_value.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <chrono>
#include <exception>
#include <memory>
#include <optional>

// The answer's markdown: the markdown of a final-answer envelope {"completion", "markdown"}
// (also inside a fenced JSON block), else the text itself.
QString modelTurnResponseDisplayMarkdown(const QString& text);

enum class AssistantItemDisplayRole { progress, finalResponse };

// One model item of a turn, in the responses-style item format.
class WorkTurnItemProjection {
public:
    // FormatException "Turn item must declare its type" unless the JSON is an object with a text "type".
    WorkTurnItemProjection(QString id, qint64 replaySequence, const QString& itemJson, QDateTime completedAt,
                           QList<MemoryDocumentReference> memoryDocumentReferences = {},
                           std::optional<std::chrono::milliseconds> reasoningDuration = std::nullopt);
    // An item of known type listed without its payload.
    static WorkTurnItemProjection withoutPayload(QString id, qint64 replaySequence, QString type,
                                                 QDateTime completedAt);

    const QString& id() const { return _id; }
    qint64 replaySequence() const { return _replaySequence; }
    const QString& type() const { return _type; }
    const QDateTime& completedAt() const { return _completedAt; }
    const QList<MemoryDocumentReference>& memoryDocumentReferences() const {
        return _memoryDocumentReferences;
    }
    const std::optional<std::chrono::milliseconds>& reasoningDuration() const { return _reasoningDuration; }
    bool hasPayload() const { return _itemJson.has_value(); }

    // StateError "Turn item payload must be loaded from its owner" without payload.
    const QString& itemJson() const;
    // Decoded at every call; FormatException "Turn item must be a JSON object".
    JsonObject item() const;
    std::optional<ProviderReplayItemType> providerReplayType() const;
    std::optional<QString> reasoningText() const;
    std::optional<QString> assistantText() const;

private:
    WorkTurnItemProjection() = default;
    QString _id;
    qint64 _replaySequence = 0;
    std::optional<QString> _itemJson;
    QString _type;
    QDateTime _completedAt;
    QList<MemoryDocumentReference> _memoryDocumentReferences;
    std::optional<std::chrono::milliseconds> _reasoningDuration;
};

enum class WorkCapabilityCallStatus { calling, succeeded, failed, cancelled, outcomeUnknown };
const EnumTable<WorkCapabilityCallStatus>& workCapabilityCallStatuses();

struct WorkCapabilityCallProjection {
    QString callId;
    QString capabilityId;
    qint64 schemaRevision = 0;
    WorkCapabilityCallStatus status = WorkCapabilityCallStatus::calling;
    QDateTime startedAt;
    std::optional<QDateTime> completedAt = {};
    QString functionCallItemId;
    std::optional<QString> functionOutputItemId = {};
    qint64 replaySequence = 0;
    std::optional<QString> errorCode = {};
    std::optional<QString> operationId = {};

    bool operator==(const WorkCapabilityCallProjection& other) const = default;
};

struct WorkContextCompactionProjection {
    qint64 generation = 0;
    qint64 replaySequence = 0;
    QDateTime finishedAt;

    bool operator==(const WorkContextCompactionProjection& other) const = default;
};

struct WorkUsageProjection {
    qint64 responseCount = 0;
    std::optional<qint64> inputTokens = {};
    std::optional<qint64> outputTokens = {};

    // Token sums only when every record knows both counts.
    static WorkUsageProjection fromProviderResponses(const QList<ProviderResponseUsageProjection>& records);
};

// Live state of a running turn; held in memory by the runtime, never stored.
struct WorkTurnSessionTraceProjection {
    std::optional<QString> reasoningText = {};
    std::optional<QString> outputText = {};
    bool finalAnswerPhase = false;
    std::optional<QString> finalItemId = {};

    bool hasStreamedOutput() const { return outputText && !outputText->isEmpty(); }
};

class WorkTurnProjection {
public:
    struct Fields {
        QString id;
        QString userMessage;
        std::optional<WorkInputMessage> userInput = {};
        QList<AcceptedWorkInput> acceptedInputs = {};
        WorkTurnStatus status = WorkTurnStatus::running;
        QDateTime startedAt;
        std::optional<QDateTime> completedAt = {};
        QList<WorkTurnItemProjection> items = {};
        QList<WorkContextCompactionProjection> contextCompactions = {};
        QList<WorkCapabilityCallProjection> capabilityCalls = {};
        std::optional<QString> finalItemId = {};
        std::optional<QString> errorCode = {};
        std::optional<QString> errorMessage = {};
        std::optional<WorkUsageProjection> usage = {};
        QList<ProviderResponseUsageProjection> responseUsage = {};
        std::optional<ProviderTurnCheckpoint> providerCheckpoint = {};
        std::optional<WorkTurnSessionTraceProjection> sessionTrace = {};
    };

    explicit WorkTurnProjection(Fields fields) : _f(std::move(fields)) {}

    const Fields& fields() const { return _f; }
    const QString& id() const { return _f.id; }
    WorkTurnStatus status() const { return _f.status; }
    const QList<WorkTurnItemProjection>& items() const { return _f.items; }
    WorkTurnProjection withSessionTrace(std::optional<WorkTurnSessionTraceProjection> trace) const;

    // The item named by finalItemId, if any.
    std::optional<WorkTurnItemProjection> finalResponse() const;
    // The provider policy the turn's business responses agree on with its checkpoint, if any.
    std::optional<QString> sourcePolicyFingerprint() const;
    // A role for every assistant message; computed once per value.
    const QHash<QString, AssistantItemDisplayRole>& assistantDisplayRoles() const;

private:
    Fields _f;
    mutable std::shared_ptr<const QHash<QString, AssistantItemDisplayRole>> _roles;
};

enum class WorkTransportPhase { waitingForBudget, compactingContext, recoveringRequest, waitingForRecovery };
const EnumTable<WorkTransportPhase>& workTransportPhases();

// Raised when stored history cannot be projected consistently.
class WorkProjectionCorruption : public std::exception {
public:
    explicit WorkProjectionCorruption(QString workId);
    const QString& workId() const { return _workId; }
    // "WorkProjectionCorruption(" + work id + ")".
    QString toString() const;
    const char* what() const noexcept override { return _what.constData(); }

private:
    QString _workId;
    QByteArray _what;
};

// What the workspace shows of one work. Copies share one immutable state, so a caller can tell
// an unchanged projection by identity (isSameObject).
class WorkProjection {
public:
    struct Metadata {
        bool archived = false;
        QString id;
        std::optional<WorkModelSelection> modelSelection = {};
        QString objective;
        qint64 providerEpoch = 0;
        qint64 revision = 0;
        WorkStatus status = WorkStatus::idle;
        QString title;
        qint64 contextGeneration = 0;
        std::optional<QDateTime> transportNextAttemptAt = {};
        std::optional<WorkTransportPhase> transportPhase = {};
        std::optional<QString> transportReason = {};
        std::optional<QString> workErrorCode = {};
        std::optional<QString> workErrorMessage = {};
    };

    static WorkProjection fromTurns(Metadata metadata, QList<WorkTurnProjection> turns);

    const QString& id() const { return _s->m.id; }
    // The first turn's user message when there are turns, else the given objective.
    const QString& objective() const { return _s->objective; }
    const QString& title() const { return _s->m.title; }
    WorkStatus status() const { return _s->m.status; }
    // The last turn's error when it has one, else the work's; code and message decided apart.
    const std::optional<QString>& errorCode() const { return _s->errorCode; }
    const std::optional<QString>& errorMessage() const { return _s->errorMessage; }
    bool archived() const { return _s->m.archived; }
    qint64 revision() const { return _s->m.revision; }
    const std::optional<WorkModelSelection>& modelSelection() const { return _s->m.modelSelection; }
    qint64 providerEpoch() const { return _s->m.providerEpoch; }
    qint64 contextGeneration() const { return _s->m.contextGeneration; }
    const std::optional<WorkTransportPhase>& transportPhase() const { return _s->m.transportPhase; }
    const std::optional<QString>& transportReason() const { return _s->m.transportReason; }
    const std::optional<QDateTime>& transportNextAttemptAt() const { return _s->m.transportNextAttemptAt; }
    const QList<WorkTurnProjection>& turns() const { return _s->turns; }
    const std::optional<QString>& workErrorCode() const { return _s->m.workErrorCode; }
    const std::optional<QString>& workErrorMessage() const { return _s->m.workErrorMessage; }
    const Metadata& metadata() const { return _s->m; }
    bool isSameObject(const WorkProjection& other) const { return _s == other._s; }

    WorkProjection withRuntimeState(std::optional<QDateTime> nextAttemptAt,
                                    std::optional<WorkTransportPhase> phase,
                                    std::optional<QString> reason) const;
    // ArgumentError "Work metadata must keep the same identity" for another work.
    WorkProjection withWorkMetadata(const WorkAggregate& work) const;
    // The same object when there are no turns or no traces; else turns take the trace of their id.
    WorkProjection withTurnSessionTraces(const QHash<QString, WorkTurnSessionTraceProjection>& traces) const;

    // The latest business usage of the current model in the current context generation; cached.
    const std::optional<ProviderResponseUsageProjection>& providerContextObservation() const;

private:
    struct State {
        Metadata m;
        QList<WorkTurnProjection> turns;
        QString objective;
        std::optional<QString> errorCode;
        std::optional<QString> errorMessage;
        mutable std::shared_ptr<const std::optional<ProviderResponseUsageProjection>> contextObservation;
    };
    explicit WorkProjection(std::shared_ptr<const State> state) : _s(std::move(state)) {}
    std::shared_ptr<const State> _s;
};

// A runtime command's answer: accepted or rejected, always with the current projection.
struct WorkCommandResult {
    bool accepted = false;
    WorkProjection projection;
    std::optional<WorkTransitionRejection> rejection = {};

    static WorkCommandResult acceptedWith(WorkProjection projection) {
        return {true, std::move(projection), {}};
    }
    static WorkCommandResult rejectedWith(WorkProjection projection, WorkTransitionRejection rejection) {
        return {false, std::move(projection), std::move(rejection)};
    }
};
