#include "ai_harness/adapters/provider/durable_request_recovery_controller.h"
#include "ai_harness/adapters/provider/model_turn_failure.h"
#include "ai_harness/adapters/provider/provider_request_governor.h"
#include "ai_harness/adapters/storage/work_execution_repository_port.h"
#include "ai_harness/core/harness_execution_clock.h"
#include "ai_harness/core/harness_execution_scope.h"
#include "ai_harness/core/turn_cancellation_token.h"
#include "fake_clock.h"
#include "test_wait.h"
#include "utils/detached_task.h"

#include <gtest/gtest.h>
#include <QPromise>
#include <QTimeZone>

namespace {

using namespace std::chrono_literals;

// The request records as a store keeps them: replaced only by compare-and-set on the revision.
class RecoveryControllerStore final : public RequestRecoveryRepositoryPort {
public:
    QList<RequestRecoveryRecord> saved;
    bool refuse = false;

    QCoro::Task<bool> saveRequestRecovery(RequestRecoveryRecord record,
                                          std::optional<qint64> expectedRevision) override {
        if (refuse || (expectedRevision && (saved.isEmpty() || saved.last().revision != *expectedRevision)))
            co_return false;
        saved.append(record);
        co_return true;
    }
    QCoro::Task<QList<RequestRecoveryRecord>> loadRequestRecoveries(QString, QString) override {
        co_return saved;
    }
};

class DurableRequestRecoveryControllerTest : public testing::Test {
protected:
    void SetUp() override {
        store.saved.clear();
        scope.bindClock();
        RequestRecoveryRecord record;
        record.workId = QStringLiteral("w1");
        record.turnId = QStringLiteral("t1");
        record.requestId = QStringLiteral("t1/request/1");
        record.sequence = 1;
        store.saved.append(record);
        DurableRequestRecoveryController::Hooks hooks;
        hooks.currentContextCheck = [this] {
            if (contextChanged)
                throw ModelTurnFailure(QStringLiteral("context_changed"),
                                       QStringLiteral("请求上下文已变化。"));
        };
        hooks.suspendLease = [this]() -> QCoro::Task<> {
            leaseEvents << QStringLiteral("suspend");
            co_return;
        };
        hooks.reacquireLease = [this]() -> QCoro::Task<> {
            leaseEvents << QStringLiteral("reacquire");
            co_return;
        };
        hooks.admissionWaiting = [this](bool waiting) { admissionEvents << waiting; };
        hooks.newRelayAttemptId = [this] { return QStringLiteral("relay-%1").arg(++relayIds); };
        controller =
            std::make_unique<DurableRequestRecoveryController>(store, record, token, &scope, clock, hooks);
    }

    // Runs recover() to its end on virtual time; returns the virtual ms it waited (-1: still waiting).
    qint64 recoverAndWait(ProviderRequestFailure failure, qint64 limitMs = 700000) {
        const qint64 start = clock.elapsedMs();
        auto state = std::make_shared<test_wait_detail::AwaitState<void>>();
        startDetached(test_wait_detail::awaitRunner<void>(controller->recover(std::move(failure)), state));
        processEventsFor(2ms);
        pausedWhileWaiting = scope.isPaused();
        while (!state->done && clock.elapsedMs() - start < limitMs && clock.nextDueIn() >= 0) {
            clock.advance(std::chrono::milliseconds(clock.nextDueIn()));
            processEventsFor(2ms);
        }
        lastRecover = state;
        if (state->error)
            std::rethrow_exception(state->error);
        return state->done ? clock.elapsedMs() - start : -1;
    }

    FakeClock clock{QDateTime(QDate(2026, 3, 1), QTime(8, 0), QTimeZone::utc())};
    SystemHarnessExecutionClock executionClock{clock};
    HarnessExecutionScope scope{executionClock};
    RecoveryControllerStore store;
    TurnCancellationToken token;
    bool contextChanged = false;
    int relayIds = 0;
    bool pausedWhileWaiting = false;
    QStringList leaseEvents;
    QList<bool> admissionEvents;
    std::shared_ptr<test_wait_detail::AwaitState<void>> lastRecover;
    std::unique_ptr<DurableRequestRecoveryController> controller;
};

QString recoveryControllerFailureText(const std::function<void()>& action) {
    try {
        action();
    } catch (const ModelTurnFailure& failure) {
        return failure.code() + u' ' + failure.message();
    }
    return QStringLiteral("<none>");
}

TEST_F(DurableRequestRecoveryControllerTest, AttemptsAreSavedAndOldGenerationsGoStale) {
    const qint64 first = awaitTask(controller->attempt(std::nullopt, false));
    EXPECT_EQ(controller->attemptId(), "t1/request/1/attempt/1");
    awaitTask(controller->observedResponse(QStringLiteral("resp_1"), first));
    EXPECT_EQ(store.saved.last().responseId, QStringLiteral("resp_1"));
    EXPECT_EQ(store.saved.last().phase, RequestRecoveryPhase::active);
    ASSERT_TRUE(store.saved.last().executionBudget);

    const qint64 second = awaitTask(controller->attempt(QStringLiteral("resp_1"), true));
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(controller->attemptId(), "t1/request/1/attempt/2");
    EXPECT_TRUE(store.saved.last().statusQuery);
    EXPECT_EQ(recoveryControllerFailureText([&] { controller->ensureCurrent(first); }),
              "context_changed 请求 attempt 已失效。");
    EXPECT_NO_THROW(controller->ensureCurrent(second));

    awaitTask(controller->complete(QStringLiteral("resp_2")));
    EXPECT_EQ(store.saved.last().phase, RequestRecoveryPhase::completed);
    EXPECT_EQ(store.saved.last().responseId, QStringLiteral("resp_2"));
    // Revisions follow one another: every save replaced its predecessor.
    for (int i = 1; i < store.saved.size(); ++i)
        EXPECT_EQ(store.saved.at(i).revision, store.saved.at(i - 1).revision + 1);

    contextChanged = true;
    EXPECT_EQ(recoveryControllerFailureText([&] { controller->ensureCurrent(second); }),
              "context_changed 请求上下文已变化。");
    contextChanged = false;
    token.cancel();
    EXPECT_EQ(recoveryControllerFailureText([&] { controller->ensureCurrent(second); }),
              "cancelled 请求已取消。");
}

TEST_F(DurableRequestRecoveryControllerTest, TimedRecoveryWaitsOneSecondThenTenMinutes) {
    const ProviderRequestFailure failure{QStringLiteral("provider_server_error"), QStringLiteral("response"),
                                         ProviderRecoveryEvidence::isolatedResponse};
    const QList<std::pair<qint64, RequestRecoveryPhase>> expected{{1000, RequestRecoveryPhase::recovering},
                                                                  {1000, RequestRecoveryPhase::recovering},
                                                                  {1000, RequestRecoveryPhase::recovering},
                                                                  {600000, RequestRecoveryPhase::waiting}};
    for (int i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const QDateTime before = clock.now();
        // The record is saved before the wait begins.
        EXPECT_EQ(recoverAndWait(failure), expected.at(i).first);
        const RequestRecoveryRecord& saved = store.saved.last();
        EXPECT_EQ(saved.phase, expected.at(i).second);
        EXPECT_EQ(saved.failures, i + 1);
        EXPECT_EQ(saved.reason, QStringLiteral("provider_server_error"));
        EXPECT_EQ(saved.evidence, ProviderRecoveryEvidence::isolatedResponse);
        EXPECT_EQ(saved.nextAttemptAt, before.addMSecs(expected.at(i).first));
        EXPECT_TRUE(pausedWhileWaiting);
        EXPECT_FALSE(scope.isPaused());
    }
    EXPECT_EQ(leaseEvents.count("suspend"), 4);
    EXPECT_EQ(leaseEvents.count("reacquire"), 4);
}

TEST_F(DurableRequestRecoveryControllerTest,
       UnknownAcceptanceAndRepeatedDeterministicFailuresWaitUntilResumed) {
    struct Case {
        const char* name;
        QList<ProviderRequestFailure> before;  // timed failures first
        ProviderRequestFailure failure;
    };
    const Case cases[] = {
        {"acceptance unknown",
         {},
         {"provider_timeout", "restart", ProviderRecoveryEvidence::acceptanceUnknown}},
        {"admission rejected",
         {},
         {"provider_auth_required", "authentication", ProviderRecoveryEvidence::admissionRejected}},
        {"deterministic repeat",
         {{"provider_protocol_error", "response", ProviderRecoveryEvidence::isolatedResponse, std::nullopt,
           true}},
         {"provider_protocol_error", "response", ProviderRecoveryEvidence::isolatedResponse, std::nullopt,
          true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        for (const auto& timed : c.before)
            EXPECT_EQ(recoverAndWait(timed), 1000);
        EXPECT_EQ(recoverAndWait(c.failure, 3'600'000), -1);
        EXPECT_TRUE(controller->isWaiting());
        EXPECT_EQ(store.saved.last().phase, RequestRecoveryPhase::waiting);
        EXPECT_FALSE(store.saved.last().nextAttemptAt);
        controller->resumeWaiting();
        processEventsFor(5ms);
        EXPECT_TRUE(lastRecover->done);
        EXPECT_FALSE(lastRecover->error);
        if (c.failure.deterministic) {
            EXPECT_EQ(store.saved.last().deterministicFailures, 2);
        }
    }
}

TEST_F(DurableRequestRecoveryControllerTest, CancellationEndsTheWaitWithoutTakingTheLeaseAgain) {
    EXPECT_EQ(recoverAndWait({"provider_timeout", "restart", ProviderRecoveryEvidence::acceptanceUnknown}),
              -1);
    token.cancel();
    processEventsFor(5ms);
    ASSERT_TRUE(lastRecover->done);
    EXPECT_EQ(recoveryControllerFailureText([&] { std::rethrow_exception(lastRecover->error); }),
              "cancelled 请求已取消。");
    EXPECT_EQ(leaseEvents, QStringList{"suspend"});
    EXPECT_FALSE(scope.isPaused());
}

TEST_F(DurableRequestRecoveryControllerTest, RecordMovedOnByAnotherWriterIsAChangedContext) {
    store.refuse = true;
    EXPECT_EQ(recoveryControllerFailureText([&] { awaitTask(controller->attempt(std::nullopt, false)); }),
              "context_changed 请求上下文已变化。");
    EXPECT_EQ(store.saved.size(), 1);
}

TEST_F(DurableRequestRecoveryControllerTest, RelayAttemptsAreMadeOnceAndLinked) {
    const QString first = awaitTask(controller->ensureRelayAttempt());
    EXPECT_EQ(first, "relay-1");
    EXPECT_EQ(awaitTask(controller->ensureRelayAttempt()), "relay-1");
    EXPECT_EQ(store.saved.last().relayAttemptId, QStringLiteral("relay-1"));

    const QString linked = awaitTask(controller->beginLinkedRelayAttempt(first));
    EXPECT_EQ(linked, "relay-2");
    EXPECT_EQ(store.saved.last().retryOfRelayAttemptId, QStringLiteral("relay-1"));
    EXPECT_FALSE(store.saved.last().responseId);
    EXPECT_EQ(recoveryControllerFailureText([&] { awaitTask(controller->beginLinkedRelayAttempt(first)); }),
              "context_changed 原转发 attempt 已变化。");
}

TEST_F(DurableRequestRecoveryControllerTest, AdmissionWaitsWithTheClockPaused) {
    auto promise = std::make_shared<QPromise<ProviderRequestAdmission>>();
    promise->start();
    bool pausedDuringAcquire = false;
    auto state = std::make_shared<test_wait_detail::AwaitState<ProviderRequestAdmission>>();
    startDetached(
        test_wait_detail::awaitRunner<ProviderRequestAdmission>(controller->waitForAdmission([&, promise] {
            pausedDuringAcquire = scope.isPaused();
            return promise->future();
        }),
                                                                state));
    processEventsFor(2ms);
    EXPECT_TRUE(pausedDuringAcquire);
    EXPECT_EQ(admissionEvents, QList<bool>{true});
    promise->addResult(ProviderRequestAdmission{{}, 7});
    promise->finish();
    processEventsFor(5ms);
    ASSERT_TRUE(state->done);
    ASSERT_FALSE(state->error);
    EXPECT_EQ(state->value->sequence, 7);
    EXPECT_EQ(admissionEvents, (QList<bool>{true, false}));
    EXPECT_FALSE(scope.isPaused());
}

}  // namespace
