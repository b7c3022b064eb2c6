#include "ai_harness/adapters/decision/http_decision_adapter.h"
#include "ai_harness/adapters/provider/relay_session_transport.h"
#include "ai_harness/core/turn_cancellation_token.h"
#include "dao/http_client.h"
#include "fake_clock.h"
#include "fake_mes_server.h"
#include "test_wait.h"
#include "utils/json_reader.h"

#include <gtest/gtest.h>
#include <QPromise>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace {

using namespace std::chrono_literals;

DecisionConfiguration httpDecisionConfig(const QString& revision, qint64 budgetMs = 5000) {
    return DecisionConfiguration::fromJson(
        JsonObject{{"revision", revision},
                   {"adapter", "openai-responses"},
                   {"responsesProfile", "openai"},
                   {"endpoint", "agent/relay/decision.ajax"},
                   {"model", "decider"},
                   {"transport", "session_relay"},
                   {"configId", "c"},
                   {"connectionId", "conn"},
                   {"routingPolicy", JsonObject{{"decisionTimeoutMs", budgetMs},
                                                {"maxHistoryTurns", 6},
                                                {"maxStateCharacters", 100},
                                                {"ambiguityLowerBound", 0.45},
                                                {"ambiguityUpperBound", 0.55}}}});
}

// A configuration cache that loads after a virtual delay.
class FakeDecisionCache final : public DecisionConfigurationCachePort {
public:
    explicit FakeDecisionCache(FakeClock& clock) : _clock(clock) { _invalidated.start(); }
    bool matches(const DecisionRequest& request) const override {
        return request.tenantId == QLatin1StringView("t1");
    }
    bool active() const override { return true; }
    qint64 generation() const override { return _generation; }
    std::optional<DecisionConfiguration> current() const override { return cached; }
    QCoro::Task<DecisionConfiguration> load(const TurnCancellationToken& token) override {
        ++loads;
        if (loadDelay > 0ms)
            co_await _clock.sleep(loadDelay);
        if (token.isCancelled()) {
            ++abandoned;
            throw DecisionFailure(DecisionFailureKind::cancelled);
        }
        cached = toLoad;
        DecisionConfiguration loaded = toLoad;  // co_return of a member would move it out
        co_return loaded;
    }
    QFuture<void> whenInvalidated() const override { return _invalidated.future(); }
    void invalidate() override {
        ++_generation;
        ++invalidations;
        _invalidated.finish();
    }

    DecisionConfiguration toLoad = httpDecisionConfig("r1");
    std::optional<DecisionConfiguration> cached;
    std::chrono::milliseconds loadDelay{0};
    int loads = 0;
    int abandoned = 0;
    int invalidations = 0;

private:
    FakeClock& _clock;
    qint64 _generation = 1;
    QPromise<void> _invalidated;
};

JsonObject httpDecisionReply(const char* probability) {
    return JsonObject{
        {"status", "completed"},
        {"model", "decider-1"},
        {"output", JsonArray{JsonObject{
                       {"type", "message"},
                       {"role", "assistant"},
                       {"status", "completed"},
                       {"content", JsonArray{JsonObject{{"type", "output_text"}, {"text", probability}}}}}}},
        {"usage", JsonObject{{"input_tokens", 10}, {"output_tokens", 2}}}};
}

// Holds the relay's reply on the server thread until the test lets it go, so that what happens
// while a decision is in flight never races the wall clock. Copies share one gate.
class HttpDecisionReplyGate {
public:
    void wait() const {
        const std::shared_ptr<State> state = _state;
        std::unique_lock lock(state->mutex);
        state->cv.wait_for(lock, std::chrono::seconds(30), [&state] { return state->open; });
    }
    void open() const {
        {
            const std::lock_guard lock(_state->mutex);
            _state->open = true;
        }
        _state->cv.notify_all();
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable cv;
        bool open = false;
    };
    std::shared_ptr<State> _state = std::make_shared<State>();
};

struct HttpDecisionOutcome {
    bool done = false;
    std::optional<DecisionResult> result;
    std::optional<DecisionFailureKind> failure;
};

QCoro::Task<> httpDecisionRunner(QCoro::Task<DecisionResult> task,
                                 std::shared_ptr<HttpDecisionOutcome> outcome) {
    try {
        outcome->result = co_await std::move(task);
    } catch (const DecisionFailure& e) {
        outcome->failure = e.kind();
    }
    outcome->done = true;
}

class HttpDecisionAdapterTest : public testing::Test {
public:
    void SetUp() override {
        HttpBaseOptions options;
        options.baseUrl = server.baseUrl();
        options.headers.set(QStringLiteral("Cookie"), QStringLiteral("JSESSIONID=abc"));
        app = std::make_unique<HttpClient>(options, clock);
        relay = RelaySessionTransport::fromMesDio(
            *app, [] { return true; }, [] {}, MesResponseClassifier::withoutAction());
        adapter = std::make_unique<HttpDecisionAdapter>(cache, relay.get(), clock);
        request.tenantId = QStringLiteral("t1");
        request.clientInputId = QStringLiteral("input-1");
        request.currentWorkId = QStringLiteral("w1");
        request.stateBuilder = [](const DecisionRoutingPolicy&) { return JsonObject{{"本次输入", "继续"}}; };
        replyWith(200, httpDecisionReply("0.8"));
    }

    ~HttpDecisionAdapterTest() override {
        // The server's thread must not wait on a gate once the test is over.
        for (const HttpDecisionReplyGate& gate : gates)
            gate.open();
    }

    void replyWith(int status, const JsonObject& body) {
        server.route(QStringLiteral("agent/relay/decision.ajax"),
                     [status, body](const RecordedRequest&) { return FakeReply::json(body, status); });
    }

    // A valid reply that leaves the server only when the returned gate opens.
    HttpDecisionReplyGate replyHeld() {
        const HttpDecisionReplyGate gate;
        gates.push_back(gate);
        const JsonObject body = httpDecisionReply("0.8");
        server.route(QStringLiteral("agent/relay/decision.ajax"), [gate, body](const RecordedRequest&) {
            gate.wait();
            return FakeReply::json(body);
        });
        return gate;
    }

    // Until the decision's request has reached the server.
    bool decisionSent(int count) {
        return waitUntil(
            [&] { return server.requestCount(QStringLiteral("agent/relay/decision.ajax")) == count; });
    }

    std::shared_ptr<HttpDecisionOutcome> start() {
        auto outcome = std::make_shared<HttpDecisionOutcome>();
        runner = httpDecisionRunner(adapter->decide(request, token), outcome);
        processEventsFor(5ms);
        return outcome;
    }

    std::shared_ptr<HttpDecisionOutcome> finish() {
        auto outcome = start();
        EXPECT_TRUE(waitUntil([&] { return outcome->done; }));
        return outcome;
    }

    FakeMesServer server;
    FakeClock clock;
    FakeDecisionCache cache{clock};
    std::unique_ptr<HttpClient> app;
    std::unique_ptr<RelaySessionTransport> relay;
    std::unique_ptr<HttpDecisionAdapter> adapter;
    DecisionRequest request;
    TurnCancellationToken token;
    std::optional<QCoro::Task<>> runner;
    std::vector<HttpDecisionReplyGate> gates;
};

TEST_F(HttpDecisionAdapterTest, RelayedDecision) {
    const auto outcome = finish();
    ASSERT_TRUE(outcome->result);
    EXPECT_EQ(outcome->result->choice, DecisionChoice::continueCurrent);
    EXPECT_EQ(outcome->result->configurationRevision, QStringLiteral("r1"));
    const auto sent = server.lastRequest(QStringLiteral("agent/relay/decision.ajax"));
    ASSERT_TRUE(sent);
    const JsonValue metadata = JsonReader::parse(sent->header("X-QUM-Metadata"));
    EXPECT_EQ(metadata[u"purpose"], JsonValue("decision"));
    EXPECT_EQ(metadata[u"agentRole"], JsonValue("root"));
    EXPECT_EQ(metadata[u"workId"], JsonValue("w1"));
    EXPECT_EQ(metadata[u"connectionId"], JsonValue("conn"));
    EXPECT_EQ(sent->json()[u"input"][qsizetype(1)][u"content"], JsonValue(R"({"本次输入":"继续"})"));
}

TEST_F(HttpDecisionAdapterTest, FailuresBeforeSending) {
    struct Case {
        const char* name;
        std::function<void(HttpDecisionAdapterTest&, TurnCancellationToken&)> change;
        DecisionFailureKind kind;
        int loads;
    } cases[] = {
        {"another partition",
         [](HttpDecisionAdapterTest& t, TurnCancellationToken&) { t.request.tenantId = "t2"; },
         DecisionFailureKind::staleContext, 0},
        {"caller already cancelled",
         [](HttpDecisionAdapterTest&, TurnCancellationToken& own) { own.cancel(); },
         DecisionFailureKind::cancelled, 0},
        {"blank input id",
         [](HttpDecisionAdapterTest& t, TurnCancellationToken&) { t.request.clientInputId = " "; },
         DecisionFailureKind::invalidState, 1},
        {"state too large",
         [](HttpDecisionAdapterTest& t, TurnCancellationToken&) {
             t.request.stateBuilder = [](const DecisionRoutingPolicy&) {
                 return JsonObject{{"本次输入", QString(100, u'字')}};
             };
         },
         DecisionFailureKind::invalidState, 1},
    };
    for (const auto& c : cases) {
        HttpDecisionAdapterTest& self = *this;
        cache.loads = 0;
        request.tenantId = "t1";
        request.clientInputId = "input-1";
        request.stateBuilder = [](const DecisionRoutingPolicy&) { return JsonObject{{"本次输入", "继续"}}; };
        TurnCancellationToken own;
        c.change(self, own);
        std::optional<DecisionFailureKind> kind;
        try {
            awaitTask(adapter->decide(request, own));
        } catch (const DecisionFailure& e) {
            kind = e.kind();
        }
        EXPECT_EQ(kind, c.kind) << c.name;
        EXPECT_EQ(cache.loads, c.loads) << c.name;
    }
    EXPECT_FALSE(server.lastRequest(QStringLiteral("agent/relay/decision.ajax")));
}

TEST_F(HttpDecisionAdapterTest, BudgetCountsFromTheCall) {
    // Nothing cached: 1200 ms, which a slower load overruns; the load is abandoned.
    cache.loadDelay = 1300ms;
    auto slow = start();
    clock.advance(1199ms);
    processEventsFor(5ms);
    EXPECT_FALSE(slow->done);
    clock.advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return slow->done; }));
    EXPECT_EQ(slow->failure, DecisionFailureKind::timeout);
    clock.advance(200ms);
    processEventsFor(5ms);
    EXPECT_EQ(cache.abandoned, 1);

    // Once loaded, the configuration's budget applies, still from the call's start.
    cache.cached.reset();
    cache.loadDelay = 1000ms;
    auto loaded = start();
    clock.advance(1000ms);
    ASSERT_TRUE(waitUntil([&] { return loaded->done; }));
    EXPECT_TRUE(loaded->result);

    // A reply held past the budget is dropped as a time-out, valid or not.
    server.clearRequests();
    const HttpDecisionReplyGate held = replyHeld();
    cache.toLoad = httpDecisionConfig("r1", 1500);
    cache.cached.reset();
    auto late = start();
    clock.advance(1000ms);
    ASSERT_TRUE(decisionSent(1));
    clock.advance(500ms);
    ASSERT_TRUE(waitUntil([&] { return late->done; }));
    EXPECT_EQ(late->failure, DecisionFailureKind::timeout);
    held.open();
    processEventsFor(20ms);
    EXPECT_EQ(late->failure, DecisionFailureKind::timeout);
    EXPECT_FALSE(late->result);
}

TEST_F(HttpDecisionAdapterTest, OutcomesWhileInFlight) {
    // A revision change while the request runs makes even a valid reply stale.
    const HttpDecisionReplyGate first = replyHeld();
    auto changed = start();
    ASSERT_TRUE(decisionSent(1));
    cache.cached = httpDecisionConfig("r2");
    first.open();
    ASSERT_TRUE(waitUntil([&] { return changed->done; }));
    EXPECT_EQ(changed->failure, DecisionFailureKind::staleContext);

    // The caller's cancellation ends the decision at once, its reply still held by the server.
    cache.cached.reset();
    replyHeld();
    auto cancelled = start();
    ASSERT_TRUE(decisionSent(2));
    token.cancel();
    processEventsFor(20ms);
    EXPECT_TRUE(cancelled->done);
    EXPECT_EQ(cancelled->failure, DecisionFailureKind::cancelled);
}

TEST_F(HttpDecisionAdapterTest, RelayFailures) {
    struct Case {
        const char* name;
        int status;
        JsonObject body;
        DecisionFailureKind kind;
    } cases[] = {
        {"not configured is only unavailable", 503,
         JsonObject{{"code", "decision_not_configured"}, {"configured", false}},
         DecisionFailureKind::unavailable},
        {"session over", 401, JsonObject{{"code", "session_expired"}}, DecisionFailureKind::unauthorized},
        {"access denied", 403, JsonObject{{"code", "access_denied"}}, DecisionFailureKind::forbidden},
        {"answer out of protocol", 200, httpDecisionReply("1"), DecisionFailureKind::invalidResponse},
    };
    for (const auto& c : cases) {
        replyWith(c.status, c.body);
        const auto outcome = finish();
        EXPECT_EQ(outcome->failure, c.kind) << c.name;
    }
    // The invalidation of the cache ends a decision in flight.
    server.clearRequests();
    replyHeld();
    auto invalidated = start();
    ASSERT_TRUE(decisionSent(1));
    cache.invalidate();
    ASSERT_TRUE(waitUntil([&] { return invalidated->done; }));
    EXPECT_EQ(invalidated->failure, DecisionFailureKind::staleContext);
}

}  // namespace
