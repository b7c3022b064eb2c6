#pragma once

#include "dao/app_dio.h"
#include "model/sys/basic_local_vo.h"
#include "state/bloc_provider.h"
#include "state/live_data_ports.h"
#include "utils/app_clock.h"
#include "utils/app_preferences.h"
#include "utils/debug_print.h"
#include "utils/errors.h"
#include "utils/info_utils.h"
#include "utils/json_writer.h"

#include "fake_mes_server.h"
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

// A gate a fake step waits at until the test opens it.
class CoreStateGate {
public:
    CoreStateGate() { close(); }
    void close() {
        _promise = std::make_shared<QPromise<void>>();
        _promise->start();
    }
    void open() {
        if (_promise && !_promise->future().isFinished())
            _promise->finish();
    }
    QFuture<void> future() const { return _promise->future(); }

private:
    std::shared_ptr<QPromise<void>> _promise;
};

class FakeLiveDataLocalCache final : public LiveDataLocalCache {
public:
    QStringList calls;
    bool resolver = true;
    std::optional<QString> prepareFailure;
    std::shared_ptr<CoreStateGate> repairGate;   // repairs wait here when set
    QHash<QString, BasicLocalVoPtr> historical;  // "ns/id" -> record

    QCoro::Task<> prepareTenant(qint64 tenantId) override {
        calls << QStringLiteral("prepare:%1").arg(tenantId);
        if (prepareFailure)
            throw StateError(*prepareFailure);
        co_return;
    }
    QCoro::Task<> stop() override {
        calls << QStringLiteral("stop");
        co_return;
    }
    QCoro::Task<> repairActiveTenant(LocalCacheResetReason reason,
                                     std::function<QCoro::Task<>()> beforeReset) override {
        calls << QStringLiteral("repair:") + localCacheResetReasons().name(reason);
        if (repairGate)
            co_await repairGate->future();
        co_await beforeReset();
        calls << QStringLiteral("repaired");
    }
    void wake(LocalCacheSource source) override {
        calls << QStringLiteral("wake:") + localCacheSources().name(source);
    }
    void wakeBoth() override { calls << QStringLiteral("wake:both"); }
    bool hasHistoricalResolver() const override { return resolver; }
    void startResolverSession() override { calls << QStringLiteral("session"); }
    void stopResolver() override { calls << QStringLiteral("stopResolver"); }
    QCoro::Task<BasicLocalVoPtr> resolveHistorical(QString ns, QString id) override {
        calls << QStringLiteral("resolve:") + ns + QLatin1Char('/') + id;
        if (id == u"boom")
            throw StateError(QStringLiteral("resolver broke"));
        co_return historical.value(ns + QLatin1Char('/') + id);
    }
};

class FakeLiveDataEventStream final : public LiveDataEventStream {
public:
    QStringList calls;
    int running = 0;
    int maxRunning = 0;
    std::shared_ptr<CoreStateGate> gate;  // reconciliations wait here when set
    int failNext = 0;
    SseConnectionStatus current;

    QCoro::Task<> reconcile(bool canReadNodes, bool tenantActive, qint64 tenantId) override {
        co_await step(QStringLiteral("reconcile:%1:%2:%3").arg(canReadNodes).arg(tenantActive).arg(tenantId));
    }
    QCoro::Task<> stop() override { co_await step(QStringLiteral("stop")); }
    SseConnectionStatus status() const override { return current; }
    SseEventManager* manager() const override { return nullptr; }
    void publish(SseConnectionStatus status) {
        current = status;
        Q_EMIT statusChanged(status);
    }

private:
    QCoro::Task<> step(QString call) {
        calls << call;
        ++running;
        maxRunning = std::max(maxRunning, running);
        if (gate)
            co_await gate->future();
        --running;
        if (failNext > 0) {
            --failNext;
            throw StateError(QStringLiteral("stream refused"));
        }
    }
};

class FakeLiveDataFactory final : public LiveDataFactory {
public:
    std::optional<QString> openFailure;
    FakeLiveDataLocalCache* cache = nullptr;
    FakeLiveDataEventStream* stream = nullptr;
    LocalCacheSetup cacheSetup;
    EventStreamSetup streamSetup;

    QCoro::Task<std::unique_ptr<LiveDataLocalCache>> openLocalCache(LocalCacheSetup setup) override {
        cacheSetup = setup;
        if (openFailure)
            throw StateError(*openFailure);
        auto made = std::make_unique<FakeLiveDataLocalCache>();
        cache = made.get();
        co_return std::unique_ptr<LiveDataLocalCache>(std::move(made));
    }
    std::unique_ptr<LiveDataEventStream> createEventStream(EventStreamSetup setup) override {
        streamSetup = setup;
        auto made = std::make_unique<FakeLiveDataEventStream>();
        stream = made.get();
        return made;
    }
};

// The fixture of the state holder's tests: a fixture server behind the app's client,
// fake live-data machinery, and the debug output captured.
class CoreStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!BasicLocalVo::readerNamespaces().contains(QStringLiteral("item"))) {
            // Items bring their reader with their own code; until it is linked in, a
            // stand-in keeps the dictionaries' binding check satisfied.
            BasicLocalVo::registerNamespaceReader(
                QStringLiteral("item"),
                [](const JsonValue&) -> BasicLocalVoPtr { return std::make_shared<CoreStateTestRecord>(); });
        }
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
    QCoro::Task<> awaitInit() { co_await provider->initializationFuture(); }
    QCoro::Task<> awaitTransition() { co_await provider->sseTransition(); }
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
