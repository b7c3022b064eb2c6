#include "ai_harness/adapters/provider/durable_request_recovery_controller.h"

#include "ai_harness/adapters/provider/model_turn_failure.h"
#include "ai_harness/adapters/provider/provider_request_governor.h"
#include "ai_harness/adapters/storage/work_execution_repository_port.h"
#include "ai_harness/core/harness_execution_scope.h"
#include "ai_harness/core/turn_cancellation_token.h"
#include "utils/app_clock.h"

#include <QCoroFuture>
#include <QPromise>
#include <exception>

namespace {

ModelTurnFailure durableRecoveryContextChanged(const QString& message) {
    return ModelTurnFailure(QStringLiteral("context_changed"), message);
}

}  // namespace

DurableRequestRecoveryController::DurableRequestRecoveryController(RequestRecoveryRepositoryPort& store,
                                                                   RequestRecoveryRecord record,
                                                                   TurnCancellationToken& token,
                                                                   HarnessExecutionScope* scope,
                                                                   AppClock& clock, Hooks hooks)
    : _store(store)
    , _record(std::move(record))
    , _token(token)
    , _scope(scope)
    , _clock(clock)
    , _hooks(std::move(hooks)) {}

DurableRequestRecoveryController::~DurableRequestRecoveryController() {
    resumeWaiting();
}

QString DurableRequestRecoveryController::attemptId() const {
    return _record.requestId + QStringLiteral("/attempt/") + QString::number(_record.attempt);
}

void DurableRequestRecoveryController::ensureCurrent(qint64 generation) {
    if (generation != _record.generation)
        throw durableRecoveryContextChanged(QStringLiteral("请求 attempt 已失效。"));
    ensureCurrent();
}

void DurableRequestRecoveryController::ensureCurrent() {
    if (_token.isCancelled())
        throw ModelTurnFailure::cancelled();
    if (_hooks.currentContextCheck)
        _hooks.currentContextCheck();
}

std::optional<HarnessExecutionBudgetSnapshot> DurableRequestRecoveryController::budget() const {
    if (!_scope)
        return std::nullopt;
    return _scope->snapshot();
}

QCoro::Task<> DurableRequestRecoveryController::save(RequestRecoveryRecord next) {
    const qint64 expected = _record.revision;
    const bool saved = co_await _store.saveRequestRecovery(next, expected);
    // Another writer moved the record on: this request is no longer the one recorded.
    if (!saved)
        throw durableRecoveryContextChanged(QStringLiteral("请求上下文已变化。"));
    _record = std::move(next);
}

QCoro::Task<qint64> DurableRequestRecoveryController::attempt(std::optional<QString> responseId,
                                                              bool statusQuery) {
    ensureCurrent();
    RequestRecoveryRecord::Advance changes;
    changes.newAttempt = true;
    changes.executionBudget = budget();
    changes.failures = _record.failures;
    changes.deterministicFailures = _record.deterministicFailures;
    changes.deterministicCode = _record.deterministicCode;
    changes.responseId = std::move(responseId);
    changes.statusQuery = statusQuery;
    co_await save(_record.advance(RequestRecoveryPhase::active, changes));
    co_return qint64(_record.generation);
}

QCoro::Task<> DurableRequestRecoveryController::observedResponse(QString responseId, qint64 generation) {
    ensureCurrent(generation);
    RequestRecoveryRecord::Advance changes;
    changes.executionBudget = budget();
    changes.responseId = std::move(responseId);
    co_await save(_record.advance(RequestRecoveryPhase::active, changes));
}

QCoro::Task<> DurableRequestRecoveryController::complete(QString responseId) {
    ensureCurrent();
    RequestRecoveryRecord::Advance changes;
    changes.executionBudget = budget();
    changes.responseId = std::move(responseId);
    co_await save(_record.advance(RequestRecoveryPhase::completed, changes));
}

QCoro::Task<QString> DurableRequestRecoveryController::ensureRelayAttempt() {
    if (_record.relayAttemptId)
        co_return QString(*_record.relayAttemptId);
    ensureCurrent();
    RequestRecoveryRecord::Advance changes;
    changes.relayAttemptId = _hooks.newRelayAttemptId();
    changes.responseId = _record.responseId;
    changes.nextAttemptAt = _record.nextAttemptAt;
    changes.reason = _record.reason;
    co_await save(_record.advance(_record.phase, changes));
    co_return QString(*_record.relayAttemptId);
}

QCoro::Task<QString> DurableRequestRecoveryController::beginLinkedRelayAttempt(QString relayAttemptId) {
    ensureCurrent();
    if (_record.relayAttemptId != relayAttemptId)
        throw durableRecoveryContextChanged(QStringLiteral("原转发 attempt 已变化。"));
    RequestRecoveryRecord::Advance changes;
    changes.clearResponseId = true;
    changes.relayAttemptId = _hooks.newRelayAttemptId();
    changes.retryOfRelayAttemptId = relayAttemptId;
    co_await save(_record.advance(RequestRecoveryPhase::active, changes));
    co_return QString(*_record.relayAttemptId);
}

QCoro::Task<> DurableRequestRecoveryController::pauseRuntime() {
    if (_hooks.suspendLease)
        co_await _hooks.suspendLease();
    if (_scope)
        _scope->pauseForRecovery();
}

QCoro::Task<> DurableRequestRecoveryController::resumeRuntime() {
    if (_scope)
        _scope->resumeAfterRecovery();
    if (!_token.isCancelled() && _hooks.reacquireLease)
        co_await _hooks.reacquireLease();
}

QCoro::Task<> DurableRequestRecoveryController::recover(ProviderRequestFailure failure) {
    ensureCurrent();
    const qint64 failures = _record.failures + 1;
    qint64 deterministicFailures = _record.deterministicFailures;
    std::optional<QString> deterministicCode = _record.deterministicCode;
    if (failure.deterministic) {
        deterministicFailures = deterministicCode == failure.code ? deterministicFailures + 1 : 1;
        deterministicCode = failure.code;
    }
    const bool untimed = failure.evidence == ProviderRecoveryEvidence::acceptanceUnknown ||
                         failure.evidence == ProviderRecoveryEvidence::admissionRejected ||
                         (failure.deterministic && deterministicFailures > 1);
    const bool longWait = !untimed && failures > shortFailures;
    const std::chrono::milliseconds delay = longWait ? longDelay : shortDelay;

    co_await pauseRuntime();
    std::exception_ptr failed;
    try {
        RequestRecoveryRecord::Advance changes;
        changes.reason = failure.code;
        changes.evidence = failure.evidence;
        changes.failurePhase = failure.failurePhase;
        changes.responseId = failure.responseId;
        changes.failures = failures;
        changes.deterministicFailures = deterministicFailures;
        changes.deterministicCode = deterministicCode;
        changes.executionBudget = budget();
        if (!untimed)
            changes.nextAttemptAt = _clock.now().toUTC().addMSecs(delay.count());
        co_await save(_record.advance(
            untimed || longWait ? RequestRecoveryPhase::waiting : RequestRecoveryPhase::recovering, changes));

        // The wait ends at the next attempt time, when resumed, or when the turn is cancelled.
        auto wake = std::make_shared<QPromise<void>>();
        wake->start();
        _wake = wake;
        auto finished = std::make_shared<bool>(false);
        const auto finish = [wake, finished] {
            if (*finished)
                return;
            *finished = true;
            wake->finish();
        };
        std::unique_ptr<AppTimer> timer;
        if (!untimed)
            timer = _clock.singleShot(delay, finish);
        const TurnCancellationToken::Subscription onCancel = _token.onCancelled(finish);
        const QFuture<void> woken = wake->future();
        co_await woken;
        if (timer)
            timer->cancel();
        if (_wake == wake)
            _wake.reset();
    } catch (...) {
        failed = std::current_exception();
    }
    co_await resumeRuntime();
    if (failed)
        std::rethrow_exception(failed);
    ensureCurrent();
}

void DurableRequestRecoveryController::resumeWaiting() {
    if (const auto wake = std::exchange(_wake, nullptr); wake && !wake->future().isFinished())
        wake->finish();
}

bool DurableRequestRecoveryController::isWaiting() const {
    return _wake != nullptr;
}

QCoro::Task<ProviderRequestAdmission> DurableRequestRecoveryController::waitForAdmission(
    std::function<QFuture<ProviderRequestAdmission>()> acquire) {
    ensureCurrent();
    if (_hooks.admissionWaiting)
        _hooks.admissionWaiting(true);
    co_await pauseRuntime();
    std::optional<ProviderRequestAdmission> admission;
    std::exception_ptr failed;
    try {
        const QFuture<ProviderRequestAdmission> pending = acquire();
        admission = co_await pending;
    } catch (...) {
        failed = std::current_exception();
    }
    co_await resumeRuntime();
    if (_hooks.admissionWaiting && !_token.isCancelled())
        _hooks.admissionWaiting(false);
    ensureCurrent();
    if (failed)
        std::rethrow_exception(failed);
    co_return ProviderRequestAdmission(*admission);
}
