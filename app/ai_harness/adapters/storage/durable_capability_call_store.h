#pragma once

#include "ai_harness/core/capability_call_claim.h"
#include "ai_harness/core/capability_execution_outcome.h"
#include "ai_harness/core/capability_tool_call.h"

#include <QCoroTask>
#include <QFuture>
#include <QPromise>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <variant>

class AppClock;
class ApplicationAiHarnessStorage;
struct ProviderRequestFailure;

// The recovery controller of the provider request that produced a call, as the call store uses it
// around its storage steps: a failed step is reported like a failed request and tried again after
// the controller's wait.
class CapabilityStorageRecovery {
public:
    virtual ~CapabilityStorageRecovery() = default;
    // Throws the request's failure once it is cancelled or no longer current.
    virtual void ensureCurrent() = 0;
    // The request is settled with this response after all.
    virtual QCoro::Task<> complete(QString responseId) = 0;
    // Records the failure and waits until the next attempt may start, or throws.
    virtual QCoro::Task<> recover(ProviderRequestFailure failure) = 0;
    // Whether a failure ends the request itself (the model turn's failure): it is never retried.
    virtual bool endsRequest(const std::exception_ptr& failure) const = 0;
};

// Runs every function call of the model at most once, across claimers in this process and
// across restarts: only the `acquired` claimer executes and settles the call; a concurrent
// claimer waits for its outcome; after a restart the stored outcome is returned, and a
// call left "calling" by an earlier run is settled as interrupted, never run again.
class DurableCapabilityCallStore {
public:
    using ProjectionChanged = std::function<QCoro::Task<>(QString workId)>;
    // The recovery of the request that produced a call, or null to let storage failures through.
    using RecoveryOf = std::function<std::shared_ptr<CapabilityStorageRecovery>(const CapabilityToolCall&)>;

    static std::unique_ptr<DurableCapabilityCallStore> ordered(ApplicationAiHarnessStorage& storage,
                                                               ProjectionChanged onProjectionChanged,
                                                               AppClock* clock = nullptr,
                                                               RecoveryOf recoveryOf = {});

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
                               AppClock& clock, RecoveryOf recoveryOf);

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
    // Runs a storage step of the call under its request's recovery: "call_claim_read",
    // "call_claim_registration" or "call_output_settlement".
    template <class T>
    QCoro::Task<T> underRecovery(CapabilityToolCall call, QString stage,
                                 std::function<QCoro::Task<T>()> step);
    void settlePending(const CapabilityCallKey& key, const CapabilityExecutionOutcome& outcome);

    ApplicationAiHarnessStorage& _storage;
    ProjectionChanged _onProjectionChanged;
    AppClock& _clock;
    RecoveryOf _recoveryOf;
    std::unordered_map<CapabilityCallKey, Entry, KeyHash> _outcomes;
    std::unordered_map<CapabilityCallKey, std::shared_ptr<QPromise<void>>, KeyHash> _claimGates;
    std::unordered_map<CapabilityCallKey, CapabilityToolCall, KeyHash> _calls;
    std::unordered_map<CapabilityCallKey, QString, KeyHash> _rejectedCalls;
};
