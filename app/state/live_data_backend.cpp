#include "state/live_data_backend.h"

#include "dao/app_dio.h"
#include "dao/http_client.h"
#include "repository/local_cache/local_cache_database.h"
#include "services/local_cache/dio_local_cache_api.h"
#include "services/local_cache/local_cache_api.h"
#include "services/local_cache/local_cache_historical_resolver.h"
#include "services/local_cache/local_cache_sync_coordinator.h"
#include "services/local_cache/local_cache_sync_observer.h"
#include "services/sse/client_instance_identity.h"
#include "services/sse/dio_sse_transport.h"
#include "services/sse/local_cache_sse_consumer.h"
#include "services/sse/node_change_sse_consumer.h"
#include "services/sse/sse_app_coordinator.h"
#include "services/sse/sse_lifecycle_binding.h"
#include "services/sse/sse_network_binding.h"
#include "services/sse/sse_scheduler.h"
#include "state/local_bloc.h"
#include "utils/app_clock.h"

#include <QCoroFuture>

namespace {

bool liveDataBackendIsResetRequired(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const LocalCacheResetRequired&) {
        return true;
    } catch (...) {
        return false;
    }
}

// The local-cache sync of the running app: the database, the protocol over the app's
// client, the sync coordinator and the historical resolver.
class AppLiveDataLocalCache final : public LiveDataLocalCache {
public:
    AppLiveDataLocalCache(std::unique_ptr<LocalCacheDatabase> database,
                          const LiveDataFactory::LocalCacheSetup& setup, AppClock& clock)
        : _database(std::move(database)), _api(AppDio::instance()) {
        QHash<QString, LocalCacheProjectionTarget*> dictionaries;
        if (setup.dictionaries) {
            for (const auto& [name, dictionary] : *setup.dictionaries)
                dictionaries.insert(name, dictionary);
        }
        auto onBackgroundError = setup.onBackgroundError;
        _coordinator = std::make_unique<LocalCacheSyncCoordinator>(
            _api, *_database, _observer,
            [onBackgroundError](std::exception_ptr failure) {
                if (onBackgroundError)
                    onBackgroundError(failure, liveDataBackendIsResetRequired(failure), QString());
            },
            dictionaries, clock);
        LocalCacheSyncCoordinator* coordinator = _coordinator.get();
        _resolver = std::make_unique<LocalCacheHistoricalResolver>(
            _api, [coordinator] { return coordinator->currentContext(); }, setup.onActiveUnprojected,
            dictionaries, clock);
    }

    QCoro::Task<> prepareTenant(qint64 tenantId) override { return _coordinator->prepareTenant(tenantId); }
    QCoro::Task<> stop() override {
        _coordinator->stop();
        co_return;
    }
    QCoro::Task<> repairActiveTenant(LocalCacheResetReason reason,
                                     std::function<QCoro::Task<>()> beforeReset) override {
        return _coordinator->repairActiveTenant(std::move(beforeReset), reason);
    }
    void wake(LocalCacheSource source) override { _coordinator->wake(source); }
    void wakeBoth() override { _coordinator->wakeBoth(); }
    bool hasHistoricalResolver() const override { return true; }
    void startResolverSession() override { _resolver->startSession(); }
    void stopResolver() override { _resolver->stop(); }
    QCoro::Task<BasicLocalVoPtr> resolveHistorical(QString ns, QString id) override {
        co_return co_await _resolver->resolve(ns, id);
    }
    LocalCacheSyncCoordinator* syncCoordinator() const override { return _coordinator.get(); }

private:
    std::unique_ptr<LocalCacheDatabase> _database;
    DioLocalCacheApi _api;
    LoggingLocalCacheSyncObserver _observer;
    std::unique_ptr<LocalCacheSyncCoordinator> _coordinator;
    std::unique_ptr<LocalCacheHistoricalResolver> _resolver;
};

// The event stream of the running app over the app's event-stream client, with its two
// consumers, the app coordinator and the network and lifecycle bindings.
class AppLiveDataEventStream final : public LiveDataEventStream {
public:
    AppLiveDataEventStream(const LiveDataFactory::EventStreamSetup& setup, AppClock& clock)
        : _scheduler(std::make_shared<TimerSseScheduler>(clock)) {
        auto transport = std::make_shared<DioSseTransport>(AppDio::instance().createSseDio());
        _manager = std::make_unique<SseEventManager>(ClientInstanceIdentity::instance().clientInstanceId(),
                                                     setup.onAuthenticationRequired, transport, _scheduler);
        connect(_manager.get(), &SseEventManager::statusChanged, this, &LiveDataEventStream::statusChanged);
        _nodeChange =
            std::make_unique<NodeChangeSseConsumer>(*_manager, setup.canReadNodes, setup.loadNodeChangeCount,
                                                    setup.publishNodeChangeCount, _scheduler);
        if (LiveDataLocalCache* cache = setup.localCache) {
            LocalCacheSseWakeTarget target{[cache] { cache->wake(LocalCacheSource::master); },
                                           [cache] { cache->wake(LocalCacheSource::tenant); },
                                           [cache] { cache->wakeBoth(); }};
            _localCacheConsumer = std::make_unique<LocalCacheSseConsumer>(*_manager, std::move(target));
        }
        _coordinator =
            std::make_unique<SseAppCoordinator>(*_manager, *_nodeChange, _localCacheConsumer.get(), true);
        _lifecycle = std::make_unique<SseLifecycleBinding>(*_manager, false);
        _lifecycle->attach();
        _network = SseNetworkBinding::system(*_manager);
        _network->attach();
    }
    ~AppLiveDataEventStream() override {
        // Consumers and bindings go before the manager they hold.
        _network.reset();
        _lifecycle.reset();
        _coordinator.reset();
        _localCacheConsumer.reset();
        _nodeChange.reset();
    }

    QCoro::Task<> reconcile(bool canReadNodes, bool tenantActive, qint64 tenantId) override {
        return _coordinator->reconcile(canReadNodes, tenantActive, tenantId);
    }
    QCoro::Task<> stop() override { return _coordinator->stop(); }
    SseConnectionStatus status() const override { return _manager->status(); }
    SseEventManager* manager() const override { return _manager.get(); }

private:
    std::shared_ptr<SseScheduler> _scheduler;
    std::unique_ptr<SseEventManager> _manager;
    std::unique_ptr<NodeChangeSseConsumer> _nodeChange;
    std::unique_ptr<LocalCacheSseConsumer> _localCacheConsumer;
    std::unique_ptr<SseAppCoordinator> _coordinator;
    std::unique_ptr<SseLifecycleBinding> _lifecycle;
    std::unique_ptr<SseNetworkBinding> _network;
};

class AppLiveDataFactory final : public LiveDataFactory {
public:
    QCoro::Task<std::unique_ptr<LiveDataLocalCache>> openLocalCache(LocalCacheSetup setup) override {
        std::unique_ptr<LocalCacheDatabase> database =
            co_await openApplicationLocalCacheDatabase(setup.databasePath);
        // The open runs off the UI thread; the app may have gone meanwhile, and with it the
        // dictionaries the cache would be built over.
        if (setup.alive && !setup.alive())
            co_return std::unique_ptr<LiveDataLocalCache>();
        co_return std::unique_ptr<LiveDataLocalCache>(
            std::make_unique<AppLiveDataLocalCache>(std::move(database), setup, AppClock::system()));
    }
    std::unique_ptr<LiveDataEventStream> createEventStream(EventStreamSetup setup) override {
        return std::make_unique<AppLiveDataEventStream>(setup, AppClock::system());
    }
};

}  // namespace

std::unique_ptr<LiveDataFactory> LiveDataBackend::createFactory() {
    return std::make_unique<AppLiveDataFactory>();
}
