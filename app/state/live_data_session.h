#pragma once

#include "model/sys/basic_local_vo.h"
#include "services/local_cache/local_cache_sync_observer.h"
#include "state/value_notifier.h"
#include "utils/async.h"
#include "utils/linked_hash_map.h"

#include <QCoroTask>
#include <QFuture>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class LiveDataEventStream;
class LiveDataFactory;
class LiveDataLocalCache;
class LocalBLoC;
class LocalCacheSyncCoordinator;
class LocalTenantBLoC;
class SseEventManager;
class UserDetailBLoC;
class UserDetailVo;
struct SseConnectionStatus;

// What the session needs from the app around it.
struct LiveDataSessionHooks {
    // Builds the event-stream and local-cache objects; the real ones when null.
    LiveDataFactory* liveData = nullptr;
    // The server asked for a new sign-in on the event stream.
    std::function<void()> onAuthenticationRequired;
    std::function<QCoro::Task<qint64>()> loadNodeChangeCount;
    std::function<void(qint64)> publishNodeChangeCount;
    // Sends the user back to the sign-in; false when there is no screen to do it from.
    std::function<bool()> goToLogin;
};

// The one owner of the enterprise the client works in and of the live data that follow
// it. It holds the entry selection and the published current tenant; the "data-tenant"
// header of the app's client and the "localTenantId" preference are written from them
// here and nowhere else. It owns the local cache and the event stream, and starts,
// adjusts and stops them for the selected tenant.
//
// Entering an enterprise selects it, confirms the user's access with the server,
// prepares its local cache and switches live data on for it. Entries run one after
// another; a repeated request for the enterprise whose entry is running joins it; an
// entry whose selection was replaced or left meanwhile skips its remaining steps. An
// entry that fails while its selection is still the current one puts the previous
// selection back (header, preference, published tenant) and stops live data.
class LiveDataSession : public QObject {
    Q_OBJECT
public:
    LiveDataSession(UserDetailBLoC& user, const LinkedHashMap<LocalBLoC*>& dictionaries,
                    LiveDataSessionHooks hooks, QObject* parent = nullptr);
    ~LiveDataSession() override;

    // ---- published state
    // The current tenant; 0 means none. Every update also becomes the client's header.
    LocalTenantBLoC& tenant() { return *_tenant; }
    ValueNotifier<SseConnectionStatus>& sseStatus();
    ValueNotifier<bool>& liveDataActive() { return *_liveDataActive; }
    // The event manager, for screens that follow topics; null until live data are set up.
    SseEventManager* sseManager() const;
    // The local-cache sync coordinator; null when the local cache could not be opened.
    LocalCacheSyncCoordinator* localCacheCoordinator() const;

    // ---- start-up, in this order
    // Entries and cache requests wait for this future (the app's start-up).
    void setStartup(QFuture<void> startup) { _startup = std::move(startup); }
    // Opens the local cache in the folder; throws when it cannot be opened.
    QCoro::Task<> openLocalCache(QString folder);
    // The tenant remembered by the last run: the client names it until the user is known.
    void restoreStoredTenant(std::optional<qint64> stored);
    // Builds the event stream and follows the user and the tenant from now on.
    void startEventStream();

    // ---- enterprise entry
    // Selects the enterprise and prepares it. True when the preparation ran to its end
    // for this selection, false when it was dropped because the selection changed or
    // was left (or, with updateSelection false, because the enterprise is not the
    // current one). Fails with the preparation's failure.
    QCoro::Task<bool> enterTenant(qint64 tenantId, bool publishSelection = true, bool updateSelection = true);
    // Drops the selection and every pending entry of the affected enterprises and stops
    // live data. Leaves the current tenant and the stored preference alone.
    QCoro::Task<> leaveTenant();
    // The enterprise of the current selection; none before the first entry and after a leave.
    std::optional<qint64> selectedTenantId() const { return _selection.selected; }

    // ---- live data
    void beginRealtimeTenantSelection(qint64 tenantId);
    void activateRealtimeTenant(qint64 tenantId);
    QCoro::Task<> prepareLocalCacheTenant(qint64 tenantId);
    QCoro::Task<> stopRealtime();
    QCoro::Task<> repairLocalCache(std::function<QCoro::Task<>()> callback,
                                   LocalCacheResetReason reason = LocalCacheResetReason::manualRepair);
    // A record a dictionary lacks, through the historical resolver, after start-up.
    QCoro::Task<BasicLocalVoPtr> resolveHistorical(QString ns, QString id);
    // The same without waiting; a failure goes to the debug output.
    void requestHistorical(const QString& ns, const QString& id);

    // The last queued live-data reconciliation; fails with its failure.
    QFuture<void> sseTransition() const { return _sseTransition; }
    bool realtimeStopped() const { return _realtimeStopped; }
    std::optional<qint64> selectedRealtimeTenantId() const { return _selectedRealtimeTenantId; }
    std::optional<qint64> activeRealtimeTenantId() const { return _activeRealtimeTenantId; }
    bool hasLocalCache() const { return _localCache != nullptr; }
    bool hasEventStream() const { return _eventStream != nullptr; }
    // Whether the user's details name the tenant (its model, its id or its list).
    static bool hasTenantAccess(const UserDetailVo& detail, qint64 tenantId);

private:
    // The entry selection and what the client's header and the stored preference say.
    struct Selection {
        std::optional<qint64> selected;
        // Made without publishing, for another enterprise than the current tenant.
        bool unpublished = false;
        std::optional<qint64> requestTenant;  // the "data-tenant" header; none: unset
        std::optional<qint64> remembered;     // the "localTenantId" preference; none: unset
    };
    // What an entry replaced, so that a failed entry can put it back.
    struct Replaced {
        Selection selection;
        qint64 publishedTenant = 0;
    };
    struct Entry {
        quint64 generation = 0;
        quint64 serial = 0;  // tells this very entry from a later one of the same enterprise
        QFuture<bool> future;
    };

    void select(qint64 tenantId, bool publish);
    bool isCurrentSelection(qint64 tenantId, quint64 generation) const;
    void restore(const Replaced& replaced);
    void setRequestTenant(std::optional<qint64> tenantId);
    void rememberTenant(std::optional<qint64> tenantId);
    static QCoro::Task<bool> runEntry(QPointer<LiveDataSession> self, qint64 tenantId, quint64 generation,
                                      quint64 serial, Replaced replaced);
    static QCoro::Task<bool> entrySteps(QPointer<LiveDataSession> self, qint64 tenantId, quint64 generation,
                                        Replaced replaced);

    LiveDataFactory& factory();
    void queueSseReconcile();
    QCoro::Task<> reconcileSse();
    bool sseWanted() const;
    void dropRealtime();
    void onUserDetailChanged();
    QCoro::Task<> stopLocalCacheSession();
    QCoro::Task<> recoverExpiredLocalCache();

    UserDetailBLoC& _user;
    const LinkedHashMap<LocalBLoC*>& _dictionaries;
    LiveDataSessionHooks _hooks;
    std::unique_ptr<LiveDataFactory> _ownFactory;
    QFuture<void> _startup;

    LocalTenantBLoC* _tenant;
    ValueNotifier<SseConnectionStatus>* _sseStatus;
    ValueNotifier<bool>* _liveDataActive;

    Selection _selection;
    quint64 _selectionGeneration = 0;
    quint64 _nextEntrySerial = 0;
    QHash<qint64, Entry> _entries;
    SerialQueue _entryQueue;

    // The event stream refers to the local cache: it is declared after it, so it goes first.
    std::unique_ptr<LiveDataLocalCache> _localCache;
    std::unique_ptr<LiveDataEventStream> _eventStream;
    SerialQueue _sseQueue;
    QFuture<void> _sseTransition = readyFuture();
    bool _realtimeStopped = false;
    std::optional<qint64> _activeRealtimeTenantId;
    std::optional<qint64> _selectedRealtimeTenantId;
    bool _recoveringLocalCache = false;
};
