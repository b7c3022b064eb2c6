#include "ai_harness/adapters/provider/model_turn_failure.h"
#include "ai_harness/adapters/provider/provider_execution_budget.h"
#include "ai_harness/adapters/provider/provider_timeout_retries.h"
#include "ai_harness/adapters/provider/provider_turn_frame.h"
#include "ai_harness/core/harness_execution_clock.h"
#include "ai_harness/core/turn_cancellation_token.h"
#include "dao/http_exception.h"
#include "fake_clock.h"
#include "test_wait.h"
#include "utils/detached_task.h"

#include <gtest/gtest.h>
#include <QCoroFuture>
#include <QPromise>
#include <QTimeZone>

namespace {

using namespace std::chrono_literals;

// Virtual time: advances to the next timer until the task is done.
template <class T>
std::shared_ptr<test_wait_detail::AwaitState<T>> startOnClock(QCoro::Task<T> task) {
    auto state = std::make_shared<test_wait_detail::AwaitState<T>>();
    startDetached(test_wait_detail::awaitRunner<T>(std::move(task), state));
    return state;
}

void driveClock(FakeClock& clock, const std::function<bool()>& done, qint64 limitMs = 4'000'000) {
    processEventsFor(1ms);
    while (!done() && clock.elapsedMs() < limitMs) {
        const qint64 step = clock.nextDueIn();
        if (step < 0)
            break;
        clock.advance(std::chrono::milliseconds(std::max<qint64>(step, 0)));
        processEventsFor(1ms);
    }
}

// ---- provider budget -------------------------------------------------------------------------

TEST(ProviderExecutionBudgetTest, ExpiresAfterItsTotalOfRunningTimeOnly) {
    FakeClock clock;
    SystemHarnessExecutionClock executionClock(clock);
    ProviderExecutionBudget budget(executionClock, 10s);
    clock.advance(4s);
    budget.pause();
    clock.advance(100s);  // paused time does not count
    processEventsFor(1ms);
    EXPECT_FALSE(budget.isExpired());
    EXPECT_EQ(budget.usedTime(), 4s);
    budget.resume();
    clock.advance(5999ms);
    EXPECT_FALSE(budget.isExpired());
    clock.advance(1ms);
    EXPECT_TRUE(budget.isExpired());
    EXPECT_TRUE(budget.expired().isFinished());
}

TEST(ProviderExecutionBudgetTest, EveryWatcherOfTheExpiryIsWoken) {
    FakeClock clock;
    SystemHarnessExecutionClock executionClock(clock);
    ProviderExecutionBudget budget(executionClock, 1s);
    // The turn's scope and its race both watch the expiry; neither may displace the other.
    int woken = 0;
    budget.expired().then(QtFuture::Launch::Sync, [&woken] { ++woken; });
    budget.expired().then(QtFuture::Launch::Sync, [&woken] { ++woken; });
    clock.advance(1s);
    EXPECT_EQ(woken, 2);
    EXPECT_TRUE(budget.expired().isFinished()) << "a late watcher sees the expiry at once";
}

TEST(ProviderExecutionBudgetTest, CancelledOrTotallessBudgetNeverExpires) {
    FakeClock clock;
    SystemHarnessExecutionClock executionClock(clock);
    ProviderExecutionBudget cancelled(executionClock, 1s);
    cancelled.cancel();
    cancelled.resume();  // final: no effect
    clock.advance(5s);
    EXPECT_FALSE(cancelled.isExpired());
    EXPECT_FALSE(cancelled.isRunning());

    ProviderExecutionBudget open(executionClock);
    clock.advance(3s);
    open.pause();
    clock.advance(10s);
    open.resume();
    clock.advance(2s);
    EXPECT_FALSE(open.isExpired());
    EXPECT_EQ(open.usedTime(), 5s);
    EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST(ProviderExecutionBudgetTest, NothingLeftOnResumeExpiresAtOnce) {
    FakeClock clock;
    SystemHarnessExecutionClock executionClock(clock);
    ProviderExecutionBudget budget(executionClock, 2s);
    budget.pause();  // the pending expiry is dropped
    clock.advance(5s);
    EXPECT_FALSE(budget.isExpired());
    budget.resume();
    clock.advance(1999ms);
    EXPECT_FALSE(budget.isExpired());
    budget.pause();
    budget.resume();
    clock.advance(1ms);
    EXPECT_TRUE(budget.isExpired());
}

// ---- timeout retries -------------------------------------------------------------------------

// A turn whose attempts fail with the given failures one after the other, then succeed.
class ProviderTimeoutRetriesTest : public testing::Test {
protected:
    FakeClock clock{QDateTime(QDate(2026, 3, 1), QTime(8, 0), QTimeZone::utc())};
    SystemHarnessExecutionClock executionClock{clock};
    ProviderExecutionBudget budget{executionClock};
    TurnCancellationToken token;
    qint64 counter = 5;
    int renewed = 0;
    QList<ProviderTimeoutRetryEvent> events;
    QList<std::pair<int, qint64>> attempts;  // (retries, virtual ms)
    QList<std::exception_ptr> failures;

    ProviderTimeoutRetries::Context context() {
        ProviderTimeoutRetries::Context result;
        result.clock = &clock;
        result.token = &token;
        result.budget = &budget;
        result.eventCounter = &counter;
        result.renewCancelToken = [this] { ++renewed; };
        result.onTimeoutRetry = [this](const ProviderTimeoutRetryEvent& event) { events.append(event); };
        return result;
    }
    ProviderTimeoutRetries::Operation operation() {
        return [this](int retries) -> QCoro::Task<ReceivedProviderResponse> {
            attempts.append({retries, clock.elapsedMs()});
            if (attempts.size() <= failures.size())
                std::rethrow_exception(failures.at(attempts.size() - 1));
            ReceivedProviderResponse response;
            response.providerResponseId = QStringLiteral("resp_ok");
            co_return response;
        };
    }
    void timeouts(int count) {
        for (int i = 0; i < count; ++i)
            failures.append(std::make_exception_ptr(ProviderTimeout(
                QStringLiteral("Provider 等待响应头超时。"), QStringLiteral("response_headers"))));
    }
    std::shared_ptr<test_wait_detail::AwaitState<ReceivedProviderResponse>> run(bool enabled = true) {
        auto state = startOnClock(ProviderTimeoutRetries::run(enabled, context(), operation()));
        driveClock(clock, [state] { return state->done; });
        return state;
    }
    QList<ProviderTimeoutRetryState> states() const {
        QList<ProviderTimeoutRetryState> result;
        for (const auto& event : events)
            result.append(event.state);
        return result;
    }
};

TEST_F(ProviderTimeoutRetriesTest, FourTimeoutsThenSuccess) {
    timeouts(4);
    auto state = run();
    ASSERT_TRUE(state->done);
    ASSERT_FALSE(state->error);
    EXPECT_EQ(state->value->providerResponseId, "resp_ok");
    using S = ProviderTimeoutRetryState;
    EXPECT_EQ(states(),
              (QList<S>{S::retrying, S::retrying, S::retrying, S::waiting, S::retrying, S::recovered}));
    EXPECT_EQ(attempts,
              (QList<std::pair<int, qint64>>{{0, 0}, {1, 1000}, {2, 2000}, {3, 3000}, {4, 603000}}));
    EXPECT_EQ(renewed, 5);

    const ProviderTimeoutRetryEvent& waiting = events.at(3);
    EXPECT_EQ(waiting.id, "provider-timeout-retry:8");
    EXPECT_EQ(waiting.round, 1);
    EXPECT_EQ(waiting.attempt, 1);
    EXPECT_EQ(waiting.totalRetries, 3);
    EXPECT_EQ(waiting.phase, "response_headers");
    EXPECT_EQ(waiting.recordedAt, QDateTime(QDate(2026, 3, 1), QTime(8, 0, 3), QTimeZone::utc()));
    ASSERT_TRUE(waiting.retryAt);
    EXPECT_EQ(*waiting.retryAt, QDateTime(QDate(2026, 3, 1), QTime(8, 10, 3), QTimeZone::utc()));

    // (round, attempt, total) of each event.
    QList<std::tuple<qint64, qint64, qint64>> numbers;
    for (const auto& event : events)
        numbers.append({event.round, event.attempt, event.totalRetries});
    EXPECT_EQ(numbers, (QList<std::tuple<qint64, qint64, qint64>>{
                           {0, 1, 1}, {0, 2, 2}, {0, 3, 3}, {1, 1, 3}, {1, 1, 4}, {1, 1, 4}}));
    EXPECT_EQ(events.last().id, "provider-timeout-retry:10");
    EXPECT_EQ(counter, 11);
    // Retry waits are not provider time.
    EXPECT_EQ(budget.usedTime(), 0s);
}

TEST_F(ProviderTimeoutRetriesTest, ThirteenTimeoutsExhaustTheSchedule) {
    timeouts(13);
    auto state = run();
    ASSERT_TRUE(state->done);
    try {
        std::rethrow_exception(state->error);
    } catch (const ModelTurnFailure& failure) {
        EXPECT_EQ(failure.code(), "provider_timeout_retries_exhausted");
        EXPECT_EQ(failure.message(),
                  "多次重试失败：短重试 3 次及 3 轮长等待重试均未成功，请检查模型服务后再试。");
    }
    ASSERT_EQ(attempts.size(), 13);
    // Each attempt's start: short waits of 1 s, long waits of 600 s before retries 4, 7 and 10.
    const QList<qint64> starts{0, 1, 2, 3, 603, 604, 605, 1205, 1206, 1207, 1807, 1808, 1809};
    for (int i = 0; i < attempts.size(); ++i) {
        EXPECT_EQ(attempts.at(i).first, i);
        EXPECT_EQ(attempts.at(i).second, starts.at(i) * 1000) << "attempt " << i;
    }
    EXPECT_EQ(states().count(ProviderTimeoutRetryState::waiting), 3);
    EXPECT_EQ(states().count(ProviderTimeoutRetryState::retrying), 12);
    EXPECT_EQ(events.last().state, ProviderTimeoutRetryState::exhausted);
    EXPECT_EQ(events.last().round, 3);
    EXPECT_EQ(events.last().attempt, 3);
    EXPECT_EQ(events.last().totalRetries, 12);
}

TEST_F(ProviderTimeoutRetriesTest, RelayTransportPassesTheFirstTimeoutOn) {
    timeouts(1);
    auto state = run(false);
    ASSERT_TRUE(state->done);
    EXPECT_THROW(std::rethrow_exception(state->error), ProviderTimeout);
    EXPECT_EQ(attempts.size(), 1);
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(ProviderTimeoutRetriesTest, NetworkFailureAfterATimeoutEndsTheTurn) {
    timeouts(1);
    failures.append(std::make_exception_ptr(RetryableBeforeSemantic(
        QStringLiteral("provider_network_error"), QStringLiteral("Provider 网络传输未能完成。"))));
    auto state = run();
    ASSERT_TRUE(state->done);
    try {
        std::rethrow_exception(state->error);
    } catch (const RetryableBeforeSemantic&) {
        ADD_FAILURE() << "a signal after a retry must end the turn";
    } catch (const ModelTurnFailure& failure) {
        EXPECT_EQ(failure.code(), "provider_network_error");
        EXPECT_EQ(failure.message(), "Provider 网络传输未能完成。");
    }
    EXPECT_EQ(attempts.size(), 2);
}

TEST_F(ProviderTimeoutRetriesTest, FirstSignalAndOtherFailuresPassUnchanged) {
    failures.append(
        std::make_exception_ptr(RetryableBeforeSemantic(QStringLiteral("provider_server_error"), "x")));
    auto signal = run();
    EXPECT_THROW(std::rethrow_exception(signal->error), RetryableBeforeSemantic);

    attempts.clear();
    failures = {std::make_exception_ptr(ModelTurnFailure(QStringLiteral("provider_quota_exceeded"), "q"))};
    auto quota = run();
    try {
        std::rethrow_exception(quota->error);
    } catch (const ModelTurnFailure& failure) {
        EXPECT_EQ(failure.code(), "provider_quota_exceeded");
    }
    EXPECT_EQ(attempts.size(), 1);
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(ProviderTimeoutRetriesTest, OtherTimeoutsRetryInPhaseUpstream) {
    failures.append(
        std::make_exception_ptr(ModelTurnFailure(QStringLiteral("provider_request_timeout"), "t")));
    auto state = run();
    ASSERT_FALSE(state->error);
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events.at(0).phase, "upstream");
    EXPECT_EQ(events.at(1).state, ProviderTimeoutRetryState::recovered);
}

TEST_F(ProviderTimeoutRetriesTest, CancellingDuringAWaitEndsAtOnce) {
    timeouts(4);
    auto state = startOnClock(ProviderTimeoutRetries::run(true, context(), operation()));
    processEventsFor(2ms);
    ASSERT_FALSE(state->done);
    token.cancel();
    processEventsFor(5ms);
    ASSERT_TRUE(state->done);
    try {
        std::rethrow_exception(state->error);
    } catch (const ModelTurnFailure& failure) {
        EXPECT_EQ(failure.code(), "cancelled");
    }
    EXPECT_EQ(attempts.size(), 1);
    EXPECT_EQ(clock.elapsedMs(), 0);
    EXPECT_EQ(clock.pendingTimers(), 0);
}

// Two requests of one turn waiting at once (a tool batch's parallel steps): the turn's
// cancellation ends both waits, not only the one that started waiting last.
TEST_F(ProviderTimeoutRetriesTest, CancellingEndsEveryWaitOfTheTurn) {
    timeouts(4);
    auto first = startOnClock(ProviderTimeoutRetries::run(true, context(), operation()));
    auto second = startOnClock(ProviderTimeoutRetries::run(true, context(), operation()));
    processEventsFor(2ms);
    ASSERT_EQ(attempts.size(), 2);
    ASSERT_FALSE(first->done || second->done);
    token.cancel();
    ASSERT_TRUE(waitUntil([&] { return first->done && second->done; }));
    for (const auto& state : {first, second}) {
        ASSERT_TRUE(state->error);
        try {
            std::rethrow_exception(state->error);
        } catch (const ModelTurnFailure& failure) {
            EXPECT_EQ(failure.code(), "cancelled");
        }
    }
    EXPECT_EQ(clock.elapsedMs(), 0);
    EXPECT_EQ(clock.pendingTimers(), 0);
}

// ---- turn frame ------------------------------------------------------------------------------

struct ProviderTurnFrameBody {
    std::shared_ptr<QPromise<QString>> release = std::make_shared<QPromise<QString>>();
    ProviderTurnFrameBody() { release->start(); }
    QCoro::Task<QString> run() {
        const QFuture<QString> future = release->future();
        co_return co_await future;
    }
};

TEST(ProviderTurnFrameTest, LimitsRaceTheBodyAndTheFirstOutcomeWins) {
    struct Case {
        const char* name;
        bool scopeFirst;
        const char* reason;
        const char* message;
    };
    const Case cases[] = {
        {"scope", true, "root execution deadline", "所属根任务已超过总时限。"},
        {"budget", false, "provider total turn timeout", "Provider 回合超过总时限。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProviderTurnFrameBody body;
        QPromise<void> scopeEnd;
        QPromise<void> budgetExpiry;
        scopeEnd.start();
        budgetExpiry.start();
        QStringList stops;
        ProviderTurnFrame::Limits limits{scopeEnd.future(), budgetExpiry.future(),
                                         [&stops](const QString& reason) { stops.append(reason); }};
        auto state = startOnClock(ProviderTurnFrame::race(body.run(), limits));
        processEventsFor(2ms);
        ASSERT_FALSE(state->done);
        (c.scopeFirst ? scopeEnd : budgetExpiry).finish();
        (c.scopeFirst ? budgetExpiry : scopeEnd).finish();  // later outcomes are ignored
        processEventsFor(5ms);
        ASSERT_TRUE(state->done);
        try {
            std::rethrow_exception(state->error);
        } catch (const ModelTurnFailure& failure) {
            EXPECT_EQ(failure.code(), "provider_timeout");
            EXPECT_EQ(failure.message(), c.message);
        }
        EXPECT_EQ(stops, QStringList{c.reason});
        body.release->addResult(QStringLiteral("late"));  // the body's late value is dropped
        body.release->finish();
        processEventsFor(5ms);
        EXPECT_EQ(stops.size(), 1);
    }
}

TEST(ProviderTurnFrameTest, BodyOutcomeWinsAndStopsNothing) {
    ProviderTurnFrameBody body;
    QPromise<void> scopeEnd;
    scopeEnd.start();
    QStringList stops;
    auto state = startOnClock(ProviderTurnFrame::race(
        body.run(),
        {scopeEnd.future(), std::nullopt, [&stops](const QString& reason) { stops.append(reason); }}));
    body.release->addResult(QStringLiteral("answer"));
    body.release->finish();
    processEventsFor(5ms);
    ASSERT_TRUE(state->done);
    EXPECT_EQ(*state->value, "answer");
    scopeEnd.finish();
    processEventsFor(2ms);
    EXPECT_TRUE(stops.isEmpty());

    // Without limits (a turn under request recovery) only the body decides, failures included.
    auto failing = []() -> QCoro::Task<QString> {
        throw ModelTurnFailure(QStringLiteral("provider_auth_required"),
                               QStringLiteral("Provider 凭据已失效。"));
        co_return QString();
    };
    auto failed = startOnClock(ProviderTurnFrame::race(failing(), {}));
    processEventsFor(5ms);
    ASSERT_TRUE(failed->done);
    EXPECT_THROW(std::rethrow_exception(failed->error), ModelTurnFailure);
}

TEST(ProviderTurnFrameTest, ClientFailuresMapByKindAndCause) {
    struct Case {
        HttpErrorKind kind;
        HttpTransportCause cause;
        bool turnCancelled;
        const char* code;  // "signal:" for the retryable signal
    };
    const Case cases[] = {
        {HttpErrorKind::connectionTimeout, HttpTransportCause::none, false, "signal:provider_network_error"},
        {HttpErrorKind::sendTimeout, HttpTransportCause::none, false, "signal:provider_network_error"},
        {HttpErrorKind::receiveTimeout, HttpTransportCause::none, false, "signal:provider_network_error"},
        {HttpErrorKind::badCertificate, HttpTransportCause::tls, false, "signal:provider_network_error"},
        {HttpErrorKind::connectionError, HttpTransportCause::socket, false, "signal:provider_network_error"},
        {HttpErrorKind::unknown, HttpTransportCause::socket, false, "signal:provider_network_error"},
        {HttpErrorKind::unknown, HttpTransportCause::tls, false, "signal:provider_network_error"},
        {HttpErrorKind::unknown, HttpTransportCause::timeout, false, "signal:provider_network_error"},
        {HttpErrorKind::unknown, HttpTransportCause::protocol, false, "provider_client_error"},
        {HttpErrorKind::unknown, HttpTransportCause::none, false, "provider_client_error"},
        {HttpErrorKind::badResponse, HttpTransportCause::none, false, "provider_client_error"},
        {HttpErrorKind::cancel, HttpTransportCause::none, false, "cancelled"},
        {HttpErrorKind::connectionTimeout, HttpTransportCause::none, true, "cancelled"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.code) + " " + httpErrorKinds().name(c.kind).toStdString());
        HttpException client(c.kind, HttpRequest(), QStringLiteral("failed"));
        client.setTransportCause(c.cause);
        const auto mapped =
            ProviderTurnFrame::mapRequestFailure(std::make_exception_ptr(client), c.turnCancelled);
        QString got;
        try {
            std::rethrow_exception(mapped);
        } catch (const RetryableBeforeSemantic& signal) {
            got = QStringLiteral("signal:") + signal.code();
            EXPECT_EQ(signal.message(), "Provider 网络传输未能完成。");
        } catch (const ModelTurnFailure& failure) {
            got = failure.code();
        }
        EXPECT_EQ(got, c.code);
    }
    // Anything else passes as it is.
    const auto own =
        std::make_exception_ptr(ProviderTimeout(QStringLiteral("t"), QStringLiteral("stream_idle")));
    EXPECT_EQ(ProviderTurnFrame::mapRequestFailure(own, true), own);
}

}  // namespace
