#include "ai_harness/adapters/decision/decision_records.h"
#include "utils/json_reader.h"
#include "utils/json_writer.h"

#include <gtest/gtest.h>
#include <QTimeZone>
#include <functional>

namespace {

JsonObject decisionRecordsConfig() {
    return JsonReader::parse(QStringLiteral(R"({
        "revision": "r1", "adapter": "openai-responses", "endpoint": "https://decide.example.com/v1/responses",
        "model": "m", "transport": "direct", "configId": "c1", "connectionId": "conn",
        "responsesProfile": "openai", "reasoningEffort": "low", "pricingItemId": "p",
        "credential": {"type": "bearer", "token": "secret", "expiresAt": "2026-03-01T08:00:00Z"},
        "routingPolicy": {"decisionTimeoutMs": 1200, "maxHistoryTurns": 6, "maxStateCharacters": 12000,
                          "ambiguityLowerBound": 0.45, "ambiguityUpperBound": 0.55}})"))
        .toObject();
}

JsonObject decisionRecordsRelay() {
    JsonObject json = decisionRecordsConfig();
    json.insert(QStringLiteral("transport"), "session_relay");
    json.insert(QStringLiteral("endpoint"), "/agent/relay/decision.ajax");
    json.remove(QStringLiteral("credential"));
    return json;
}

void decisionSet(JsonObject& json, const QString& path, const JsonValue& value) {
    const qsizetype dot = path.indexOf(u'.');
    if (dot < 0) {
        json.insert(path, value);
        return;
    }
    JsonObject inner = json.value(path.left(dot)).toObject();
    decisionSet(inner, path.mid(dot + 1), value);
    json.insert(path.left(dot), inner);
}

bool decisionAccepted(JsonObject json) {
    try {
        DecisionConfiguration::fromJson(json);
        return true;
    } catch (const DecisionFailure& e) {
        EXPECT_EQ(e.kind(), DecisionFailureKind::unavailable);
        return false;
    }
}

TEST(DecisionConfigurationTest, Reading) {
    const DecisionConfiguration direct = DecisionConfiguration::fromJson(decisionRecordsConfig());
    EXPECT_EQ(direct.revision(), QStringLiteral("r1"));
    EXPECT_EQ(direct.transport(), ProviderTransport::direct);
    EXPECT_EQ(direct.credential()->token, QStringLiteral("secret"));
    EXPECT_EQ(direct.routingPolicy(), (DecisionRoutingPolicy{1200, 6, 12000, 0.45, 0.55}));
    const QDateTime expiry(QDate(2026, 3, 1), QTime(8, 0), QTimeZone::utc());
    EXPECT_TRUE(direct.usableAt(expiry.addMSecs(-1)));
    EXPECT_FALSE(direct.usableAt(expiry));
    EXPECT_FALSE(direct.usableAt(expiry.toTimeZone(QTimeZone(28800))));
    const DecisionConfiguration relay = DecisionConfiguration::fromJson(decisionRecordsRelay());
    EXPECT_EQ(relay.transport(), ProviderTransport::sessionRelay);
    EXPECT_FALSE(relay.credential());
    EXPECT_TRUE(relay.usableAt(expiry.addYears(10)));

    struct Case {
        const char* name;
        std::function<void(JsonObject&)> change;
        bool accepted;
    } cases[] = {
        {"unknown key", [](JsonObject& j) { j.insert("extra", 1); }, false},
        {"missing configId", [](JsonObject& j) { j.remove(u"configId"); }, false},
        {"blank model", [](JsonObject& j) { j.insert("model", " "); }, false},
        {"unknown adapter", [](JsonObject& j) { j.insert("adapter", "other"); }, false},
        {"responses without profile", [](JsonObject& j) { j.remove(u"responsesProfile"); }, false},
        {"choice service with a profile",
         [](JsonObject& j) {
             j.insert("adapter", "typesafe-dizidavuv");
             j.remove(u"reasoningEffort");
         },
         false},
        {"choice service with null effort and profile",
         [](JsonObject& j) {
             j.insert("adapter", "typesafe-dizidavuv");
             j.insert("reasoningEffort", nullptr);
             j.insert("responsesProfile", nullptr);
         },
         true},
        {"transport spelled sessionRelay", [](JsonObject& j) { j.insert("transport", "sessionRelay"); },
         false},
        {"http endpoint", [](JsonObject& j) { j.insert("endpoint", "http://decide.example.com/x"); }, false},
        {"user information", [](JsonObject& j) { j.insert("endpoint", "https://u:p@decide.example.com/x"); },
         false},
        {"fragment", [](JsonObject& j) { j.insert("endpoint", "https://decide.example.com/x#f"); }, false},
        {"no credential", [](JsonObject& j) { j.remove(u"credential"); }, false},
        {"token with a line break", [](JsonObject& j) { decisionSet(j, "credential.token", "a\nb"); }, false},
        {"credential key", [](JsonObject& j) { decisionSet(j, "credential.scope", "x"); }, false},
        {"basic credential", [](JsonObject& j) { decisionSet(j, "credential.type", "basic"); }, false},
        {"nine fractional digits",
         [](JsonObject& j) { decisionSet(j, "credential.expiresAt", "2026-03-01T08:00:00.123456789Z"); },
         true},
        {"offset instead of Z",
         [](JsonObject& j) { decisionSet(j, "credential.expiresAt", "2026-03-01T08:00:00+08:00"); }, false},
        {"30 February", [](JsonObject& j) { decisionSet(j, "credential.expiresAt", "2026-02-30T08:00:00Z"); },
         false},
        {"space for T", [](JsonObject& j) { decisionSet(j, "credential.expiresAt", "2026-03-01 08:00:00Z"); },
         false},
        {"null expiry", [](JsonObject& j) { decisionSet(j, "credential.expiresAt", nullptr); }, true},
        {"timeout 0", [](JsonObject& j) { decisionSet(j, "routingPolicy.decisionTimeoutMs", 0); }, false},
        {"fractional turns", [](JsonObject& j) { decisionSet(j, "routingPolicy.maxHistoryTurns", 6.5); },
         false},
        {"lower 0.6", [](JsonObject& j) { decisionSet(j, "routingPolicy.ambiguityLowerBound", 0.6); }, false},
        {"upper 0.4", [](JsonObject& j) { decisionSet(j, "routingPolicy.ambiguityUpperBound", 0.4); }, false},
        {"both 0.5",
         [](JsonObject& j) {
             decisionSet(j, "routingPolicy.ambiguityLowerBound", 0.5);
             decisionSet(j, "routingPolicy.ambiguityUpperBound", 0.5);
         },
         true},
        {"integer bound", [](JsonObject& j) { decisionSet(j, "routingPolicy.ambiguityUpperBound", 1); },
         true},
        {"sixth policy key", [](JsonObject& j) { decisionSet(j, "routingPolicy.extra", 1); }, false},
        {"policy not an object", [](JsonObject& j) { j.insert("routingPolicy", "x"); }, false},
    };
    for (const auto& c : cases) {
        JsonObject json = decisionRecordsConfig();
        c.change(json);
        EXPECT_EQ(decisionAccepted(json), c.accepted) << c.name;
    }
    struct RelayCase {
        const char* name;
        std::function<void(JsonObject&)> change;
        bool accepted;
    } relayCases[] = {
        {"path without slash", [](JsonObject& j) { j.insert("endpoint", "agent/relay/decision.ajax"); },
         true},
        {"responses path", [](JsonObject& j) { j.insert("endpoint", "agent/relay/responses.ajax"); }, false},
        {"with a credential",
         [](JsonObject& j) { j.insert("credential", decisionRecordsConfig().value(u"credential")); }, false},
        {"with a query", [](JsonObject& j) { j.insert("endpoint", "agent/relay/decision.ajax?x=1"); }, false},
    };
    for (const auto& c : relayCases) {
        JsonObject json = decisionRecordsRelay();
        c.change(json);
        EXPECT_EQ(decisionAccepted(json), c.accepted) << c.name;
    }
}

TEST(DecisionRecordsTest, FailureTextsAndState) {
    EXPECT_EQ(DecisionFailure(DecisionFailureKind::staleContext).toString(),
              QStringLiteral("decision_staleContext"));
    EXPECT_STREQ(DecisionFailure(DecisionFailureKind::notConfigured).what(), "decision_notConfigured");
    EXPECT_EQ(decisionChoices().label(DecisionChoice::continueCurrent), QStringLiteral("是"));
    EXPECT_EQ(decisionChoices().code(DecisionChoice::newWork), QStringLiteral("new_work"));

    DecisionRequest request;
    request.stateBuilder = [](const DecisionRoutingPolicy& policy) {
        return JsonObject{{"本次输入", "继续"}, {"当前聊天轮次", policy.maxHistoryTurns}};
    };
    EXPECT_EQ(request.stateJsonFor({1, 3, 10, 0.4, 0.6}),
              QStringLiteral(R"({"本次输入":"继续","当前聊天轮次":3})"));
    request.stateBuilder = [](const DecisionRoutingPolicy&) -> JsonObject {
        throw std::runtime_error("broken");
    };
    try {
        request.stateJsonFor({});
        ADD_FAILURE() << "a broken state was encoded";
    } catch (const DecisionFailure& e) {
        EXPECT_EQ(e.kind(), DecisionFailureKind::invalidState);
    }
}

}  // namespace
