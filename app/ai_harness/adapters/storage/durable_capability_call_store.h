#pragma once

#include "ai_harness/core/capability_call_claim.h"
#include "ai_harness/core/capability_execution_outcome.h"
#include "ai_harness/core/capability_tool_call.h"

#include <QCoroTask>
#include <QFuture>
#include <QPromise>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <variant>

class AppClock;
class ApplicationAiHarnessStorage;

// Runs every function call of the model at most once, across claimers in this process and
// across restarts: only the `acquired` claimer executes and settles the call; a concurrent
// claimer waits for its outcome; after a restart the stored outcome is returned, and a
// call left "calling" by an earlier run is settled as interrupted, never run again.
class DurableCapabilityCallStore {
public:
    using ProjectionChanged = std::function<QCoro::Task<>(QString workId)>;

    static std::unique_ptr<DurableCapabilityCallStore> ordered(ApplicationAiHarnessStorage& storage,
                                                               ProjectionChanged onProjectionChanged,
                                                               AppClock* clock = nullptr);

    QCoro::Task<CapabilityCallClaim> claim(CapabilityToolCall call);
    // The outcome as stored, or the one another path stored first.
    QCoro::Task<CapabilityExecutionOutcome> complete(CapabilityCallKey key,
                                                     CapabilityExecutionOutcome outcome);
    // Settles a call refused before execution, once.
    QCoro::Task<CapabilityExecutionOutcome> reject(CapabilityRejectedCall call);
    // Never fails.
    QCoro::Task<> interrupt(CapabilityCallKey key);

private:
    DurableCapabilityCallStore(ApplicationAiHarnessStorage& storage, ProjectionChanged onProjectionChanged,
                               AppClock& clock);

    struct KeyHash {
        size_t operator()(const CapabilityCallKey& key) const { return qHash(key); }
    };
    struct Pending {
        std::shared_ptr<QPromise<CapabilityExecutionOutcome>> promise;
        QFuture<CapabilityExecutionOutcome> future;
    };
    struct InterruptedMark {};
    using Entry = std::variant<CapabilityExecutionOutcome, Pending, InterruptedMark>;

    struct PersistedCall {
        QString capabilityId;
        qint64 schemaRevision = 0;
        QString arguments;
        bool calling = false;
        bool succeeded = false;
        std::optional<QString> output;
        std::optional<QString> errorCode;
    };

    // Same capability, input schema revision and canonical arguments as the stored call.
    static bool storedIdentityMatches(const PersistedCall& stored, const CapabilityToolCall& call);
    QCoro::Task<CapabilityCallClaim> claimUncontended(CapabilityCallKey key, CapabilityToolCall call);
    std::optional<CapabilityCallClaim> memoryClaim(const CapabilityCallKey& key) const;
    QCoro::Task<std::optional<PersistedCall>> persistedCall(CapabilityCallKey key);
    QCoro::Task<CapabilityCallClaim> persistedClaim(CapabilityCallKey key, PersistedCall stored,
                                                    CapabilityToolCall call);
    QCoro::Task<CapabilityExecutionOutcome> publishedOutcome(CapabilityCallKey key,
                                                             CapabilityExecutionOutcome outcome);
    QCoro::Task<> notifyProjectionChanged(QString workId);
    void settlePending(const CapabilityCallKey& key, const CapabilityExecutionOutcome& outcome);

    ApplicationAiHarnessStorage& _storage;
    ProjectionChanged _onProjectionChanged;
    AppClock& _clock;
    std::unordered_map<CapabilityCallKey, Entry, KeyHash> _outcomes;
    std::unordered_map<CapabilityCallKey, std::shared_ptr<QPromise<void>>, KeyHash> _claimGates;
    std::unordered_map<CapabilityCallKey, CapabilityToolCall, KeyHash> _calls;
    std::unordered_map<CapabilityCallKey, QString, KeyHash> _rejectedCalls;
};
