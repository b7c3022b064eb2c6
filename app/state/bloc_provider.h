#pragma once

#include "model/sys/basic_local_vo.h"
#include "model/sys/user_detail_vo.h"
#include "services/local_cache/local_cache_sync_observer.h"
#include "services/sse/sse_event_manager.h"
#include "state/single_val_bloc.h"
#include "state/value_notifier.h"
#include "utils/linked_hash_map.h"

#include <QCoroTask>
#include <QFuture>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class AppPreferences;
class CustomerFlowCustomerMemory;
class DictionaryBLoC;
class ImmersiveModeBLoC;
class LiveDataEventStream;
class LiveDataFactory;
class LiveDataLocalCache;
class LocalBLoC;
class LocalCacheSyncCoordinator;
class LocalMaterialBloc;
class LocalTenantBLoC;
class LocalUnitBloc;
class UserDetailBLoC;

struct BlocProviderOptions {
    // Builds the event-stream and local-cache objects; the real ones when null.
    LiveDataFactory* liveData = nullptr;
    // Switches the main window's full screen for the immersive mode; none: no window.
    std::function<QCoro::Task<>(bool)> setFullScreen;
};

// The one app-wide state holder. It lives for the whole process and owns every state
// holder that more than one screen shares: the loading flag, the signed-in user, the
// current tenant, the server dictionaries, the 23 local master-data dictionaries, the
// immersive mode, the customer memory, and the live-data machinery (event stream and
// local cache), which it starts, adjusts and stops for the tenant the user works in.
class BlocProvider : public QObject {
    Q_OBJECT
public:
    using Options = BlocProviderOptions;

    // Builds every holder, checks the dictionaries against the local-cache catalog
    // (throws StateError on a mismatch) and starts init(), which nothing awaits.
    explicit BlocProvider(Options options = {}, QObject* parent = nullptr);
    ~BlocProvider() override;

    // The state holder: the one above `context` when given, else the one of the home
    // page, else the instance. Throws StateError when there is none.
    static BlocProvider& of(const QObject* context = nullptr);
    static BlocProvider* instance();

    // ---- shared holders
    SingleValBLoC<bool>& loadingBLoC() { return *_loadingBLoC; }
    SingleValBLoC<qint64>& nodeChangeCountBLoC() { return *_nodeChangeCountBLoC; }
    ValueNotifier<SseConnectionStatus>& sseStatus() { return *_sseStatus; }
    ValueNotifier<bool>& liveDataActive() { return *_liveDataActive; }
    // The event manager, for screens that follow topics; null until live data are set up.
    SseEventManager* sseManager() const;
    // The local-cache sync coordinator, whose status says whether the dictionaries hold
    // a tenant's data; null when the local cache could not be opened.
    LocalCacheSyncCoordinator* localCacheCoordinator() const;
    ImmersiveModeBLoC& immersiveModeBLoC() { return *_immersiveModeBLoC; }
    CustomerFlowCustomerMemory& customerFlowCustomerMemory() { return *_customerFlowCustomerMemory; }
    UserDetailBLoC& userDetailBLoC() { return *_userDetailBLoC; }
    LocalTenantBLoC& localTenantBLoC() { return *_localTenantBLoC; }
    DictionaryBLoC& dictionaryBLoC() { return *_dictionaryBLoC; }
    LocalUnitBloc& unitBloc() { return *_unitBloc; }
    LocalMaterialBloc& materialBloc() { return *_materialBloc; }
    QSet<QString>& listRefreshKeys() { return _listRefreshKeys; }
    // The 23 local dictionaries by namespace name, in catalog binding order.
    const LinkedHashMap<LocalBLoC*>& localsBLoC() const { return _localsBLoC; }
    // The dictionary of the namespace, or null.
    LocalBLoC* local(const QString& ns) const;

    // ---- initialisation
    // The running or finished init(); completes normally also when init failed.
    QFuture<void> initializationFuture() const { return _initializationFuture; }
    // The fatal start-up failure's text, empty while there is none. The waiting view
    // shows it with a way to retry instead of waiting for ever.
    ValueNotifier<QString>& initFailure() { return *_initFailure; }
    // Runs init() again after a fatal failure; does nothing otherwise.
    void retryInit();

    // Publishes the user's details and, when given and not 0, the tenant.
    void updateUserDetail(UserDetailVo detail, std::optional<qint64> tenantId);
    // The count of pending product-node changes.
    QCoro::Task<qint64> loadNodeChangeCount();
    static bool hasTenantAccess(const UserDetailVo& detail, qint64 tenantId);
    // A record the dictionary lacks, through the historical resolver, after init().
    QCoro::Task<BasicLocalVoPtr> resolveHistorical(QString ns, QString id);
    // The same without waiting; a failure goes to the debug output.
    void requestHistorical(const QString& ns, const QString& id);

    // ---- live data
    void beginRealtimeTenantSelection(qint64 tenantId);
    void activateRealtimeTenant(qint64 tenantId);
    QCoro::Task<> prepareLocalCacheTenant(qint64 tenantId);
    QCoro::Task<> stopRealtime();
    QCoro::Task<> repairLocalCache(std::function<QCoro::Task<>()> callback,
                                   LocalCacheResetReason reason = LocalCacheResetReason::manualRepair);

    // The tail of the serial queue of live-data reconciliations.
    QFuture<void> sseTransition() const { return _sseTransition; }
    bool realtimeStopped() const { return _realtimeStopped; }
    std::optional<qint64> selectedRealtimeTenantId() const { return _selectedRealtimeTenantId; }
    std::optional<qint64> activeRealtimeTenantId() const { return _activeRealtimeTenantId; }
    bool hasLocalCache() const { return _localCache != nullptr; }
    bool hasEventStream() const { return _eventStream != nullptr; }

private:
    QCoro::Task<> init();
    void startInit();
    std::shared_ptr<AppPreferences> getSafeSharedPreferences();
    QCoro::Task<> initializeLocalCache(QString folder);
    void initializeSse();
    void queueSseReconcile();
    QCoro::Task<> reconcileSse();
    void handleSseAuthenticationRequired();
    QCoro::Task<> stopLocalCacheSession();
    QCoro::Task<> recoverExpiredLocalCache();
    void onUserDetailChanged(const UserDetailVo& detail);
    bool sseWanted() const;

    Options _options;

    SingleValBLoC<bool>* _loadingBLoC;
    SingleValBLoC<qint64>* _nodeChangeCountBLoC;
    ValueNotifier<SseConnectionStatus>* _sseStatus;
    ValueNotifier<bool>* _liveDataActive;
    // The event stream refers to the local cache: it is declared after it, so it goes first.
    std::unique_ptr<LiveDataLocalCache> _localCache;
    std::unique_ptr<LiveDataEventStream> _eventStream;
    QFuture<void> _sseTransition;
    bool _realtimeStopped = false;
    std::optional<qint64> _activeRealtimeTenantId;
    std::optional<qint64> _selectedRealtimeTenantId;
    QFuture<void> _initializationFuture;
    bool _initializing = false;
    bool _cookieDirSet = false;
    bool _recoveringLocalCache = false;
    ImmersiveModeBLoC* _immersiveModeBLoC;
    std::unique_ptr<CustomerFlowCustomerMemory> _customerFlowCustomerMemory;
    UserDetailBLoC* _userDetailBLoC;
    LocalTenantBLoC* _localTenantBLoC;
    DictionaryBLoC* _dictionaryBLoC;
    LocalUnitBloc* _unitBloc;
    LocalMaterialBloc* _materialBloc;
    QSet<QString> _listRefreshKeys;
    LinkedHashMap<LocalBLoC*> _localsBLoC;
    ValueNotifier<QString>* _initFailure;
};
