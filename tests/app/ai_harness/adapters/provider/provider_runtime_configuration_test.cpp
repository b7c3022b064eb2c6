#include "ai_harness/adapters/provider/provider_runtime_configuration.h"
#include "utils/errors.h"

#include <gtest/gtest.h>
#include <QTimeZone>
#include <functional>

namespace {

const QDateTime kConfigNow(QDate(2026, 3, 1), QTime(8, 0), QTimeZone::utc());

struct ConfigParts {
    QString revision = QStringLiteral("r1");
    qint64 depth = 1;
    QString defaultOffering = QStringLiteral("fast");
    QList<ProviderConnection> connections;
    QList<AllowedProviderModel> offerings;

    ConfigParts() {
        connections = {
            ProviderConnection{"direct", "openai-responses", QUrl("https://api.example.com/v1/responses"),
                               std::make_shared<ProviderCredential>(
                                   ProviderCredential{"bearer", "tok", kConfigNow.addSecs(60)}),
                               ProviderTransport::direct},
            ProviderConnection{"relay", "openai-responses", QUrl("agent/relay/responses.ajax"), nullptr,
                               ProviderTransport::sessionRelay},
        };
        AllowedProviderModel fast;
        fast.id = "fast";
        fast.connectionId = "direct";
        fast.model = "gpt-x";
        fast.providerDisplayName = "OpenAI";
        fast.displayName = "Fast";
        fast.tier = "standard";
        fast.defaultReasoningEffort = "low";
        fast.allowedReasoningEfforts = {"low", "high"};
        fast.contextBudgetTokens = 1000;
        AllowedProviderModel relayed = fast;
        relayed.id = "relayed";
        relayed.connectionId = "relay";
        relayed.defaultReasoningEffort = "";
        relayed.allowedReasoningEfforts = {};
        relayed.responsesProfile = ProviderResponsesProfile::deepseek;
        offerings = {fast, relayed};
    }

    ProviderRuntimeConfigurationSnapshot make() const {
        return ProviderRuntimeConfigurationSnapshot(revision, depth, defaultOffering, connections, offerings);
    }
};

bool configAccepted(const std::function<void(ConfigParts&)>& change) {
    ConfigParts parts;
    change(parts);
    try {
        parts.make();
        return true;
    } catch (const FormatException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("provider_not_configured"));
        return false;
    }
}

std::shared_ptr<ProviderCredential> configCredential(QString token,
                                                     std::optional<QDateTime> expires = std::nullopt) {
    return std::make_shared<ProviderCredential>(ProviderCredential{"bearer", std::move(token), expires});
}

TEST(ProviderRuntimeConfigurationTest, Validation) {
    struct Case {
        const char* name;
        std::function<void(ConfigParts&)> change;
        bool accepted;
    } cases[] = {
        {"as built", [](ConfigParts&) {}, true},
        {"unknown connection", [](ConfigParts& p) { p.offerings[0].connectionId = "nope"; }, false},
        {"unknown default", [](ConfigParts& p) { p.defaultOffering = "nope"; }, false},
        {"duplicate connection", [](ConfigParts& p) { p.connections[1].id = "direct"; }, false},
        {"duplicate offering", [](ConfigParts& p) { p.offerings[1].id = "fast"; }, false},
        {"ids differing by a blank", [](ConfigParts& p) { p.offerings[1].id = "fast "; }, true},
        {"blank id", [](ConfigParts& p) { p.offerings[1].id = "  "; }, false},
        {"relay with credential", [](ConfigParts& p) { p.connections[1].credential = configCredential("t"); },
         false},
        {"relay path with slash",
         [](ConfigParts& p) { p.connections[1].endpoint = QUrl("/agent/relay/responses.ajax"); }, true},
        {"relay with query",
         [](ConfigParts& p) { p.connections[1].endpoint = QUrl("agent/relay/responses.ajax?a=1"); }, false},
        {"relay with fragment",
         [](ConfigParts& p) { p.connections[1].endpoint = QUrl("agent/relay/responses.ajax#f"); }, false},
        {"relay with host",
         [](ConfigParts& p) { p.connections[1].endpoint = QUrl("https://h/agent/relay/responses.ajax"); },
         false},
        {"scheme in capitals",
         [](ConfigParts& p) { p.connections[0].endpoint = QUrl("HTTPS://api.example.com/v1"); }, true},
        {"plain http", [](ConfigParts& p) { p.connections[0].endpoint = QUrl("http://api.example.com/v1"); },
         false},
        {"token with line break",
         [](ConfigParts& p) { p.connections[0].credential = configCredential("a\nb"); }, false},
        {"blank token", [](ConfigParts& p) { p.connections[0].credential = configCredential(" "); }, false},
        {"user information",
         [](ConfigParts& p) { p.connections[0].endpoint = QUrl("https://u:p@api.example.com/v1"); }, false},
        {"fragment", [](ConfigParts& p) { p.connections[0].endpoint = QUrl("https://api.example.com/v1#x"); },
         false},
        {"expiry not UTC",
         [](ConfigParts& p) {
             p.connections[0].credential =
                 configCredential("t", QDateTime(QDate(2026, 1, 1), QTime(0, 0), QTimeZone(28800)));
         },
         false},
        {"other adapter", [](ConfigParts& p) { p.connections[0].adapter = "chat"; }, false},
        {"default outside efforts", [](ConfigParts& p) { p.offerings[0].defaultReasoningEffort = "max"; },
         false},
        {"repeated effort",
         [](ConfigParts& p) {
             p.offerings[0].allowedReasoningEfforts = {"low", "low"};
         },
         false},
        {"blank effort",
         [](ConfigParts& p) {
             p.offerings[0].allowedReasoningEfforts = {"low", " "};
         },
         false},
        {"no efforts, blank default", [](ConfigParts& p) { p.offerings[1].defaultReasoningEffort = " "; },
         false},
        {"deepseek continuing by id",
         [](ConfigParts& p) {
             p.offerings[1].contextSubmissionStrategy = ProviderContextSubmissionStrategy::previousResponseId;
         },
         false},
        {"openai continuing by id",
         [](ConfigParts& p) {
             p.offerings[0].contextSubmissionStrategy = ProviderContextSubmissionStrategy::previousResponseId;
         },
         true},
        {"zero budget", [](ConfigParts& p) { p.offerings[0].contextBudgetTokens = 0; }, false},
        {"depth zero", [](ConfigParts& p) { p.depth = 0; }, true},
        {"negative depth", [](ConfigParts& p) { p.depth = -1; }, false},
        {"blank revision", [](ConfigParts& p) { p.revision = " "; }, false},
        {"no connections", [](ConfigParts& p) { p.connections.clear(); }, false},
        {"blank tier", [](ConfigParts& p) { p.offerings[0].tier = ""; }, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(configAccepted(c.change), c.accepted) << c.name;
}

TEST(ProviderRuntimeConfigurationTest, SelectionsAndPermission) {
    const auto snapshot = ConfigParts().make();
    const WorkModelSelection byDefault = snapshot.defaultSelection();
    EXPECT_EQ(byDefault, (WorkModelSelection{"fast", "direct", "openai-responses", "gpt-x", "low"}));
    EXPECT_TRUE(snapshot.permits(byDefault));
    WorkModelSelection noEffort = byDefault;
    noEffort.effort.clear();
    EXPECT_FALSE(snapshot.permits(noEffort));
    EXPECT_EQ(snapshot.selectionCatalog().fallback(noEffort), byDefault);
    EXPECT_THROW(snapshot.connectionFor(noEffort), FormatException);
    EXPECT_EQ(snapshot.connectionFor(byDefault).id, QStringLiteral("direct"));
    EXPECT_THROW(snapshot.selectionFor("nope"), FormatException);
    EXPECT_EQ(snapshot.selectionFor("fast", QStringLiteral("high")).effort, QStringLiteral("high"));
    const auto catalog = snapshot.selectionCatalog();
    EXPECT_EQ(catalog.selectionFor("nope", "high"), byDefault);
    EXPECT_EQ(catalog.selectionFor("relayed", ""),
              (WorkModelSelection{"relayed", "relay", "openai-responses", "gpt-x", ""}));
    WorkModelSelection relayedWithEffort{"relayed", "relay", "openai-responses", "gpt-x", "low"};
    EXPECT_EQ(catalog.fallback(relayedWithEffort).effort, QString());
    EXPECT_TRUE(ProviderRuntimeConfigurationSnapshot::isRelayEndpoint(
        QUrl("agent/relay/decision.ajax"), QStringLiteral("agent/relay/decision.ajax")));
}

TEST(ProviderRuntimeConfigurationTest, ExpiryWindow) {
    const auto snapshot = ConfigParts().make();  // the credential expires 60 s after kConfigNow
    EXPECT_TRUE(snapshot.expiresWithin(kConfigNow));
    EXPECT_FALSE(snapshot.expiresWithin(kConfigNow.addSecs(-1)));
    EXPECT_TRUE(snapshot.expiresWithin(kConfigNow.toTimeZone(QTimeZone(28800))));
}

TEST(ProviderRuntimeConfigurationTest, ExecutionFingerprints) {
    const auto base = ConfigParts().make();
    const WorkModelSelection selection = base.defaultSelection();
    EXPECT_EQ(
        base.executionFingerprint(selection),
        QStringLiteral(
            R"(["fast","direct","openai-responses","gpt-x","low","https://api.example.com/v1/responses","direct","full_context","openai",false,false,false])"));
    // A relayed offering: the relative endpoint as written, the transport by its value name.
    EXPECT_EQ(
        base.executionFingerprint(base.selectionFor(QStringLiteral("relayed"))),
        QStringLiteral(
            R"(["relayed","relay","openai-responses","gpt-x","","agent/relay/responses.ajax","sessionRelay","full_context","deepseek",false,false,false])"));
    struct Case {
        const char* name;
        std::function<void(ConfigParts&)> change;
        bool compatible;
    } cases[] = {
        {"unchanged", [](ConfigParts&) {}, true},
        {"display name", [](ConfigParts& p) { p.offerings[0].displayName = "Quick"; }, true},
        {"tier and budget",
         [](ConfigParts& p) {
             p.offerings[0].tier = "pro";
             p.offerings[0].contextBudgetTokens = 5;
         },
         true},
        {"endpoint", [](ConfigParts& p) { p.connections[0].endpoint = QUrl("https://api.example.com/v2"); },
         false},
        {"strategy",
         [](ConfigParts& p) {
             p.offerings[0].contextSubmissionStrategy = ProviderContextSubmissionStrategy::previousResponseId;
         },
         false},
        {"tool calling", [](ConfigParts& p) { p.offerings[0].toolCalling = true; }, false},
        {"usage", [](ConfigParts& p) { p.offerings[0].usage = true; }, false},
    };
    for (const auto& c : cases) {
        ConfigParts parts;
        c.change(parts);
        EXPECT_EQ(base.executionCompatibleWith(parts.make(), selection), c.compatible) << c.name;
    }
    WorkModelSelection unknown = selection;
    unknown.model = "other";
    EXPECT_EQ(base.executionFingerprint(unknown), std::nullopt);
    EXPECT_FALSE(base.executionCompatibleWith(base, unknown));
}

TEST(ProviderRuntimeConfigurationTest, WireNames) {
    EXPECT_EQ(parseProviderContextSubmissionStrategy("previous_response_id"),
              ProviderContextSubmissionStrategy::previousResponseId);
    EXPECT_EQ(parseProviderResponsesProfile("bailian"), ProviderResponsesProfile::bailian);
    EXPECT_THROW(parseProviderResponsesProfile("OpenAI"), FormatException);
    EXPECT_THROW(parseProviderContextSubmissionStrategy("fullContext"), FormatException);
    EXPECT_EQ(providerTransports().code(ProviderTransport::sessionRelay), QStringLiteral("session_relay"));
}

}  // namespace
