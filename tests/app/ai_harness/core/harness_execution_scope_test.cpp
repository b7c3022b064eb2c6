#include "ai_harness/core/harness_execution_scope.h"
#include "ai_harness/core/harness_execution_clock.h"
#include "ai_harness/core/host_execution_origin.h"
#include "fake_clock.h"
#include "utils/errors.h"
#include "utils/json_reader.h"
#include "utils/json_writer.h"

#include <gtest/gtest.h>
#include <QPromise>
#include <QUrl>

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

class HarnessExecutionScopeTest : public ::testing::Test {
protected:
    FakeClock fake;
    SystemHarnessExecutionClock clock{fake};
};

TEST_F(HarnessExecutionScopeTest, UnboundScopeMeasuresNothing) {
    HarnessExecutionScope scope(clock);
    scope.consumeResponse();
    scope.consumeCalls(50);
    fake.advance(seconds(10));
    EXPECT_EQ(scope.consumedTime().count(), 0);
    EXPECT_FALSE(scope.limitReason());
    EXPECT_FALSE(scope.limitReason(true));
    const auto snapshot = scope.snapshot();
    EXPECT_EQ(snapshot.policy, HarnessExecutionPolicy{});
    EXPECT_EQ(snapshot.responses, 1);
    EXPECT_EQ(snapshot.calls, 50);
}

TEST_F(HarnessExecutionScopeTest, FirstBindingWins) {
    HarnessExecutionScope futureBound(clock);
    QPromise<void> turn;
    turn.start();
    futureBound.bind(turn.future());
    futureBound.bindClock();
    fake.advance(seconds(5));
    EXPECT_EQ(futureBound.consumedTime().count(), 0);  // bindClock did nothing
    EXPECT_FALSE(futureBound.done().isFinished());
    turn.finish();
    EXPECT_TRUE(futureBound.done().isFinished());

    HarnessExecutionScope clockBound(clock);
    clockBound.bindClock();
    QPromise<void> other;
    other.start();
    clockBound.bind(other.future());
    other.finish();
    EXPECT_FALSE(clockBound.done().isFinished());  // bind did nothing
    fake.advance(seconds(2));
    EXPECT_EQ(clockBound.consumedTime(), seconds(2));
}

TEST_F(HarnessExecutionScopeTest, RecoveryPausesAreLeftOut) {
    HarnessExecutionScope scope(clock);
    scope.resumeAfterRecovery();  // not paused: nothing
    scope.bindClock();
    fake.advance(seconds(4));
    scope.pauseForRecovery();
    fake.advance(seconds(1));
    scope.pauseForRecovery();  // the first pause time stays
    fake.advance(seconds(2));
    EXPECT_EQ(scope.consumedTime(), seconds(4));  // frozen while paused
    scope.resumeAfterRecovery();
    fake.advance(seconds(3));
    EXPECT_EQ(scope.consumedTime(), seconds(7));  // 10 s of turn time, 3 s paused
    scope.resumeAfterRecovery();
    EXPECT_EQ(scope.consumedTime(), seconds(7));
}

TEST_F(HarnessExecutionScopeTest, LimitReasonsInOrder) {
    auto scope = HarnessExecutionScope::fromSnapshot(
        HarnessExecutionBudgetSnapshot{HarnessExecutionPolicy{milliseconds(1000), 2, 3}, milliseconds(0), 0,
                                       0},
        clock);
    EXPECT_TRUE(scope->consumeResponse());
    EXPECT_TRUE(scope->consumeResponse());
    EXPECT_EQ(scope->limitReason(true), QStringLiteral("execution_response_budget"));
    EXPECT_FALSE(scope->limitReason());
    EXPECT_FALSE(scope->consumeResponse());
    EXPECT_EQ(scope->limitReason(), QStringLiteral("execution_response_budget"));

    auto calls = HarnessExecutionScope::fromSnapshot(
        HarnessExecutionBudgetSnapshot{HarnessExecutionPolicy{std::nullopt, std::nullopt, 3}, milliseconds(0),
                                       0, 0},
        clock);
    EXPECT_TRUE(calls->consumeCalls(3));
    EXPECT_FALSE(calls->limitReason());
    EXPECT_FALSE(calls->consumeCalls(1));
    EXPECT_EQ(calls->limitReason(), QStringLiteral("execution_call_budget"));

    fake.advance(milliseconds(999));
    EXPECT_EQ(scope->limitReason(), QStringLiteral("execution_response_budget"));
    fake.advance(milliseconds(1));
    EXPECT_EQ(scope->limitReason(), QStringLiteral("execution_time_budget"));  // time is tested first
}

TEST_F(HarnessExecutionScopeTest, RestoredScopeContinuesItsTime) {
    fake.advance(seconds(30));
    auto scope = HarnessExecutionScope::fromSnapshot(
        HarnessExecutionBudgetSnapshot{HarnessExecutionPolicy{}, milliseconds(1500), 4, 9}, clock);
    EXPECT_EQ(scope->consumedTime(), milliseconds(1500));
    fake.advance(milliseconds(500));
    const auto snapshot = scope->snapshot();
    EXPECT_EQ(snapshot.elapsed, milliseconds(2000));
    EXPECT_EQ(snapshot.responses, 4);
    EXPECT_EQ(snapshot.calls, 9);
    scope->bindClock();  // already bound: the restored start stays
    EXPECT_EQ(scope->consumedTime(), milliseconds(2000));
}

TEST_F(HarnessExecutionScopeTest, DeadlinesFireOnTheClock) {
    auto deadline = clock.startDeadline(milliseconds(1500));
    fake.advance(milliseconds(1499));
    EXPECT_FALSE(deadline->completion().isFinished());
    fake.advance(milliseconds(1));
    EXPECT_TRUE(deadline->completion().isFinished());

    auto cancelled = clock.startDeadline(milliseconds(10));
    cancelled->cancel();
    fake.advance(seconds(1));
    EXPECT_FALSE(cancelled->completion().isFinished());
}

TEST(HarnessExecutionBudgetSnapshotTest, JsonForm) {
    const HarnessExecutionBudgetSnapshot snapshot{
        HarnessExecutionPolicy{std::chrono::microseconds(2500999), 8, std::nullopt},
        std::chrono::microseconds(1999), 3, 0};
    EXPECT_EQ(JsonWriter::write(JsonValue(snapshot.toJson())),
              QStringLiteral(R"({"total_milliseconds":2500,"max_responses":8,"max_calls":null,)"
                             R"("elapsed_milliseconds":1,"responses":3,"calls":0})"));

    const auto unlimited = HarnessExecutionBudgetSnapshot::fromJson(JsonReader::parse(QStringLiteral(
        R"({"total_milliseconds":null,"max_responses":null,"max_calls":null,"elapsed_milliseconds":1500,"responses":2,"calls":1})")));
    EXPECT_EQ(unlimited.policy, HarnessExecutionPolicy{});
    EXPECT_EQ(unlimited.elapsed, milliseconds(1500));

    const auto limited = HarnessExecutionBudgetSnapshot::fromJson(JsonReader::parse(QStringLiteral(
        R"({"total_milliseconds":0,"max_responses":1,"max_calls":1,"elapsed_milliseconds":0,"responses":0,"calls":0})")));
    EXPECT_EQ(limited.policy.totalTime, milliseconds(0));
    EXPECT_EQ(limited.policy.maxCalls, 1);

    const char* refused[] = {
        R"({"total_milliseconds":null,"max_responses":null,"max_calls":0,"elapsed_milliseconds":0,"responses":0,"calls":0})",
        R"({"total_milliseconds":null,"max_responses":0,"max_calls":null,"elapsed_milliseconds":0,"responses":0,"calls":0})",
        R"({"total_milliseconds":-1,"max_responses":null,"max_calls":null,"elapsed_milliseconds":0,"responses":0,"calls":0})",
        R"({"total_milliseconds":null,"max_responses":null,"max_calls":null,"elapsed_milliseconds":-1,"responses":0,"calls":0})",
        R"({"total_milliseconds":null,"max_responses":null,"max_calls":null,"elapsed_milliseconds":0,"responses":-1,"calls":0})",
        R"({"total_milliseconds":null,"max_responses":null,"max_calls":null,"elapsed_milliseconds":0,"responses":0})",
        R"({"total_milliseconds":null,"max_responses":null,"max_calls":null,"elapsed_milliseconds":0.5,"responses":0,"calls":0})",
        R"({"total_milliseconds":"10","max_responses":null,"max_calls":null,"elapsed_milliseconds":0,"responses":0,"calls":0})",
        R"([])",
    };
    for (const char* json : refused) {
        try {
            HarnessExecutionBudgetSnapshot::fromJson(JsonReader::parse(QString::fromLatin1(json)));
            ADD_FAILURE() << "accepted " << json;
        } catch (const FormatException& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Invalid execution budget snapshot")) << json;
        }
    }
}

TEST(HostExecutionOriginTest, HeadersOnlyForTheServersOwnOrigin) {
    const QUrl base(QStringLiteral("https://mes.example.com/kyv-qum-webapi/"));
    const HostExecutionOrigin coordinator{QStringLiteral("w-1"), HostWorkRole::coordinatorRoot};
    const auto headers = coordinator.requestHeaders(
        QUrl(QStringLiteral("https://mes.example.com:443/kyv-qum-webapi/a/r/x.ajax")), base);
    ASSERT_EQ(headers.size(), 3);
    EXPECT_EQ(headers[0], std::make_pair(QByteArray("X-MES-Execution-Origin"), QByteArray("harness")));
    EXPECT_EQ(headers[1], std::make_pair(QByteArray("X-MES-Work-Id"), QByteArray("w-1")));
    EXPECT_EQ(headers[2], std::make_pair(QByteArray("X-MES-Work-Role"), QByteArray("coordinator_root")));

    const HostExecutionOrigin anonymous{std::nullopt, HostWorkRole::coordinatorChild};
    EXPECT_EQ(anonymous.requestHeaders(QUrl(QStringLiteral("https://MES.example.com/x")), base).size(), 1);

    for (const char* other : {"https://cdn.example.com/kyv-qum-webapi/x", "https://mes.example.com:8443/x",
                              "http://mes.example.com/x", "relative/x"}) {
        EXPECT_TRUE(coordinator.requestHeaders(QUrl(QString::fromLatin1(other)), base).isEmpty()) << other;
    }
    EXPECT_EQ(hostWorkRoles().code(HostWorkRole::ordinary), QStringLiteral("ordinary"));
    EXPECT_EQ(hostWorkRoles().code(HostWorkRole::coordinatorChild), QStringLiteral("coordinator_child"));
}

}  // namespace
