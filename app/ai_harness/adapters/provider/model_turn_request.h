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

class HarnessExecutionScope;
class ProviderExceptionLog;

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

// One model turn as the runtime asks for it: ids, context, selection, and the hooks and live
// callbacks through which the adapter reports back.
struct ModelTurnRequest {
    std::optional<ModelTurnResumption> resumption;
    qint64 requestSequence = 1;
    std::function<QCoro::Task<>(QStringList itemIds)> onResponseMaterialized;
    std::shared_ptr<HarnessExecutionScope> executionScope;
    std::function<void(const ProviderTimeoutRetryEvent&)> onTimeoutRetry;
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
    std::function<QCoro::Task<>(ProviderExceptionLog)> onProviderException;
    TurnCalendarContext calendar;

    // A copy with the package as its context and its messages; the continuation (checkpoint and
    // observed context tokens) is dropped unless it is preserved.
    ModelTurnRequest withContext(ModelContextPackage package, bool preserveContinuation = false) const;
    // A compaction request carries no live callbacks.
    bool carriesLiveCallbacks() const { return onTextDelta || onReasoningDelta || onProviderItem; }
};
