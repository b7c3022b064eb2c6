#pragma once

#include "model/sys/basic_local_vo.h"
#include "repository/local_cache/local_cache_namespace_catalog.h"
#include "services/local_cache/local_cache_sync_observer.h"
#include "services/sse/sse_event_manager.h"
#include "utils/linked_hash_map.h"

#include <QCoroTask>
#include <QObject>
#include <exception>
#include <functional>
#include <memory>

class LocalBLoC;
class LocalCacheSyncCoordinator;

// The local-cache machinery as the app-wide state holder drives it: the sync
// coordinator and the historical resolver over one database.
class LiveDataLocalCache {
public:
    virtual ~LiveDataLocalCache() = default;

    virtual QCoro::Task<> prepareTenant(qint64 tenantId) = 0;
    // Stops the sync coordinator.
    virtual QCoro::Task<> stop() = 0;
    // Rebuilds the active tenant; `beforeReset` runs just before the cache is reset.
    virtual QCoro::Task<> repairActiveTenant(LocalCacheResetReason reason,
                                             std::function<QCoro::Task<>()> beforeReset) = 0;
    virtual void wake(LocalCacheSource source) = 0;
    virtual void wakeBoth() = 0;

    virtual bool hasHistoricalResolver() const = 0;
    virtual void startResolverSession() = 0;
    virtual void stopResolver() = 0;
    virtual QCoro::Task<BasicLocalVoPtr> resolveHistorical(QString ns, QString id) = 0;

    // The sync coordinator, whose status the agent adapters watch; null in tests.
    virtual LocalCacheSyncCoordinator* syncCoordinator() const { return nullptr; }
};

// The event-stream machinery as the app-wide state holder drives it: the app
// coordinator over the event manager, its consumers and bindings.
class LiveDataEventStream : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QCoro::Task<> reconcile(bool canReadNodes, bool tenantActive, qint64 tenantId) = 0;
    virtual QCoro::Task<> stop() = 0;
    virtual SseConnectionStatus status() const = 0;
    // The event manager, for screens that subscribe to topics; null in tests.
    virtual SseEventManager* manager() const = 0;

Q_SIGNALS:
    void statusChanged(const SseConnectionStatus& status);
};

// Builds the live-data machinery; production builds the real objects, tests fakes.
class LiveDataFactory {
public:
    virtual ~LiveDataFactory() = default;

    struct LocalCacheSetup {
        QString databasePath;
        const LinkedHashMap<LocalBLoC*>* dictionaries = nullptr;
        // A failure of a background sync round; `resetRequired` when the server demands
        // that the tenant's cache be rebuilt.
        std::function<void(std::exception_ptr error, bool resetRequired, const QString& stackTrace)>
            onBackgroundError;
        // The server reports as active a record that the dictionary lacks.
        std::function<void(const QString& ns, const QString& id)> onActiveUnprojected;
        // Whether the owner of `dictionaries` still stands once the database has opened;
        // the cache is built over them only then.
        std::function<bool()> alive;
    };
    // Opens the database and builds the coordinator and the resolver; throws when the
    // database cannot be opened.
    virtual QCoro::Task<std::unique_ptr<LiveDataLocalCache>> openLocalCache(LocalCacheSetup setup) = 0;

    struct EventStreamSetup {
        std::function<void()> onAuthenticationRequired;
        std::function<bool()> canReadNodes;
        std::function<QCoro::Task<qint64>()> loadNodeChangeCount;
        std::function<void(qint64)> publishNodeChangeCount;
        LiveDataLocalCache* localCache = nullptr;  // none when the local cache failed to open
    };
    virtual std::unique_ptr<LiveDataEventStream> createEventStream(EventStreamSetup setup) = 0;
};
