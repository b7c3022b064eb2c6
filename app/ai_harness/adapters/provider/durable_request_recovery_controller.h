#pragma once

#include "ai_harness/adapters/provider/response_stream_reader.h"
#include "ai_harness/core/provider_usage.h"
#include "ai_harness/core/request_recovery_record.h"

#include <QCoroTask>
#include <QFuture>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class AppClock;
class HarnessExecutionScope;
class RequestRecoveryRepositoryPort;
class TurnCancellationToken;
struct ProviderRequestAdmission;
template <class T>
class QPromise;

// Durable recovery of one provider request: every attempt and failure is saved in the request's
// record (compare-and-set on its revision) before the request goes on, and a failure waits here
// until the next attempt may start. Nothing that may have reached the provider is sent again
// without the record saying so.
class DurableRequestRecoveryController : public RequestRecoveryController {
public:
    // What the controller does to the rest of the runtime while a request waits.
    struct Hooks {
        // Throws "context_changed" "请求上下文已变化。" when the runtime moved on.
        std::function<void()> currentContextCheck;
        // The Work's execution lease, given up while waiting and taken again afterwards.
        std::function<QCoro::Task<>()> suspendLease;
        std::function<QCoro::Task<>()> reacquireLease;
        // The request waits for admission (true) or no longer does (false).
        std::function<void(bool)> admissionWaiting;
        // A fresh relay attempt id.
        std::function<QString()> newRelayAttemptId;
    };

    static constexpr std::chrono::milliseconds shortDelay{1000};
    static constexpr std::chrono::milliseconds longDelay{600000};
    static constexpr qint64 shortFailures = 3;

    // `record` is the request's stored record; `scope` (may be null) gives the budget snapshot
    // and its clock is paused while the request waits.
    DurableRequestRecoveryController(RequestRecoveryRepositoryPort& store, RequestRecoveryRecord record,
                                     TurnCancellationToken& token, HarnessExecutionScope* scope,
                                     AppClock& clock, Hooks hooks);
    ~DurableRequestRecoveryController() override;

    const RequestRecoveryRecord& record() const { return _record; }
    TurnCancellationToken& token() const { return _token; }
    // The request id, "/attempt/" and the attempt number.
    QString attemptId() const;

    // A generation other than the record's: "context_changed" "请求 attempt 已失效。"; a cancelled
    // turn: "cancelled"; then the runtime's current-context check.
    void ensureCurrent(qint64 generation) override;
    void ensureCurrent();

    // Saves a new active attempt; returns its generation.
    QCoro::Task<qint64> attempt(std::optional<QString> responseId, bool statusQuery);
    QCoro::Task<> observedResponse(QString responseId, qint64 generation) override;
    QCoro::Task<> complete(QString responseId);
    // The record's relay attempt id, made and saved first when there is none.
    QCoro::Task<QString> ensureRelayAttempt();
    // A new relay attempt linked to `relayAttemptId`, when that is still the record's; else
    // "context_changed" "原转发 attempt 已变化。".
    QCoro::Task<QString> beginLinkedRelayAttempt(QString relayAttemptId);

    // Counts and saves the failure, then waits until the next attempt may start: 1 s after each
    // of the first three failures, 600 s after later ones, and without a timer (until resumed)
    // when acceptance is unknown, admission was refused or one deterministic failure repeated.
    QCoro::Task<> recover(ProviderRequestFailure failure);
    // Ends a wait without a timer (the condition the request waited for changed).
    void resumeWaiting();
    bool isWaiting() const;

    // Runs the governor's admission with the execution clock paused and the lease given up.
    QCoro::Task<ProviderRequestAdmission> waitForAdmission(
        std::function<QFuture<ProviderRequestAdmission>()> acquire);

private:
    QCoro::Task<> save(RequestRecoveryRecord next);
    QCoro::Task<> pauseRuntime();
    QCoro::Task<> resumeRuntime();
    std::optional<HarnessExecutionBudgetSnapshot> budget() const;

    RequestRecoveryRepositoryPort& _store;
    RequestRecoveryRecord _record;
    TurnCancellationToken& _token;
    HarnessExecutionScope* _scope;
    AppClock& _clock;
    Hooks _hooks;
    std::shared_ptr<QPromise<void>> _wake;
};
