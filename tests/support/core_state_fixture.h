#pragma once

#include "dao/app_dio.h"
#include "model/sys/basic_local_vo.h"
#include "state/bloc_provider.h"
#include "state/live_data_ports.h"
#include "state/live_data_session.h"
#include "utils/app_clock.h"
#include "utils/app_preferences.h"
#include "utils/debug_print.h"
#include "utils/errors.h"
#include "utils/info_utils.h"
#include "utils/json_writer.h"

#include "fake_mes_server.h"
#include "live_data_fakes.h"
#include "test_wait.h"

#include <gtest/gtest.h>
#include <QCoroFuture>
#include <QFuture>
#include <QMutex>
#include <QPromise>
#include <QStringList>
#include <memory>

// A record kind the tests can put into any dictionary.
class CoreStateTestRecord final : public BasicLocalVo {
public:
    JsonValue toJson() const override {
        JsonObject o;
        o.insert(QStringLiteral("id"), id ? JsonValue(*id) : JsonValue());
        o.insert(QStringLiteral("name"), name ? JsonValue(*name) : JsonValue());
        return JsonValue(std::move(o));
    }
    static BasicLocalVoPtr make(const QString& id, const QString& name) {
        auto r = std::make_shared<CoreStateTestRecord>();
        r->id = id;
        r->name = name;
        r->sts = QStringLiteral("Y");
        return r;
    }
};

// The fixture of the state holder's tests: a fixture server behind the app's client,
// fake live-data machinery, and the debug output captured.
class CoreStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        AppDio::Config config = AppDio::defaultConfig();
        config.baseUrl = server.baseUrl();
        config.errorNotice = [this](const QString& text) { notices << text; };
        config.sessionOver = [this] { ++sessionOvers; };
        dio = std::make_unique<AppDio>(std::move(config));
        AppDio::setInstanceForTesting(dio.get());
        setDebugPrintHandler([this](const QString& text) {
            QMutexLocker lock(&debugMutex);
            debugLines << text;
        });
        AppSp::setPresf(nullptr);
    }
    void TearDown() override {
        provider.reset();
        AppDio::setInstanceForTesting(nullptr);
        dio.reset();
        // Closed connections reach the server before it stops, which would otherwise
        // wait for their keep-alive to run out.
        processEventsFor(std::chrono::milliseconds(20));
        setDebugPrintHandler({});
        AppSp::setPresf(nullptr);
    }

    QStringList debug() {
        QMutexLocker lock(&debugMutex);
        return debugLines;
    }
    bool debugContains(const QString& text) {
        return waitUntil([&] {
            const QStringList lines = debug();
            return std::any_of(lines.begin(), lines.end(),
                               [&](const QString& l) { return l.contains(text); });
        });
    }

    // The user the fixture server signs in, with access to the tenants 101 and 102.
    static JsonObject signedInUser(QStringList resources = {QStringLiteral("basic_node_r")}) {
        JsonArray rights;
        for (const QString& r : resources)
            rights.append(r);
        JsonObject user;
        user.insert(QStringLiteral("id"), QStringLiteral("u-1"));
        user.insert(QStringLiteral("name"), QStringLiteral("张三"));
        user.insert(QStringLiteral("resources"), JsonValue(rights));
        user.insert(QStringLiteral("tenantList"),
                    JsonValue(JsonArray{
                        JsonValue(JsonObject{{QStringLiteral("id"), 101}, {QStringLiteral("name"), "甲"}}),
                        JsonValue(JsonObject{{QStringLiteral("id"), 102}, {QStringLiteral("name"), "乙"}})}));
        return user;
    }
    void routeUser(const JsonObject& user) {
        server.route(QStringLiteral("application/g/update_tenant_list.ajax"),
                     [user](const RecordedRequest&) { return FakeReply::json(JsonValue(user)); });
    }
    void routeSignedOut() {
        server.route(QStringLiteral("application/g/update_tenant_list.ajax"), [](const RecordedRequest&) {
            return FakeReply::json(JsonValue(JsonObject{{QStringLiteral("success"), false},
                                                        {QStringLiteral("message"), "未登录"},
                                                        {QStringLiteral("errorCode"), 103}}));
        });
    }

    // Builds the state holder and waits for its initialisation.
    BlocProvider& start(bool waitForInit = true) {
        BlocProvider::Options options;
        options.liveData = &factory;
        provider = std::make_unique<BlocProvider>(std::move(options));
        if (waitForInit)
            awaitTask(awaitInit());
        return *provider;
    }
    // The session stop that the screens hand to the sign-out.
    std::function<QCoro::Task<>()> stopSession() {
        return [this] { return provider->session().stopRealtime(); };
    }
    QCoro::Task<> awaitInit() { co_await provider->initializationFuture(); }
    QCoro::Task<> awaitTransition() { co_await provider->session().sseTransition(); }
    void settle() {
        awaitTask(awaitTransition());
        processEventsFor(std::chrono::milliseconds(0));
    }

    FakeMesServer server;
    std::unique_ptr<AppDio> dio;
    FakeLiveDataFactory factory;
    std::unique_ptr<BlocProvider> provider;
    QStringList notices;
    int sessionOvers = 0;
    QMutex debugMutex;
    QStringList debugLines;
};
