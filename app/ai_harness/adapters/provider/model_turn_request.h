#pragma once

#include "ai_harness/adapters/provider/provider_replay_item.h"
#include "ai_harness/adapters/provider/provider_timeout_retry_event.h"
#include "ai_harness/core/model_context_package.h"
#include "ai_harness/core/model_turn_purpose.h"
#include "ai_harness/core/provider_usage.h"
#include "ai_harness/core/request_recovery_record.h"
#include "ai_harness/core/turn_calendar_context.h"
#include "ai_harness/core/work_model_selection.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class DurableRequestRecoveryController;
class HarnessExecutionScope;
class ProviderExceptionLog;
class TurnCancellationToken;

// A stored provider item of a context: the item exactly as the provider returned it, and the
// replay fingerprint of the profile that produced it.
struct ModelContextProviderItem {
    QString providerItemJson;
    QString sourcePolicyFingerprint;

    // The decoded item. FormatException "Provider context item must be an object" when it is none.
    JsonObject providerItem() const;
};

// The state with which an unfinished provider request of an earlier run is resumed.
struct ModelTurnResumption {
    RequestRecoveryRecord record;
    QList<ProviderReplayItem> completedItems;
    std::optional<CompletedUsageRecord> usage;
};

// What a finished turn leaves: how it ended, a compaction summary, the usage of its responses and
// the continuation for the next turn.
struct ModelTurnResult {
    ModelTurnCompletion completion = ModelTurnCompletion::succeeded;
    std::optional<QString> compactionMarkdown;
    QList<CompletedUsageRecord> usage;  // one record per provider and response
    std::optional<ProviderTurnCheckpoint> providerCheckpoint;
    qint64 providerEpoch = 0;

    // The usage is deduplicated.
    static ModelTurnResult ready(qint64 providerEpoch, const QList<CompletedUsageRecord>& usage,
                                 ModelTurnCompletion completion = ModelTurnCompletion::succeeded,
                                 std::optional<QString> compactionMarkdown = std::nullopt,
                                 std::optional<ProviderTurnCheckpoint> providerCheckpoint = std::nullopt);
};

// The usage of one response as the runtime stores it.
struct CompletedProviderResponseUsageEvent {
    CompletedUsageRecord usage;
    qint64 sequence = 0;
    qint64 providerEpoch = 0;
    QString profileFingerprint;
};

struct ModelTurnRequest;
// Runs a nested model turn (a compaction summary) within the same turn execution.
using NestedModelTurn = std::function<QCoro::Task<ModelTurnResult>(ModelTurnRequest)>;

// One model turn as the runtime asks for it: ids, context, selection, and the hooks and live
// callbacks through which the adapter reports back.
struct ModelTurnRequest {
    std::optional<ModelTurnResumption> resumption;
    qint64 requestSequence = 1;
    std::function<QCoro::Task<>(QStringList itemIds)> onResponseMaterialized;
    // Given each provider request's boundary, the request's durable recovery, or none.
    std::function<QCoro::Task<std::shared_ptr<DurableRequestRecoveryController>>(ProviderRequestBoundary)>
        requestRecovery;
    std::shared_ptr<HarnessExecutionScope> executionScope;
    // The inputs accepted for the Work while the turn ran (none: no answer).
    std::function<QCoro::Task<std::optional<QList<ModelContextInputItem>>>(
        const ModelTurnRequest&, qint64 sequence, const std::optional<ModelTurnResult>&)>
        acceptedInputs;
    std::function<void(const ProviderTimeoutRetryEvent&)> onTimeoutRetry;
    // A replacement context (the runtime compacts here), or none.
    std::function<QCoro::Task<std::optional<ModelContextPackage>>(
        const ModelTurnRequest&, ModelContextPackage, NestedModelTurn, TurnCancellationToken&)>
        beforeRequest;
    ModelTurnPurpose purpose = ModelTurnPurpose::business;
    QString workId;
    QString turnId;
    QString inputText;
    qint64 workRevision = 0;
    qint64 contextRevision = 0;
    std::optional<WorkModelSelection> modelSelection;
    qint64 providerEpoch = 0;
    std::optional<qint64> observedContextTokens;
    std::optional<ProviderTurnCheckpoint> checkpoint;
    ModelContextPackage contextPackage;
    QList<ModelContextMessage> contextMessages;
    std::function<void(const QString&)> onTextDelta;
    std::function<void(const std::optional<QString>&)> onOutputPhase;
    std::function<void(const QString&)> onReasoningDelta;
    std::function<QCoro::Task<>(ProviderReplayItem)> onProviderItem;
    std::function<QCoro::Task<>(CompletedProviderResponseUsageEvent)> onUsage;
    std::function<QCoro::Task<>(ProviderExceptionLog)> onProviderException;
    TurnCalendarContext calendar;

    // A copy with the package as its context and its messages; the continuation (checkpoint and
    // observed context tokens) is dropped unless it is preserved.
    ModelTurnRequest withContext(ModelContextPackage package, bool preserveContinuation = false) const;
    // A compaction request carries no live callbacks.
    bool carriesLiveCallbacks() const { return onTextDelta || onReasoningDelta || onProviderItem; }
};
