#include "state/bloc_provider.h"

#include "dao/app_dio.h"
#include "dao/common_dao.h"
#include "dao/sys_dao.h"
#include "services/customer_flow/customer_flow_customer_memory.h"
#include "services/local_cache/local_cache_namespace_catalog.h"
#include "state/dictionary_bloc.h"
#include "state/immersive_mode_bloc.h"
#include "state/live_data_backend.h"
#include "state/live_data_ports.h"
#include "state/local_bloc.h"
#include "state/local_material_bloc.h"
#include "state/local_tenant_bloc.h"
#include "state/local_unit_bloc.h"
#include "state/user_detail_bloc.h"
#include "utils/app_global_keys.h"
#include "utils/app_preferences.h"
#include "utils/debug_print.h"
#include "utils/detached_task.h"
#include "utils/errors.h"
#include "utils/info_utils.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QPromise>
#include <QStandardPaths>
#include <QTimer>
#include <cmath>

namespace {

QPointer<BlocProvider>& blocProviderInstance() {
    static QPointer<BlocProvider> instance;
    return instance;
}

QString blocProviderErrorText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const TarnoError& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// The 23 dictionaries by namespace, in this order.
const QStringList& blocProviderLocalNames() {
    static const QStringList names{
        QStringLiteral("user"),
        QStringLiteral("role"),
        QStringLiteral("attribute"),
        QStringLiteral("attriVal"),
        QStringLiteral("series"),
        QStringLiteral("item"),
        QStringLiteral("unit"),
        QStringLiteral("material"),
        QStringLiteral("partner"),
        QStringLiteral("team"),
        QStringLiteral("materialSeries"),
        QStringLiteral("materialType"),
        QStringLiteral("customer"),
        QStringLiteral("supplier"),
        QStringLiteral("managedArea"),
        QStringLiteral("factoryArea"),
        QStringLiteral("shelf"),
        QStringLiteral("employe"),
        QStringLiteral("employeType"),
        QStringLiteral("machineType"),
        QStringLiteral("machine"),
        QStringLiteral("tooling"),
        QStringLiteral("processTemplate"),
    };
    return names;
}

// A settled future for the queue's first link and for the finished init.
QFuture<void> blocProviderDoneFuture() {
    QPromise<void> promise;
    promise.start();
    promise.finish();
    return promise.future();
}

// Runs a task and settles the promise when it ends, however it ends; the task's own
// failure is kept in the promise for whoever awaits it.
QCoro::Task<> blocProviderSettle(QCoro::Task<> task, std::shared_ptr<QPromise<void>> promise) {
    try {
        co_await std::move(task);
    } catch (...) {
        promise->setException(std::current_exception());
    }
    promise->finish();
}

QCoro::Task<> blocProviderNothing() {
    co_return;
}

// Awaits the previous link of the serial queue; its failure is logged and dropped.
QCoro::Task<> blocProviderAfter(QFuture<void> previous) {
    try {
        co_await previous;
    } catch (...) {
        debugPrint(QStringLiteral("SSE transition failed: ") +
                   blocProviderErrorText(std::current_exception()));
    }
}

QCoro::Task<> blocProviderChain(QFuture<void> previous, QPointer<BlocProvider> self,
                                std::function<QCoro::Task<>(BlocProvider&)> step) {
    co_await blocProviderAfter(previous);
    if (self)
        co_await step(*self);
}

}  // namespace

BlocProvider::BlocProvider(Options options, QObject* parent) : QObject(parent), _options(std::move(options)) {
    _loadingBLoC = new SingleValBLoC<bool>(true, this);
    _nodeChangeCountBLoC = new SingleValBLoC<qint64>(0, this);
    _sseStatus = new ValueNotifier<SseConnectionStatus>(SseConnectionStatus{}, this);
    _liveDataActive = new ValueNotifier<bool>(false, this);
    _sseTransition = blocProviderDoneFuture();
    _immersiveModeBLoC = new ImmersiveModeBLoC(_options.setFullScreen, bool(_options.setFullScreen), this);
    _customerFlowCustomerMemory = std::make_unique<CustomerFlowCustomerMemory>();
    _userDetailBLoC = new UserDetailBLoC(this);
    _localTenantBLoC = new LocalTenantBLoC(this);
    _dictionaryBLoC = new DictionaryBLoC(this);
    _unitBloc = new LocalUnitBloc(this);
    _materialBloc = new LocalMaterialBloc(this);
    _initFailure = new ValueNotifier<QString>(QString(), this);

    blocProviderInstance() = this;

    for (const QString& name : blocProviderLocalNames()) {
        if (name == u"unit")
            _localsBLoC.insert(name, _unitBloc);
        else if (name == u"material")
            _localsBLoC.insert(name, _materialBloc);
        else
            _localsBLoC.insert(name, new LocalBLoC(this));
    }
    LocalUnitBloc::setAppUnitBloc(_unitBloc);
    LocalCacheNamespaceCatalog::validateAppBindings(BasicLocalVo::readerNamespaces(), _localsBLoC.keys());
    if (!_localsBLoC.contains(QStringLiteral("item")))
        throw StateError(QStringLiteral("The item dictionary is missing"));

    // Code without a screen of its own (notices, the session-over handling) signs the
    // user out through this holder.
    QPointer<BlocProvider> self(this);
    InfoUtils::setSignedOutPublisher([self] {
        if (self)
            self->userDetailBLoC().update(UserDetailVo());
    });

    startInit();
}

BlocProvider::~BlocProvider() {
    if (blocProviderInstance() == this)
        blocProviderInstance() = nullptr;
    if (LocalUnitBloc::appUnitBloc() == _unitBloc)
        LocalUnitBloc::setAppUnitBloc(nullptr);
}

BlocProvider& BlocProvider::of(const QObject* context) {
    const auto above = [](const QObject* screen) -> BlocProvider* {
        for (const QObject* w = screen; w; w = w->parent()) {
            if (auto* provider = qobject_cast<BlocProvider*>(w->property("blocProvider").value<QObject*>()))
                return provider;
        }
        return nullptr;
    };
    if (context) {
        if (BlocProvider* provider = above(context))
            return *provider;
    }
    if (QObject* home = homeKey().current()) {
        if (BlocProvider* provider = above(home))
            return *provider;
    }
    if (BlocProvider* provider = blocProviderInstance())
        return *provider;
    throw StateError(QStringLiteral("BlocProvider.of() called before BlocProvider mounted."));
}

BlocProvider* BlocProvider::instance() {
    return blocProviderInstance();
}

SseEventManager* BlocProvider::sseManager() const {
    return _eventStream ? _eventStream->manager() : nullptr;
}

LocalCacheSyncCoordinator* BlocProvider::localCacheCoordinator() const {
    return _localCache ? _localCache->syncCoordinator() : nullptr;
}

LocalBLoC* BlocProvider::local(const QString& ns) const {
    return _localsBLoC.value(ns);
}

// ---- initialisation ----------------------------------------------------------------

void BlocProvider::startInit() {
    if (_initializing)
        return;
    _initializing = true;
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    _initializationFuture = promise->future();
    startDetached(blocProviderSettle(init(), promise));
}

void BlocProvider::retryInit() {
    if (_initializing || _initFailure->value().isEmpty())
        return;
    _initFailure->setValue(QString());
    startInit();
}

std::shared_ptr<AppPreferences> BlocProvider::getSafeSharedPreferences() {
    const QString path = AppPreferences::defaultFilePath();
    try {
        return AppPreferences::open(path);
    } catch (const std::exception& first) {
        const QString firstText = blocProviderErrorText(std::current_exception());
        consolePrint(QStringLiteral("读取本地配置失败，配置文件可能已损坏: ") + firstText);
        if (QFileInfo::exists(path)) {
            try {
                if (!QFile::remove(path))
                    throw StateError(QStringLiteral("cannot delete ") + path);
                consolePrint(QStringLiteral("已成功删除损坏的配置文件，尝试重新初始化..."));
                return AppPreferences::open(path);
            } catch (...) {
                consolePrint(QStringLiteral("自动修复失败，无法删除损坏文件: ") +
                             blocProviderErrorText(std::current_exception()));
            }
        }
        throw;
    }
}

QCoro::Task<> BlocProvider::init() {
    QPointer<BlocProvider> self(this);
    std::optional<qint64> storedTenant;
    try {
        std::shared_ptr<AppPreferences> preferences = getSafeSharedPreferences();
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (documents.isEmpty())
            throw StateError(QStringLiteral("no documents folder"));
        const QString folder = documents + QStringLiteral("/Tarno");
        if (!QDir().mkpath(folder))
            throw StateError(QStringLiteral("cannot create ") + folder);
        AppSp::setDocmentDir(folder);
        AppSp::setPresf(preferences);
        consolePrint(folder);
        if (!_cookieDirSet) {
            AppDio::instance().setCookieDir(folder);
            _cookieDirSet = true;
        }
        co_await initializeLocalCache(folder);
        if (!self)
            co_return;
        storedTenant = preferences->getInt(QStringLiteral("localTenantId"));
        if (storedTenant && *storedTenant != 0)
            AppDio::instance().setTenantHeader(*storedTenant);
        initializeSse();
    } catch (...) {
        if (!self)
            co_return;
        const QString message = QStringLiteral("初始化过程发生致命且无法自动恢复的错误: ") +
                                blocProviderErrorText(std::current_exception());
        consolePrint(message);
        debugPrint(message);
        _initializing = false;
        _initFailure->setValue(message);
        co_return;
    }

    try {
        UserDetailVo detail = co_await SysDao::updateTenantModel();
        if (!self)
            co_return;
        updateUserDetail(std::move(detail), storedTenant);
    } catch (...) {
        if (!self)
            co_return;
        consolePrint(QStringLiteral("获取 TenantModel 失败: ") +
                     blocProviderErrorText(std::current_exception()));
    }
    _initializing = false;
    _loadingBLoC->update(false);
}

void BlocProvider::updateUserDetail(UserDetailVo detail, std::optional<qint64> tenantId) {
    _userDetailBLoC->update(detail);
    if (tenantId && *tenantId != 0)
        _localTenantBLoC->update(*tenantId);
    const qint64 current = _localTenantBLoC->value();
    if (current != 0 && detail.tenantList && !detail.tenantList->empty()) {
        for (const std::optional<TenantVo>& tenant : *detail.tenantList) {
            if (tenant && tenant->id == current)
                consolePrint(QStringLiteral("updateUserDetail时： ") + QString::number(current) +
                             QStringLiteral("  找到了企业"));
        }
    }
}

QCoro::Task<qint64> BlocProvider::loadNodeChangeCount() {
    const QString path = QStringLiteral("basic/item_node/r/has_change.ajax");
    const CommonMessage message = co_await CommonDao::loadByUrl(path, true);
    if (!message.success)
        throw StateError(message.message);
    const JsonValue& result = message.result;
    if (const JsonNumber* number = result.asNumber()) {
        if (number->isInteger())
            co_return number->toInt();
        const double value = number->toDouble();
        if (std::isfinite(value) && std::abs(value) < 9.2e18)
            co_return static_cast<qint64>(value);
        throw StateError(QStringLiteral("Invalid node change count response"));
    }
    QString text;
    if (const QString* s = result.asString())
        text = *s;
    else if (result.isBool())
        text = result.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    bool ok = false;
    const qint64 count = text.trimmed().toLongLong(&ok);
    if (!ok)
        throw StateError(QStringLiteral("Invalid node change count response"));
    co_return count;
}

bool BlocProvider::hasTenantAccess(const UserDetailVo& detail, qint64 tenantId) {
    if (detail.tenantModel && detail.tenantModel->id == tenantId)
        return true;
    if (detail.tenantId == tenantId)
        return true;
    if (detail.tenantList) {
        for (const std::optional<TenantVo>& tenant : *detail.tenantList) {
            if (tenant && tenant->id == tenantId)
                return true;
        }
    }
    return false;
}

QCoro::Task<BasicLocalVoPtr> BlocProvider::resolveHistorical(QString ns, QString id) {
    QPointer<BlocProvider> self(this);
    co_await QFuture<void>(_initializationFuture);
    if (!self || !_localCache || !_localCache->hasHistoricalResolver())
        co_return BasicLocalVoPtr();
    co_return co_await _localCache->resolveHistorical(ns, id);
}

namespace {

QCoro::Task<> blocProviderRequestHistorical(QPointer<BlocProvider> provider, QString ns, QString id) {
    try {
        if (provider)
            co_await provider->resolveHistorical(ns, id);
    } catch (...) {
        debugPrint(QStringLiteral("Historical Local-cache resolve failed: ") +
                   blocProviderErrorText(std::current_exception()));
    }
}

}  // namespace

void BlocProvider::requestHistorical(const QString& ns, const QString& id) {
    startDetached(blocProviderRequestHistorical(this, ns, id));
}

// ---- live data ---------------------------------------------------------------------

QCoro::Task<> BlocProvider::initializeLocalCache(QString folder) {
    if (_localCache)
        co_return;
    QPointer<BlocProvider> self(this);
    LiveDataFactory::LocalCacheSetup setup;
    setup.databasePath = folder + QStringLiteral("/local-cache.sqlite");
    setup.dictionaries = &_localsBLoC;
    setup.onBackgroundError = [self](std::exception_ptr error, bool resetRequired,
                                     const QString& stackTrace) {
        if (!self)
            return;
        if (resetRequired) {
            startDetached(self->recoverExpiredLocalCache());
            return;
        }
        debugPrint(QStringLiteral("Local-cache background sync failed: ") + blocProviderErrorText(error) +
                   QLatin1Char('\n') + stackTrace);
    };
    setup.onActiveUnprojected = [self](const QString& ns, const QString& id) {
        debugPrint(QStringLiteral("Local-cache active projection invariant violated: ") + ns +
                   QLatin1Char('/') + id);
        if (!self || !self->_localCache)
            return;
        const LocalCacheNamespaceDefinition* definition = LocalCacheNamespaceCatalog::find(ns);
        if (!definition)
            return;
        self->_localCache->wake(definition->source());
    };
    LiveDataFactory& factory = _options.liveData ? *_options.liveData : LiveDataBackend::production();
    std::unique_ptr<LiveDataLocalCache> cache = co_await factory.openLocalCache(std::move(setup));
    if (!self)
        co_return;
    _localCache = std::move(cache);
}

void BlocProvider::initializeSse() {
    if (_eventStream)
        return;
    QPointer<BlocProvider> self(this);
    LiveDataFactory::EventStreamSetup setup;
    setup.onAuthenticationRequired = [self] {
        if (self)
            self->handleSseAuthenticationRequired();
    };
    setup.canReadNodes = [self] {
        return self && self->userDetailBLoC().hasResource(QStringLiteral("basic_node_r"));
    };
    setup.loadNodeChangeCount = [self]() -> QCoro::Task<qint64> {
        if (!self)
            throw StateError(QStringLiteral("The app-wide state holder is gone"));
        return self->loadNodeChangeCount();
    };
    setup.publishNodeChangeCount = [self](qint64 count) {
        if (self)
            self->nodeChangeCountBLoC().update(count);
    };
    setup.localCache = _localCache.get();
    LiveDataFactory& factory = _options.liveData ? *_options.liveData : LiveDataBackend::production();
    _eventStream = factory.createEventStream(std::move(setup));
    if (_eventStream) {
        connect(_eventStream.get(), &LiveDataEventStream::statusChanged, this,
                [this](const SseConnectionStatus& status) { _sseStatus->setValue(status); });
        _sseStatus->setValue(_eventStream->status());
    }

    connect(_userDetailBLoC, &UserDetailBLoC::changed, this,
            [this] { onUserDetailChanged(_userDetailBLoC->value()); });
    connect(_localTenantBLoC, &SingleValBLoCBase::changed, this, [this] { queueSseReconcile(); });
    queueSseReconcile();
}

void BlocProvider::onUserDetailChanged(const UserDetailVo& detail) {
    if (!detail.id) {
        _realtimeStopped = true;
        _selectedRealtimeTenantId.reset();
        _activeRealtimeTenantId.reset();
        _liveDataActive->setValue(false);
        startDetached(stopLocalCacheSession());
    } else {
        _realtimeStopped = false;
    }
    queueSseReconcile();
}

bool BlocProvider::sseWanted() const {
    const UserDetailVo& detail = _userDetailBLoC->value();
    return !_realtimeStopped && detail.id && _selectedRealtimeTenantId && *_selectedRealtimeTenantId != 0 &&
           hasTenantAccess(detail, *_selectedRealtimeTenantId);
}

void BlocProvider::queueSseReconcile() {
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    const QFuture<void> previous = _sseTransition;
    _sseTransition = promise->future();
    startDetached(blocProviderSettle(
        blocProviderChain(previous, this, [](BlocProvider& provider) { return provider.reconcileSse(); }),
        promise));
}

QCoro::Task<> BlocProvider::reconcileSse() {
    if (!_eventStream)
        co_return;
    if (sseWanted()) {
        const bool canReadNodes = _userDetailBLoC->hasResource(QStringLiteral("basic_node_r"));
        const bool tenantActive = _activeRealtimeTenantId == _selectedRealtimeTenantId;
        co_await _eventStream->reconcile(canReadNodes, tenantActive, *_selectedRealtimeTenantId);
    } else {
        co_await _eventStream->stop();
    }
}

void BlocProvider::handleSseAuthenticationRequired() {
    if (!_userDetailBLoC->value().id)
        return;
    _userDetailBLoC->update(UserDetailVo());
    // After the screens have taken the sign-out in.
    QTimer::singleShot(0, this, [] {
        QObject* home = homeKey().current();
        if (!home)
            return;
        try {
            InfoUtils::goToLogin(home);
        } catch (...) {
            debugPrint(QStringLiteral("Unable to open login after SSE expiry: ") +
                       blocProviderErrorText(std::current_exception()));
        }
    });
}

void BlocProvider::beginRealtimeTenantSelection(qint64 tenantId) {
    _realtimeStopped = false;
    _selectedRealtimeTenantId = tenantId;
    _activeRealtimeTenantId.reset();
    _liveDataActive->setValue(false);
    queueSseReconcile();
}

void BlocProvider::activateRealtimeTenant(qint64 tenantId) {
    if (tenantId != _localTenantBLoC->value())
        return;
    _realtimeStopped = false;
    _selectedRealtimeTenantId = tenantId;
    _activeRealtimeTenantId = tenantId;
    _liveDataActive->setValue(true);
    queueSseReconcile();
}

QCoro::Task<> BlocProvider::prepareLocalCacheTenant(qint64 tenantId) {
    QPointer<BlocProvider> self(this);
    co_await QFuture<void>(_initializationFuture);
    if (!self)
        co_return;
    if (!_localCache || !_localCache->hasHistoricalResolver())
        throw StateError(QStringLiteral("Reliable Local-cache failed to initialize"));
    beginRealtimeTenantSelection(tenantId);
    co_await QFuture<void>(_sseTransition);
    if (!self || !_localCache)
        co_return;
    _localCache->startResolverSession();
    co_await _localCache->prepareTenant(tenantId);
}

QCoro::Task<> BlocProvider::stopRealtime() {
    QPointer<BlocProvider> self(this);
    _realtimeStopped = true;
    _selectedRealtimeTenantId.reset();
    _activeRealtimeTenantId.reset();
    _liveDataActive->setValue(false);
    queueSseReconcile();
    co_await stopLocalCacheSession();
    if (!self)
        co_return;
    co_await QFuture<void>(_sseTransition);
}

QCoro::Task<> BlocProvider::stopLocalCacheSession() {
    if (!_localCache)
        co_return;
    if (_localCache->hasHistoricalResolver())
        _localCache->stopResolver();
    co_await _localCache->stop();
}

QCoro::Task<> BlocProvider::repairLocalCache(std::function<QCoro::Task<>()> callback,
                                             LocalCacheResetReason reason) {
    QPointer<BlocProvider> self(this);
    co_await QFuture<void>(_initializationFuture);
    if (!self)
        co_return;
    if (!_localCache)
        throw StateError(QStringLiteral("Reliable Local-cache failed to initialize"));
    // Named, not a temporary of the awaited expression: g++ 12 destroys such temporaries twice.
    std::function<QCoro::Task<>()> beforeReset = [self, callback]() -> QCoro::Task<> {
        if (self && self->_localCache && self->_localCache->hasHistoricalResolver())
            self->_localCache->stopResolver();
        return callback ? callback() : blocProviderNothing();
    };
    co_await _localCache->repairActiveTenant(reason, std::move(beforeReset));
    if (!self)
        co_return;
    _realtimeStopped = true;
    _selectedRealtimeTenantId.reset();
    _activeRealtimeTenantId.reset();
    _liveDataActive->setValue(false);
    queueSseReconcile();
    co_await QFuture<void>(_sseTransition);
}

QCoro::Task<> BlocProvider::recoverExpiredLocalCache() {
    if (_recoveringLocalCache)
        co_return;
    _recoveringLocalCache = true;
    QPointer<BlocProvider> self(this);
    try {
        std::function<QCoro::Task<>()> leaveTenant = [self]() -> QCoro::Task<> {
            // The user must enter the tenant again.
            if (QObject* home = homeKey().current()) {
                InfoUtils::goToLogin(home);
            } else if (self) {
                self->localTenantBLoC().update(0);
            }
            return blocProviderNothing();
        };
        co_await repairLocalCache(std::move(leaveTenant), LocalCacheResetReason::serverRequired);
    } catch (...) {
        debugPrint(QStringLiteral("Local-cache automatic reset recovery failed: ") +
                   blocProviderErrorText(std::current_exception()) + QLatin1Char('\n'));
    }
    if (self)
        _recoveringLocalCache = false;
}
