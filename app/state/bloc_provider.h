#pragma once

#include "dao/sys_dao_lookups.h"
#include "model/sys/basic_local_vo.h"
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

class BizTagCardScanBLoC;
class BizTagScanDiagnostics;
class CustomerFlowCustomerMemory;
class DictionaryBLoC;
class ImmersiveModeBLoC;
class LiveDataFactory;
class LiveDataSession;
class LocalBLoC;
class LocalMaterialBloc;
class LocalTenantBLoC;
class LocalUnitBloc;
class UserDetailBLoC;
class UserDetailVo;
struct SseConnectionStatus;

struct BlocProviderOptions {
    // Builds the event-stream and local-cache objects; the real ones when null.
    LiveDataFactory* liveData = nullptr;
    // Switches the main window's full screen for the immersive mode; none: no window.
    std::function<QCoro::Task<>(bool)> setFullScreen;
};

// The one app-wide state holder. It lives for the whole process and owns every state
// holder that more than one screen shares: the loading flag, the signed-in user, the
// server dictionaries, the 23 local master-data dictionaries, the immersive mode, the
// customer memory, and the live-data session (the current tenant, its local cache and
// its event stream).
class BlocProvider : public QObject, public SysDaoLookups {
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
    ImmersiveModeBLoC& immersiveModeBLoC() { return *_immersiveModeBLoC; }
    CustomerFlowCustomerMemory& customerFlowCustomerMemory() { return *_customerFlowCustomerMemory; }
    // The card-scan hub and the scan log it writes to, one each for the process.
    BizTagScanDiagnostics& bizTagScanDiagnostics() { return *_bizTagScanDiagnostics; }
    BizTagCardScanBLoC& bizTagCardScanBLoC() { return *_bizTagCardScanBLoC; }
    UserDetailBLoC& userDetailBLoC() { return *_userDetailBLoC; }
    DictionaryBLoC& dictionaryBLoC() { return *_dictionaryBLoC; }
    LocalUnitBloc& unitBloc() { return *_unitBloc; }
    LocalMaterialBloc& materialBloc() { return *_materialBloc; }
    QSet<QString>& listRefreshKeys() { return _listRefreshKeys; }
    // The 23 local dictionaries by namespace name, in catalog binding order.
    const LinkedHashMap<LocalBLoC*>& localsBLoC() const { return _localsBLoC; }
    // The dictionary of the namespace, or null.
    LocalBLoC* local(const QString& ns) const;

    // The current tenant, its local cache and its live data.
    LiveDataSession& session() { return *_session; }
    // The session's holders, which most screens follow.
    LocalTenantBLoC& localTenantBLoC();
    ValueNotifier<SseConnectionStatus>& sseStatus();
    ValueNotifier<bool>& liveDataActive();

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

    // ---- the system calls' lookups
    QObject* lookupsLifetime() override { return this; }
    std::optional<DictionaryEntries> heldDictionary(const QString& key) const override;
    bool startDictionaryLoad(const QString& key) override;
    void finishDictionaryLoad(const QString& key) override;
    void storeDictionary(const QString& key, const DictionaryEntries& entries) override;
    bool hasLocalDictionary(const QString& ns) const override { return local(ns) != nullptr; }
    BasicLocalVoPtr heldLocalRecord(const QString& ns, const QString& id) const override;
    QCoro::Task<BasicLocalVoPtr> resolveHistoricalRecord(QString ns, QString id) override;

private:
    QCoro::Task<> init();
    void startInit();
    void handleSseAuthenticationRequired();

    Options _options;

    SingleValBLoC<bool>* _loadingBLoC;
    SingleValBLoC<qint64>* _nodeChangeCountBLoC;
    QFuture<void> _initializationFuture;
    bool _initializing = false;
    bool _cookieDirSet = false;
    ImmersiveModeBLoC* _immersiveModeBLoC;
    std::unique_ptr<CustomerFlowCustomerMemory> _customerFlowCustomerMemory;
    std::unique_ptr<BizTagScanDiagnostics> _bizTagScanDiagnostics;
    std::unique_ptr<BizTagCardScanBLoC> _bizTagCardScanBLoC;
    UserDetailBLoC* _userDetailBLoC;
    DictionaryBLoC* _dictionaryBLoC;
    LocalUnitBloc* _unitBloc;
    LocalMaterialBloc* _materialBloc;
    QSet<QString> _listRefreshKeys;
    LinkedHashMap<LocalBLoC*> _localsBLoC;
    ValueNotifier<QString>* _initFailure;
    // Goes first: it refers to the user and the dictionaries.
    std::unique_ptr<LiveDataSession> _session;
};
