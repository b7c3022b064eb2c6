#include "ai_harness/adapters/provider/mes_provider_runtime_configuration_adapter.h"
#include "dao/http_client.h"
#include "demo_agent_provider_routes.h"
#include "fake_clock.h"
#include "fake_mes_server.h"
#include "test_wait.h"
#include "utils/detached_task.h"
#include "utils/json_reader.h"

#include <gtest/gtest.h>
#include <functional>

namespace {

using namespace std::chrono_literals;

JsonObject providerConfigJson() {
    return JsonReader::parse(QStringLiteral(R"({
      "revision": "r1", "configId": "cfg", "defaultOfferingId": "o1",
      "connections": [{"id": "c1", "adapter": "openai-responses", "transport": "direct",
                       "endpoint": "https://api.example.com/v1/responses",
                       "credential": {"type": "bearer", "token": "sk-1", "expiresAt": null}}],
      "offerings": [{"id": "o1", "connectionId": "c1", "model": "gpt-x", "providerDisplayName": "P",
                     "displayName": "D", "tier": "t",
                     "controls": {"reasoningEffort": {"default": "low", "allowed": ["low", "high"]}},
                     "capabilities": {"toolCalling": true, "parallelToolCalling": false, "usage": true},
                     "contextSubmissionStrategy": "previous_response_id", "contextBudgetTokens": 1000,
                     "pricingItemId": 17}]
    })"))
        .toObject();
}

// The configuration with one change made by `edit` at the given member path.
JsonObject providerConfigEdited(const std::function<void(JsonObject&, JsonObject&, JsonObject&)>& edit) {
    JsonObject top = providerConfigJson();
    JsonObject connection = top.value(u"connections").toArray().at(0).toObject();
    JsonObject offering = top.value(u"offerings").toArray().at(0).toObject();
    edit(top, connection, offering);
    top.insert(QStringLiteral("connections"), JsonArray{connection});
    top.insert(QStringLiteral("offerings"), JsonArray{offering});
    return top;
}

bool providerConfigAccepted(const JsonObject& json) {
    try {
        MesProviderRuntimeConfigurationAdapter::parse(JsonValue(json));
        return true;
    } catch (const ProviderRuntimeConfigurationFailure& e) {
        EXPECT_EQ(e.code(), QStringLiteral("provider_not_configured"));
        EXPECT_EQ(e.message(), QStringLiteral("当前企业未配置可用的 AI Provider。"));
        return false;
    }
}

TEST(MesProviderRuntimeConfigurationParseTest, DefaultsAndReadValues) {
    const ProviderRuntimeConfigurationSnapshot snapshot =
        MesProviderRuntimeConfigurationAdapter::parse(JsonValue(providerConfigJson()));
    EXPECT_EQ(snapshot.maxSubagentDepth(), 1);
    ASSERT_EQ(snapshot.offerings().size(), 1);
    const AllowedProviderModel& offering = snapshot.offerings().at(0);
    EXPECT_EQ(offering.responsesProfile, ProviderResponsesProfile::openai);
    EXPECT_FALSE(offering.contextCompactionEnabled);
    EXPECT_EQ(offering.allowedReasoningEfforts, (QStringList{"low", "high"}));
    EXPECT_EQ(offering.defaultReasoningEffort, QStringLiteral("low"));
    EXPECT_EQ(offering.contextSubmissionStrategy, ProviderContextSubmissionStrategy::previousResponseId);
    ASSERT_TRUE(snapshot.connections().at(0).credential);
    EXPECT_EQ(snapshot.connections().at(0).credential->token, QStringLiteral("sk-1"));
    EXPECT_FALSE(snapshot.connections().at(0).credential->expiresAt);

    const ProviderRuntimeConfigurationSnapshot expiring = MesProviderRuntimeConfigurationAdapter::parse(
        JsonValue(providerConfigEdited([](JsonObject& top, JsonObject& connection, JsonObject&) {
            top.insert("maxSubagentDepth", 3);
            JsonObject credential = connection.value(u"credential").toObject();
            credential.insert("expiresAt", "2026-05-01T08:30:00.123456789Z");
            connection.insert("credential", credential);
        })));
    EXPECT_EQ(expiring.maxSubagentDepth(), 3);
    EXPECT_EQ(*expiring.connections().at(0).credential->expiresAt,
              QDateTime(QDate(2026, 5, 1), QTime(8, 30, 0, 123), QTimeZone::utc()));
}

TEST(MesProviderRuntimeConfigurationParseTest, EveryDefectRejectsTheWhole) {
    using Edit = std::function<void(JsonObject&, JsonObject&, JsonObject&)>;
    const auto credentialExpiry = [](const char* text) -> Edit {
        return [text](JsonObject&, JsonObject& connection, JsonObject&) {
            JsonObject credential = connection.value(u"credential").toObject();
            credential.insert("expiresAt", text);
            connection.insert("credential", credential);
        };
    };
    struct Case {
        const char* name;
        Edit edit;
    };
    const Case cases[] = {
        {"depth null",
         [](JsonObject& top, JsonObject&, JsonObject&) { top.insert("maxSubagentDepth", nullptr); }},
        {"unknown top key", [](JsonObject& top, JsonObject&, JsonObject&) { top.insert("extra", 1); }},
        {"no configId", [](JsonObject& top, JsonObject&, JsonObject&) { top.remove(u"configId"); }},
        {"unknown connection key", [](JsonObject&, JsonObject& c, JsonObject&) { c.insert("extra", 1); }},
        {"unknown credential key",
         [](JsonObject&, JsonObject& c, JsonObject&) {
             JsonObject credential = c.value(u"credential").toObject();
             credential.insert("scope", "all");
             c.insert("credential", credential);
         }},
        {"transport spelled otherwise",
         [](JsonObject&, JsonObject& c, JsonObject&) { c.insert("transport", "Direct"); }},
        {"unknown offering key", [](JsonObject&, JsonObject&, JsonObject& o) { o.insert("extra", 1); }},
        {"unknown controls key",
         [](JsonObject&, JsonObject&, JsonObject& o) {
             o.insert("controls", JsonObject{{"temperature", 1}});
         }},
        {"unknown effort key",
         [](JsonObject&, JsonObject&, JsonObject& o) {
             o.insert("controls", JsonObject{{"reasoningEffort", JsonObject{{"default", "low"},
                                                                            {"allowed", JsonArray{"low"}},
                                                                            {"max", "high"}}}});
         }},
        {"allowed effort that is a number",
         [](JsonObject&, JsonObject&, JsonObject& o) {
             o.insert("controls",
                      JsonObject{{"reasoningEffort",
                                  JsonObject{{"default", "low"}, {"allowed", JsonArray{"low", 2}}}}});
         }},
        {"effort default without allowed efforts",
         [](JsonObject&, JsonObject&, JsonObject& o) {
             o.insert("controls", JsonObject{{"reasoningEffort",
                                              JsonObject{{"default", "low"}, {"allowed", JsonArray{}}}}});
         }},
        {"unknown capability",
         [](JsonObject&, JsonObject&, JsonObject& o) {
             o.insert("capabilities", JsonObject{{"toolCalling", true},
                                                 {"parallelToolCalling", false},
                                                 {"usage", true},
                                                 {"vision", true}});
         }},
        {"unknown profile",
         [](JsonObject&, JsonObject&, JsonObject& o) { o.insert("responsesProfile", "azure"); }},
        {"expiry on 30 February", credentialExpiry("2026-02-30T00:00:00Z")},
        {"expiry with an offset", credentialExpiry("2026-05-01T08:30:00+08:00")},
        {"plain http endpoint",
         [](JsonObject&, JsonObject& c, JsonObject&) { c.insert("endpoint", "http://api.example.com/v1"); }},
    };
    EXPECT_TRUE(providerConfigAccepted(providerConfigJson()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(providerConfigAccepted(providerConfigEdited(c.edit)));
    }
}

class MesProviderRuntimeConfigurationLoadTest : public testing::Test {
protected:
    void SetUp() override {
        HttpBaseOptions options;
        options.baseUrl = server.baseUrl();
        http = std::make_unique<HttpClient>(options, clock);
    }

    QString failureOf(MesProviderRuntimeConfigurationAdapter& adapter) {
        try {
            awaitTask(adapter.load());
        } catch (const ProviderRuntimeConfigurationFailure& e) {
            return e.code();
        }
        return QStringLiteral("<none>");
    }

    FakeMesServer server;
    FakeClock clock;
    std::unique_ptr<HttpClient> http;
};

TEST_F(MesProviderRuntimeConfigurationLoadTest, ReadsTheDemoServersConfiguration) {
    installDemoAgentProviderRoutes(server, [](const RecordedRequest&) { return true; });
    MesProviderRuntimeConfigurationAdapter adapter(*http, MesResponseClassifier::withoutAction());
    const ProviderRuntimeConfigurationSnapshot snapshot = awaitTask(adapter.load());
    EXPECT_EQ(snapshot.revision(), QStringLiteral("demo-provider-1"));
    ASSERT_EQ(snapshot.connections().size(), 1);
    EXPECT_EQ(snapshot.connections().at(0).transport, ProviderTransport::sessionRelay);
    EXPECT_TRUE(snapshot.permits(snapshot.defaultSelection()));
}

TEST_F(MesProviderRuntimeConfigurationLoadTest, FailuresAndClosing) {
    MesProviderRuntimeConfigurationAdapter adapter(*http, MesResponseClassifier::withoutAction());
    server.route(MesProviderRuntimeConfigurationAdapter::path(), [](const RecordedRequest&) {
        return FakeReply::json(JsonObject{{"revision", "r"}});
    });
    EXPECT_EQ(failureOf(adapter), QStringLiteral("provider_not_configured"));
    server.route(MesProviderRuntimeConfigurationAdapter::path(),
                 [](const RecordedRequest&) { return FakeReply::noRight(); });
    EXPECT_EQ(failureOf(adapter), QStringLiteral("mes_access_denied"));

    // A load in flight when the adapter closes ends as a transport failure; later loads at once.
    auto channel = server.eventStream(MesProviderRuntimeConfigurationAdapter::path());
    auto state = std::make_shared<test_wait_detail::AwaitState<ProviderRuntimeConfigurationSnapshot>>();
    startDetached(test_wait_detail::awaitRunner<ProviderRuntimeConfigurationSnapshot>(adapter.load(), state));
    ASSERT_TRUE(waitUntil([&] { return channel->isConnected(); }, 5s));
    adapter.cancelPending();
    ASSERT_TRUE(waitUntil([&] { return state->done; }, 5s));
    try {
        std::rethrow_exception(state->error);
    } catch (const ProviderRuntimeConfigurationFailure& e) {
        EXPECT_EQ(e.code(), QStringLiteral("java_service_unavailable"));
    }
    const int requests = server.requestCount(MesProviderRuntimeConfigurationAdapter::path());
    EXPECT_EQ(failureOf(adapter), QStringLiteral("provider_not_configured"));
    EXPECT_EQ(server.requestCount(MesProviderRuntimeConfigurationAdapter::path()), requests);
    channel->finish();
}

}  // namespace
