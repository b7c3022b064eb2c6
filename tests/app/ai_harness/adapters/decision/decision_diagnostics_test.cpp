#include "ai_harness/adapters/decision/decision_diagnostics.h"
#include "ai_harness/core/turn_cancellation_token.h"
#include "fake_clock.h"
#include "test_wait.h"
#include "utils/json_writer.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

DecisionConfiguration decisionDiagnosticsConfig(const QString& profile,
                                                const std::optional<QString>& effort) {
    JsonObject json{{"revision", "r7"},
                    {"adapter", "openai-responses"},
                    {"endpoint", "agent/relay/decision.ajax"},
                    {"model", "decider"},
                    {"transport", "session_relay"},
                    {"configId", "c"},
                    {"connectionId", "conn"},
                    {"responsesProfile", profile},
                    {"routingPolicy", JsonObject{{"decisionTimeoutMs", 1200},
                                                 {"maxHistoryTurns", 6},
                                                 {"maxStateCharacters", 12000},
                                                 {"ambiguityLowerBound", 0.45},
                                                 {"ambiguityUpperBound", 0.55}}}};
    if (effort)
        json.insert("reasoningEffort", *effort);
    return DecisionConfiguration::fromJson(json);
}

// Answers after `delay` on the clock with the configuration or the failure.
class ScriptedConfigurationPort final : public DecisionConfigurationPort {
public:
    explicit ScriptedConfigurationPort(FakeClock& clock) : _clock(clock) {}
    QCoro::Task<DecisionConfiguration> load(const TurnCancellationToken&) override {
        _clock.advance(delay);
        if (failure)
            std::rethrow_exception(failure);
        co_return DecisionConfiguration(*configuration);
    }
    std::optional<DecisionConfiguration> configuration;
    std::exception_ptr failure;
    std::chrono::milliseconds delay{0};

private:
    FakeClock& _clock;
};

class ScriptedDecisionPort final : public DecisionPort {
public:
    explicit ScriptedDecisionPort(FakeClock& clock) : _clock(clock) {}
    QCoro::Task<DecisionResult> decide(DecisionRequest, const TurnCancellationToken&) override {
        _clock.advance(delay);
        if (failure)
            std::rethrow_exception(failure);
        co_return DecisionResult(*result);
    }
    std::optional<DecisionResult> result;
    std::exception_ptr failure;
    std::chrono::milliseconds delay{0};

private:
    FakeClock& _clock;
};

TEST(DecisionDiagnosticsTest, ConfigurationLoadsAreMeasuredAndPassThrough) {
    FakeClock clock;
    auto inner = std::make_shared<ScriptedConfigurationPort>(clock);
    DiagnosticDecisionConfigurationPort port(inner, clock);
    TurnCancellationToken token;

    struct Case {
        const char* name;
        QString profile;
        std::optional<QString> effort;
        const char* record;
    };
    const Case cases[] = {
        {"openai keeps its effort", "openai", QStringLiteral("low"),
         R"({"model":"decider","adapter":"openai-responses","responsesProfile":"openai","reasoningEffort":"low","budgetMs":1200,"ambiguityLowerBound":0.45,"ambiguityUpperBound":0.55,"elapsedMs":40})"},
        {"deepseek reasons without effort", "deepseek", QStringLiteral("high"),
         R"({"model":"decider","adapter":"openai-responses","responsesProfile":"deepseek","reasoningEffort":"none","budgetMs":1200,"ambiguityLowerBound":0.45,"ambiguityUpperBound":0.55,"elapsedMs":40})"},
        {"no effort configured", "openai", std::nullopt,
         R"({"model":"decider","adapter":"openai-responses","responsesProfile":"openai","reasoningEffort":null,"budgetMs":1200,"ambiguityLowerBound":0.45,"ambiguityUpperBound":0.55,"elapsedMs":40})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        inner->configuration = decisionDiagnosticsConfig(c.profile, c.effort);
        inner->delay = 40ms;
        const DecisionConfiguration loaded = awaitTask(port.load(token));
        EXPECT_EQ(loaded.revision(), QStringLiteral("r7"));
        ASSERT_TRUE(port.lastRecord());
        EXPECT_EQ(JsonWriter::write(JsonValue(*port.lastRecord())), QString::fromUtf8(c.record));
    }

    inner->failure = std::make_exception_ptr(DecisionFailure(DecisionFailureKind::notConfigured));
    inner->delay = 7ms;
    try {
        awaitTask(port.load(token));
        ADD_FAILURE() << "the load succeeded";
    } catch (const DecisionFailure& e) {
        EXPECT_EQ(e.kind(), DecisionFailureKind::notConfigured);
    }
    EXPECT_EQ(JsonWriter::write(JsonValue(*port.lastRecord())),
              QStringLiteral(R"({"reason":"notConfigured","elapsedMs":7})"));
}

TEST(DecisionDiagnosticsTest, DecisionsAreMeasuredAndPassThrough) {
    FakeClock clock;
    auto inner = std::make_shared<ScriptedDecisionPort>(clock);
    DiagnosticDecisionPort port(inner, clock);
    TurnCancellationToken token;

    DecisionResult result;
    result.choice = DecisionChoice::continueCurrent;
    result.continueProbability = 0.75;
    result.newWorkProbability = 0.25;
    result.confidence = 0.75;
    result.model = QStringLiteral("decider-2");
    result.routingPolicy = DecisionRoutingPolicy{1200, 6, 12000, 0.45, 0.55};
    inner->result = result;
    inner->delay = 90ms;
    const DecisionResult decided = awaitTask(port.decide(DecisionRequest{}, token));
    EXPECT_EQ(decided.choice, DecisionChoice::continueCurrent);
    const QString expected =
        QStringLiteral(R"({"model":"decider-2","choice":")") +
        decisionChoices().label(DecisionChoice::continueCurrent) + QStringLiteral(R"(","route":")") +
        decisionChoices().code(DecisionChoice::continueCurrent) +
        QStringLiteral(
            R"(","confidence":0.75,"ambiguityLowerBound":0.45,"ambiguityUpperBound":0.55,"probabilities":{")") +
        decisionChoices().label(DecisionChoice::continueCurrent) + QStringLiteral(R"(":0.75,")") +
        decisionChoices().label(DecisionChoice::newWork) + QStringLiteral(R"(":0.25},"elapsedMs":90})");
    EXPECT_EQ(JsonWriter::write(JsonValue(*port.lastRecord())), expected);

    struct Case {
        const char* name;
        DecisionFailure failure;
        const char* record;
    };
    const Case cases[] = {
        {"plain kind", DecisionFailure(DecisionFailureKind::timeout),
         R"({"reason":"timeout","elapsedMs":5})"},
        {"answer issue with tokens",
         DecisionFailure(DecisionFailureKind::invalidResponse, DecisionResponseIssue::outputLimit, 512, 300),
         R"({"reason":"invalidResponse","responseIssue":"outputLimit","outputTokens":512,"reasoningTokens":300,"elapsedMs":5})"},
        {"answer issue without tokens",
         DecisionFailure(DecisionFailureKind::invalidResponse, DecisionResponseIssue::invalidEnvelope),
         R"({"reason":"invalidResponse","responseIssue":"invalidEnvelope","outputTokens":null,"reasoningTokens":null,"elapsedMs":5})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        inner->failure = std::make_exception_ptr(c.failure);
        inner->delay = 5ms;
        try {
            awaitTask(port.decide(DecisionRequest{}, token));
            ADD_FAILURE() << "the decision succeeded";
        } catch (const DecisionFailure& e) {
            EXPECT_EQ(e.kind(), c.failure.kind());
        }
        EXPECT_EQ(JsonWriter::write(JsonValue(*port.lastRecord())), QString::fromUtf8(c.record));
    }
}

}  // namespace
