#include "ai_harness/adapters/decision/decision_configuration_cache.h"
#include "ai_harness/adapters/decision/decision_composition.h"
#include "ai_harness/adapters/decision/mes_decision_configuration_adapter.h"
#include "ai_harness/core/turn_cancellation_token.h"
#include "dao/http_client.h"
#include "fake_clock.h"
#include "fake_mes_server.h"
#include "test_wait.h"
#include "utils/detached_task.h"

#include <gtest/gtest.h>
#include <QCoroFuture>
#include <QPromise>

namespace {

using namespace std::chrono_literals;

JsonObject decisionCacheConfigJson(const std::optional<QString>& expiresAt, const QString& revision = "r1") {
    JsonObject credential{{"type", "bearer"}, {"token", "dk-1"}};
    if (expiresAt)
        credential.insert("expiresAt", *expiresAt);
    return JsonObject{{"revision", revision},
                      {"adapter", "openai-responses"},
                      {"responsesProfile", "openai"},
                      {"endpoint", "https://decide.example.com/v1/responses"},
                      {"model", "decider"},
                      {"transport", "direct"},
                      {"configId", "c"},
                      {"connectionId", "conn"},
                      {"credential", credential},
                      {"routingPolicy", JsonObject{{"decisionTimeoutMs", 1200},
                                                   {"maxHistoryTurns", 6},
                                                   {"maxStateCharacters", 12000},
                                                   {"ambiguityLowerBound", 0.45},
                                                   {"ambiguityUpperBound", 0.55}}}};
}

// Each load waits until the test answers it.
class HeldConfigurationPort final : public DecisionConfigurationPort {
public:
    QCoro::Task<DecisionConfiguration> load(const TurnCancellationToken&) override {
        ++loads;
        auto answer = std::make_shared<QPromise<JsonObject>>();
        answer->start();
        pending.append(answer);
        const QFuture<JsonObject> future = answer->future();
        const JsonObject json = co_await future;
        co_return DecisionConfiguration::fromJson(json);
    }
    void answer(int index, const JsonObject& json) {
        pending.at(index)->addResult(json);
        pending.at(index)->finish();
    }
    int loads = 0;
    QList<std::shared_ptr<QPromise<JsonObject>>> pending;
};

template <class T>
std::shared_ptr<test_wait_detail::AwaitState<T>> decisionCacheStart(QCoro::Task<T> task) {
    auto state = std::make_shared<test_wait_detail::AwaitState<T>>();
    startDetached(test_wait_detail::awaitRunner<T>(std::move(task), state));
    processEventsFor(1ms);
    return state;
}

std::optional<DecisionFailureKind> decisionCacheFailure(
    const std::shared_ptr<test_wait_detail::AwaitState<DecisionConfiguration>>& state) {
    if (!state->done || !state->error)
        return std::nullopt;
    try {
        std::rethrow_exception(state->error);
    } catch (const DecisionFailure& e) {
        return e.kind();
    } catch (...) {
        return std::nullopt;
    }
}

class DecisionConfigurationCacheTest : public testing::Test {
protected:
    std::shared_ptr<test_wait_detail::AwaitState<DecisionConfiguration>> load() {
        return decisionCacheStart(cache.load(token));
    }
    // A load answered at once.
    void loadAnswered(const JsonObject& json) {
        auto state = load();
        port->answer(port->pending.size() - 1, json);
        ASSERT_TRUE(waitUntil([&] { return state->done; }, 5s));
        ASSERT_FALSE(state->error);
    }

    FakeClock clock;  // 2026-01-01T00:00:00Z
    std::shared_ptr<HeldConfigurationPort> port = std::make_shared<HeldConfigurationPort>();
    WorkStoragePartition partition{QStringLiteral("u1"), QStringLiteral("t1"), QStringLiteral("c1")};
    DecisionConfigurationCache cache{port, partition, clock};
    TurnCancellationToken token;
};

TEST_F(DecisionConfigurationCacheTest, ServedForUnderAMinute) {
    loadAnswered(decisionCacheConfigJson(std::nullopt));
    clock.advance(59900ms);
    auto cached = load();
    ASSERT_TRUE(cached->done);
    EXPECT_EQ(port->loads, 1);
    clock.advance(100ms);
    auto again = load();
    EXPECT_FALSE(again->done);
    EXPECT_EQ(port->loads, 2);
}

TEST_F(DecisionConfigurationCacheTest, CredentialExpiryDecidesWhatIsServedAndKept) {
    // Expires 4 s from now: accepted when fresh, never served from the cache.
    loadAnswered(decisionCacheConfigJson(QStringLiteral("2026-01-01T00:00:04Z")));
    EXPECT_TRUE(cache.current());
    auto next = load();
    EXPECT_FALSE(next->done);
    EXPECT_EQ(port->loads, 2);

    // Already expired when it arrives: unavailable, not kept.
    port->answer(1, decisionCacheConfigJson(QStringLiteral("2025-12-31T23:59:59.999999999Z")));
    ASSERT_TRUE(waitUntil([&] { return next->done; }, 5s));
    EXPECT_EQ(decisionCacheFailure(next), DecisionFailureKind::unavailable);
    EXPECT_FALSE(cache.current());
}

TEST_F(DecisionConfigurationCacheTest, OnlyTheLoadStartedLastFillsTheCache) {
    auto first = load();
    auto second = load();
    port->answer(1, decisionCacheConfigJson(std::nullopt, "second"));
    port->answer(0, decisionCacheConfigJson(std::nullopt, "first"));
    ASSERT_TRUE(waitUntil([&] { return first->done && second->done; }, 5s));
    EXPECT_EQ(decisionCacheFailure(first), DecisionFailureKind::staleContext);
    ASSERT_FALSE(second->error);
    EXPECT_EQ(second->value->revision(), QStringLiteral("second"));
    EXPECT_EQ(cache.current()->revision(), QStringLiteral("second"));
}

TEST_F(DecisionConfigurationCacheTest, CancelledLoadIsNotKept) {
    auto state = load();
    token.cancel();
    port->answer(0, decisionCacheConfigJson(std::nullopt));
    ASSERT_TRUE(waitUntil([&] { return state->done; }, 5s));
    EXPECT_EQ(decisionCacheFailure(state), DecisionFailureKind::cancelled);
    EXPECT_FALSE(cache.current());
}

TEST_F(DecisionConfigurationCacheTest, InvalidationAndClear) {
    loadAnswered(decisionCacheConfigJson(std::nullopt));
    const QFuture<void> invalidated = cache.whenInvalidated();
    auto inFlight = decisionCacheStart(cache.load(token));  // served from the cache
    ASSERT_TRUE(inFlight->done);
    clock.advance(60s);
    auto loading = load();
    cache.invalidate();
    EXPECT_TRUE(invalidated.isFinished());
    EXPECT_FALSE(cache.whenInvalidated().isFinished());
    EXPECT_EQ(cache.generation(), 1);
    port->answer(1, decisionCacheConfigJson(std::nullopt));
    ASSERT_TRUE(waitUntil([&] { return loading->done; }, 5s));
    EXPECT_EQ(decisionCacheFailure(loading), DecisionFailureKind::staleContext);
    EXPECT_FALSE(cache.current());

    EXPECT_TRUE(cache.matches(partition));
    EXPECT_FALSE(cache.matches(WorkStoragePartition{"u1", "t2", "c1"}));
    cache.clear();
    EXPECT_FALSE(cache.matches(partition));
    auto refused = load();
    ASSERT_TRUE(refused->done);
    EXPECT_EQ(decisionCacheFailure(refused), DecisionFailureKind::staleContext);
}

// ---- the server's decision configuration and the composition ----------------------------------

class MesDecisionConfigurationTest : public testing::Test {
protected:
    void SetUp() override {
        HttpBaseOptions options;
        options.baseUrl = server.baseUrl();
        http = std::make_unique<HttpClient>(options, clock);
    }

    std::optional<DecisionFailureKind> failureOf(const FakeReply& reply) {
        server.route(MesDecisionConfigurationAdapter::path(),
                     [reply](const RecordedRequest&) { return reply; });
        MesDecisionConfigurationAdapter adapter(*http);
        try {
            awaitTask(adapter.load(token));
        } catch (const DecisionFailure& e) {
            return e.kind();
        }
        return std::nullopt;
    }

    FakeMesServer server;
    FakeClock clock;
    std::unique_ptr<HttpClient> http;
    TurnCancellationToken token;
};

TEST_F(MesDecisionConfigurationTest, RepliesAndTheirFailures) {
    JsonObject extraKey = decisionCacheConfigJson(std::nullopt);
    extraKey.insert("surprise", true);
    struct Case {
        const char* name;
        FakeReply reply;
        std::optional<DecisionFailureKind> failure;
    };
    const Case cases[] = {
        {"valid", FakeReply::json(decisionCacheConfigJson(std::nullopt)), std::nullopt},
        {"401 with a valid body", FakeReply::json(decisionCacheConfigJson(std::nullopt), 401),
         DecisionFailureKind::unauthorized},
        {"403", FakeReply::json(JsonObject{}, 403), DecisionFailureKind::forbidden},
        {"not configured",
         FakeReply::json(JsonObject{{"code", "decision_not_configured"}, {"configured", false}}, 503),
         DecisionFailureKind::notConfigured},
        {"503 saying configured",
         FakeReply::json(JsonObject{{"code", "decision_not_configured"}, {"configured", true}}, 503),
         DecisionFailureKind::unavailable},
        {"unknown key", FakeReply::json(extraKey), DecisionFailureKind::unavailable},
        {"server error", FakeReply::text(500, "busy"), DecisionFailureKind::unavailable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(failureOf(c.reply), c.failure);
    }
    token.cancel();
    EXPECT_EQ(failureOf(FakeReply::json(decisionCacheConfigJson(std::nullopt))),
              DecisionFailureKind::cancelled);
}

TEST_F(MesDecisionConfigurationTest, CompositionAsksOnceWhetherDecisionsAreConfigured) {
    server.routeJson(MesDecisionConfigurationAdapter::path(), decisionCacheConfigJson(std::nullopt));
    {
        DecisionComposition composition(*http, WorkStoragePartition{"u1", "t1", "c1"}, clock);
        EXPECT_TRUE(awaitTask(composition.isConfigured()));
        composition.dispose();
        EXPECT_FALSE(composition.cache().matches(WorkStoragePartition{"u1", "t1", "c1"}));
    }
    server.route(MesDecisionConfigurationAdapter::path(), [](const RecordedRequest&) {
        return FakeReply::json(JsonObject{{"code", "decision_not_configured"}, {"configured", false}}, 503);
    });
    {
        DecisionComposition composition(*http, WorkStoragePartition{"u1", "t1", "c1"}, clock);
        EXPECT_FALSE(awaitTask(composition.isConfigured()));
    }
    // A server that does not answer within 1.2 s leaves routing decisions on.
    auto channel = server.eventStream(MesDecisionConfigurationAdapter::path());
    {
        DecisionComposition composition(*http, WorkStoragePartition{"u1", "t1", "c1"}, clock);
        auto state = std::make_shared<test_wait_detail::AwaitState<bool>>();
        startDetached(test_wait_detail::awaitRunner<bool>(composition.isConfigured(), state));
        ASSERT_TRUE(waitUntil([&] { return channel->isConnected(); }, 5s));
        clock.advance(1199ms);
        processEventsFor(5ms);
        EXPECT_FALSE(state->done);
        clock.advance(1ms);
        ASSERT_TRUE(waitUntil([&] { return state->done; }, 5s));
        ASSERT_FALSE(state->error);
        EXPECT_TRUE(*state->value);
    }
    channel->finish();
}

}  // namespace
