#pragma once

// Stand-ins for the live-data machinery (local cache and event stream) that the state
// holder drives, shared by every test that builds a BlocProvider.

#include "services/local_cache/local_cache_sync_observer.h"
#include "services/sse/sse_event_manager.h"
#include "state/live_data_ports.h"
#include "utils/errors.h"

#include <QCoroFuture>
#include <QFuture>
#include <QHash>
#include <QPromise>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <memory>
#include <optional>

// A gate a fake step on the UI thread waits at until the test opens it.
class TestStepGate {
public:
    TestStepGate() { close(); }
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

// Records every call as text ("prepare:101", "session", "repair:manualRepair", ...).
class FakeLiveDataLocalCache final : public LiveDataLocalCache {
public:
    QStringList calls;
    bool resolver = true;
    std::optional<QString> prepareFailure;
    std::shared_ptr<TestStepGate> prepareGate;  // preparations wait here when set
    int prepareWaiting = 0;
    std::shared_ptr<TestStepGate> repairGate;    // repairs wait here when set
    QHash<QString, BasicLocalVoPtr> historical;  // "ns/id" -> record

    QCoro::Task<> prepareTenant(qint64 tenantId) override {
        calls << QStringLiteral("prepare:%1").arg(tenantId);
        if (prepareGate) {
            ++prepareWaiting;
            co_await prepareGate->future();
            --prepareWaiting;
        }
        if (prepareFailure)
            throw StateError(*prepareFailure);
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

// Records "reconcile:<canReadNodes>:<tenantActive>:<tenant>" and "stop"; counts the
// steps running at once.
class FakeLiveDataEventStream final : public LiveDataEventStream {
public:
    QStringList calls;
    int running = 0;
    int maxRunning = 0;
    std::shared_ptr<TestStepGate> gate;  // reconciliations wait here when set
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
    bool resolver = true;  // whether the opened cache has a historical resolver
    FakeLiveDataLocalCache* cache = nullptr;
    FakeLiveDataEventStream* stream = nullptr;
    LocalCacheSetup cacheSetup;
    EventStreamSetup streamSetup;

    QCoro::Task<std::unique_ptr<LiveDataLocalCache>> openLocalCache(LocalCacheSetup setup) override {
        cacheSetup = setup;
        if (openFailure)
            throw StateError(*openFailure);
        auto made = std::make_unique<FakeLiveDataLocalCache>();
        made->resolver = resolver;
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
