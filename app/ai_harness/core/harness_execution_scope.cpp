#include "ai_harness/core/harness_execution_scope.h"

#include "ai_harness/core/harness_execution_clock.h"
#include "utils/errors.h"

#include <QPromise>

namespace {

[[noreturn]] void harnessExecutionScopeInvalid() {
    throw FormatException(QStringLiteral("Invalid execution budget snapshot"));
}

std::optional<qint64> harnessExecutionScopeInteger(const JsonObject& object, QStringView key, bool required) {
    const JsonValue& value = object.value(key);
    if (value.isNull() && !required)
        return std::nullopt;
    const JsonNumber* number = value.asNumber();
    if (!number || !number->isInteger())
        harnessExecutionScopeInvalid();
    return number->toInt();
}

JsonValue harnessExecutionScopeOptional(const std::optional<qint64>& value) {
    return value ? JsonValue(*value) : JsonValue();
}

}  // namespace

JsonObject HarnessExecutionBudgetSnapshot::toJson() const {
    using std::chrono::duration_cast;
    using std::chrono::milliseconds;
    JsonObject json;
    json.appendUnique(QStringLiteral("total_milliseconds"),
                      policy.totalTime
                          ? JsonValue(qint64(duration_cast<milliseconds>(*policy.totalTime).count()))
                          : JsonValue());
    json.appendUnique(QStringLiteral("max_responses"), harnessExecutionScopeOptional(policy.maxResponses));
    json.appendUnique(QStringLiteral("max_calls"), harnessExecutionScopeOptional(policy.maxCalls));
    json.appendUnique(QStringLiteral("elapsed_milliseconds"),
                      qint64(duration_cast<milliseconds>(elapsed).count()));
    json.appendUnique(QStringLiteral("responses"), responses);
    json.appendUnique(QStringLiteral("calls"), calls);
    return json;
}

HarnessExecutionBudgetSnapshot HarnessExecutionBudgetSnapshot::fromJson(const JsonValue& json) {
    const JsonObject* object = json.asObject();
    if (!object)
        harnessExecutionScopeInvalid();
    const auto total = harnessExecutionScopeInteger(*object, u"total_milliseconds", false);
    const auto maxResponses = harnessExecutionScopeInteger(*object, u"max_responses", false);
    const auto maxCalls = harnessExecutionScopeInteger(*object, u"max_calls", false);
    const qint64 elapsed = *harnessExecutionScopeInteger(*object, u"elapsed_milliseconds", true);
    const qint64 responses = *harnessExecutionScopeInteger(*object, u"responses", true);
    const qint64 calls = *harnessExecutionScopeInteger(*object, u"calls", true);
    if ((total && *total < 0) || (maxResponses && *maxResponses < 1) || (maxCalls && *maxCalls < 1) ||
        elapsed < 0 || responses < 0 || calls < 0) {
        harnessExecutionScopeInvalid();
    }
    HarnessExecutionBudgetSnapshot snapshot;
    if (total)
        snapshot.policy.totalTime = std::chrono::milliseconds(*total);
    snapshot.policy.maxResponses = maxResponses;
    snapshot.policy.maxCalls = maxCalls;
    snapshot.elapsed = std::chrono::milliseconds(elapsed);
    snapshot.responses = responses;
    snapshot.calls = calls;
    return snapshot;
}

HarnessExecutionScope::HarnessExecutionScope(SystemHarnessExecutionClock& clock)
    : _clockSource(clock), _done(std::make_shared<QPromise<void>>()) {
    _done->start();
}

HarnessExecutionScope::HarnessExecutionScope()
    : HarnessExecutionScope(SystemHarnessExecutionClock::instance()) {}

HarnessExecutionScope::~HarnessExecutionScope() = default;

std::unique_ptr<HarnessExecutionScope> HarnessExecutionScope::fromSnapshot(
    const HarnessExecutionBudgetSnapshot& snapshot, SystemHarnessExecutionClock& clock) {
    auto scope = std::make_unique<HarnessExecutionScope>(clock);
    scope->_policy = snapshot.policy;
    scope->_responses = snapshot.responses;
    scope->_calls = snapshot.calls;
    scope->_clock = &clock;
    scope->_startedAt = clock.monotonicTime() - snapshot.elapsed;
    return scope;
}

void HarnessExecutionScope::bind(const QFuture<void>& future) {
    if (_policy)
        return;
    _policy = HarnessExecutionPolicy{};
    auto done = _done;
    QFuture<void>(future).then(QtFuture::Launch::Sync, [done] {
        if (!done->future().isFinished())
            done->finish();
    });
}

void HarnessExecutionScope::bindClock() {
    if (_policy)
        return;
    _policy = HarnessExecutionPolicy{};
    _clock = &_clockSource;
    _startedAt = _clock->monotonicTime();
}

QFuture<void> HarnessExecutionScope::done() const {
    return _done->future();
}

std::chrono::microseconds HarnessExecutionScope::consumedTime() const {
    if (!_clock || !_startedAt)
        return std::chrono::microseconds(0);
    const auto end = _pausedAt ? *_pausedAt : _clock->monotonicTime();
    return end - *_startedAt - _excludedTime;
}

bool HarnessExecutionScope::consumeCalls(qint64 count) {
    _calls += count;
    return !(_policy && _policy->maxCalls && _calls > *_policy->maxCalls);
}

bool HarnessExecutionScope::consumeResponse() {
    _responses += 1;
    return !(_policy && _policy->maxResponses && _responses > *_policy->maxResponses);
}

std::optional<QString> HarnessExecutionScope::limitReason(bool beforeResponse) const {
    if (!_policy)
        return std::nullopt;
    if (_policy->totalTime && consumedTime() >= *_policy->totalTime)
        return QStringLiteral("execution_time_budget");
    if (_policy->maxResponses &&
        (beforeResponse ? _responses >= *_policy->maxResponses : _responses > *_policy->maxResponses)) {
        return QStringLiteral("execution_response_budget");
    }
    if (_policy->maxCalls && _calls > *_policy->maxCalls)
        return QStringLiteral("execution_call_budget");
    return std::nullopt;
}

void HarnessExecutionScope::pauseForRecovery() {
    if (_clock && !_pausedAt)
        _pausedAt = _clock->monotonicTime();
}

void HarnessExecutionScope::resumeAfterRecovery() {
    if (!_pausedAt)
        return;
    _excludedTime += _clock->monotonicTime() - *_pausedAt;
    _pausedAt.reset();
}

HarnessExecutionBudgetSnapshot HarnessExecutionScope::snapshot() const {
    return HarnessExecutionBudgetSnapshot{_policy.value_or(HarnessExecutionPolicy{}), consumedTime(),
                                          _responses, _calls};
}
