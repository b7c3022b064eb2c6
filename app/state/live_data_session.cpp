#include "state/live_data_session.h"

#include "dao/app_dio.h"
#include "dao/sys_dao.h"
#include "model/sys/user_detail_vo.h"
#include "repository/local_cache/local_cache_namespace_catalog.h"
#include "services/sse/sse_event_manager.h"
#include "state/live_data_backend.h"
#include "state/live_data_ports.h"
#include "state/local_tenant_bloc.h"
#include "state/user_detail_bloc.h"
#include "utils/app_preferences.h"
#include "utils/debug_print.h"
#include "utils/detached_task.h"
#include "utils/errors.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QList>
#include <QMetaObject>
#include <QPromise>
#include <exception>
#include <utility>

namespace {

const QString& liveDataSessionPreferenceKey() {
    static const QString key = QStringLiteral("localTenantId");
    return key;
}

const QString& liveDataSessionHeaderName() {
    static const QString name = QStringLiteral("data-tenant");
    return name;
}

QCoro::Task<> liveDataSessionNothing() {
    co_return;
}

QCoro::Task<bool> liveDataSessionFalse() {
    co_return false;
}

QCoro::Task<bool> liveDataSessionAwait(QFuture<bool> future) {
    co_return co_await future;
}

// Resumes in a later turn of the event loop, so that selections made in the same turn
// as the request have been made before the entry looks at them.
QCoro::Task<> liveDataSessionNextTurn() {
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    const QFuture<void> future = promise->future();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [promise] { promise->finish(); }, Qt::QueuedConnection);
    co_await future;
}

QCoro::Task<> liveDataSessionRequestHistorical(QPointer<LiveDataSession> session, QString ns, QString id) {
    try {
        if (session)
            co_await session->resolveHistorical(ns, id);
    } catch (...) {
        debugPrint(QStringLiteral("Historical Local-cache resolve failed: ") +
                   describeError(std::current_exception()));
    }
}

}  // namespace

LiveDataSession::LiveDataSession(UserDetailBLoC& user, const LinkedHashMap<LocalBLoC*>& dictionaries,
                                 LiveDataSessionHooks hooks, QObject* parent)
    : QObject(parent)
    , _user(user)
    , _dictionaries(dictionaries)
    , _hooks(std::move(hooks))
    , _startup(readyFuture()) {
    if (!_hooks.liveData)
        _ownFactory = LiveDataBackend::createFactory();
    _tenant = new LocalTenantBLoC(this);
    _sseStatus = new ValueNotifier<SseConnectionStatus>(SseConnectionStatus{}, this);
    _liveDataActive = new ValueNotifier<bool>(false, this);
    // Connected first, so that the header is right before anyone hears of the new tenant.
    connect(_tenant, &SingleValBLoCBase::changed, this, [this] { setRequestTenant(_tenant->value()); });
}

LiveDataSession::~LiveDataSession() = default;

ValueNotifier<SseConnectionStatus>& LiveDataSession::sseStatus() {
    return *_sseStatus;
}

SseEventManager* LiveDataSession::sseManager() const {
    return _eventStream ? _eventStream->manager() : nullptr;
}

LocalCacheSyncCoordinator* LiveDataSession::localCacheCoordinator() const {
    return _localCache ? _localCache->syncCoordinator() : nullptr;
}

LiveDataFactory& LiveDataSession::factory() {
    return _hooks.liveData ? *_hooks.liveData : *_ownFactory;
}

bool LiveDataSession::hasTenantAccess(const UserDetailVo& detail, qint64 tenantId) {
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

// ---- start-up ---------------------------------------------------------------------

QCoro::Task<> LiveDataSession::openLocalCache(QString folder) {
    if (_localCache)
        co_return;
    QPointer<LiveDataSession> self(this);
    LiveDataFactory::LocalCacheSetup setup;
    setup.databasePath = folder + QStringLiteral("/local-cache.sqlite");
    setup.dictionaries = &_dictionaries;
    setup.alive = [self] { return !self.isNull(); };
    setup.onBackgroundError = [self](std::exception_ptr error, bool resetRequired,
                                     const QString& stackTrace) {
        if (!self)
            return;
        if (resetRequired) {
            startDetached(self->recoverExpiredLocalCache());
            return;
        }
        debugPrint(QStringLiteral("Local-cache background sync failed: ") + describeError(error) +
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
    std::unique_ptr<LiveDataLocalCache> cache = co_await factory().openLocalCache(std::move(setup));
    if (!self)
        co_return;
    _localCache = std::move(cache);
}

void LiveDataSession::restoreStoredTenant(std::optional<qint64> stored) {
    _selection.remembered = stored;
    if (stored && *stored != 0)
        setRequestTenant(*stored);
}

void LiveDataSession::startEventStream() {
    if (_eventStream)
        return;
    QPointer<LiveDataSession> self(this);
    LiveDataFactory::EventStreamSetup setup;
    setup.onAuthenticationRequired = [self] {
        if (self && self->_hooks.onAuthenticationRequired)
            self->_hooks.onAuthenticationRequired();
    };
    setup.canReadNodes = [self] { return self && self->_user.hasResource(QStringLiteral("basic_node_r")); };
    setup.loadNodeChangeCount = [self]() -> QCoro::Task<qint64> {
        if (!self || !self->_hooks.loadNodeChangeCount)
            throw StateError(QStringLiteral("The app-wide state holder is gone"));
        return self->_hooks.loadNodeChangeCount();
    };
    setup.publishNodeChangeCount = [self](qint64 count) {
        if (self && self->_hooks.publishNodeChangeCount)
            self->_hooks.publishNodeChangeCount(count);
    };
    setup.localCache = _localCache.get();
    _eventStream = factory().createEventStream(std::move(setup));
    if (_eventStream) {
        connect(_eventStream.get(), &LiveDataEventStream::statusChanged, this,
                [this](const SseConnectionStatus& status) { _sseStatus->setValue(status); });
        _sseStatus->setValue(_eventStream->status());
    }
    connect(&_user, &UserDetailBLoC::changed, this, [this] { onUserDetailChanged(); });
    connect(_tenant, &SingleValBLoCBase::changed, this, [this] { queueSseReconcile(); });
    queueSseReconcile();
}

// ---- the selection and what follows from it ----------------------------------------

void LiveDataSession::setRequestTenant(std::optional<qint64> tenantId) {
    _selection.requestTenant = tenantId;
    AppDio& dio = AppDio::instance();
    if (tenantId)
        dio.setTenantHeader(*tenantId);
    else
        dio.removeDefaultHeader(liveDataSessionHeaderName());
}

void LiveDataSession::rememberTenant(std::optional<qint64> tenantId) {
    _selection.remembered = tenantId;
    if (!AppSp::hasPresf()) {
        debugPrint(QStringLiteral("localTenantId not stored: the preferences store is not open"));
        return;
    }
    AppPreferences& preferences = AppSp::presf();
    const bool written = tenantId ? preferences.setInt(liveDataSessionPreferenceKey(), *tenantId)
                                  : preferences.remove(liveDataSessionPreferenceKey());
    if (!written)
        debugPrint(QStringLiteral("localTenantId could not be written"));
}

void LiveDataSession::select(qint64 tenantId, bool publish) {
    beginRealtimeTenantSelection(tenantId);
    if (_selection.selected != tenantId)
        ++_selectionGeneration;
    _selection.selected = tenantId;
    _selection.unpublished = !publish && tenantId != _tenant->value();
    rememberTenant(tenantId);
    setRequestTenant(tenantId);
    if (publish)
        _tenant->update(tenantId);
}

bool LiveDataSession::isCurrentSelection(qint64 tenantId, quint64 generation) const {
    return _selection.selected == tenantId && generation == _selectionGeneration &&
           (tenantId == _tenant->value() || _selection.unpublished);
}

void LiveDataSession::restore(const Replaced& replaced) {
    ++_selectionGeneration;
    _selection.selected = replaced.selection.selected;
    _selection.unpublished = replaced.selection.unpublished;
    if (_tenant->value() != replaced.publishedTenant)
        _tenant->update(replaced.publishedTenant);
    setRequestTenant(replaced.selection.requestTenant);
    rememberTenant(replaced.selection.remembered);
}

// ---- enterprise entry --------------------------------------------------------------

QCoro::Task<bool> LiveDataSession::enterTenant(qint64 tenantId, bool publishSelection, bool updateSelection) {
    const Replaced replaced{_selection, _tenant->value()};
    if (!updateSelection && _tenant->value() != tenantId)
        return liveDataSessionFalse();
    select(tenantId, updateSelection && publishSelection);
    const quint64 generation = _selectionGeneration;

    if (const auto running = _entries.constFind(tenantId);
        running != _entries.constEnd() && running->generation == generation)
        return liveDataSessionAwait(running->future);

    const quint64 serial = ++_nextEntrySerial;
    QPointer<LiveDataSession> self(this);
    auto entry = [self, tenantId, generation, serial, replaced]() {
        return runEntry(self, tenantId, generation, serial, replaced);
    };
    const QFuture<bool> future = _entryQueue.enqueue(std::move(entry));
    _entries.insert(tenantId, Entry{generation, serial, future});
    return liveDataSessionAwait(future);
}

QCoro::Task<bool> LiveDataSession::runEntry(QPointer<LiveDataSession> self, qint64 tenantId,
                                            quint64 generation, quint64 serial, Replaced replaced) {
    co_await liveDataSessionNextTurn();
    bool prepared = false;
    std::exception_ptr failure;
    try {
        prepared = co_await entrySteps(self, tenantId, generation, std::move(replaced));
    } catch (...) {
        failure = std::current_exception();
    }
    // Removed before the callers resume, so that a new request starts a new entry.
    if (self) {
        const auto it = self->_entries.constFind(tenantId);
        if (it != self->_entries.constEnd() && it->serial == serial)
            self->_entries.erase(it);
    }
    if (failure)
        std::rethrow_exception(failure);
    co_return prepared;
}

QCoro::Task<bool> LiveDataSession::entrySteps(QPointer<LiveDataSession> self, qint64 tenantId,
                                              quint64 generation, Replaced replaced) {
    if (!self || !self->isCurrentSelection(tenantId, generation))
        co_return false;
    std::exception_ptr failure;
    try {
        const UserDetailVo detail = co_await SysDao::loadAuthorizedUser();
        if (!self || !self->isCurrentSelection(tenantId, generation))
            co_return false;
        self->_user.update(detail);
        co_await self->prepareLocalCacheTenant(tenantId);
        if (!self || !self->isCurrentSelection(tenantId, generation))
            co_return false;
        self->_user.update(detail);
        self->activateRealtimeTenant(tenantId);
        co_return true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (self && self->isCurrentSelection(tenantId, generation)) {
        self->restore(replaced);
        try {
            co_await self->stopRealtime();
        } catch (...) {
            debugPrint(QStringLiteral("停止实时通道异常: ") + describeError(std::current_exception()));
        }
    }
    std::rethrow_exception(failure);
}

QCoro::Task<> LiveDataSession::leaveTenant() {
    QList<qint64> affected;
    if (const qint64 current = _tenant->value(); current != 0)
        affected << current;
    if (_selection.selected && *_selection.selected != 0)
        affected << *_selection.selected;
    ++_selectionGeneration;
    _selection.selected.reset();
    _selection.unpublished = false;
    for (const qint64 tenantId : affected)
        _entries.remove(tenantId);
    co_await stopRealtime();
}

// ---- live data ---------------------------------------------------------------------

void LiveDataSession::dropRealtime() {
    _realtimeStopped = true;
    _selectedRealtimeTenantId.reset();
    _activeRealtimeTenantId.reset();
    _liveDataActive->setValue(false);
}

void LiveDataSession::onUserDetailChanged() {
    if (!_user.value().id) {
        dropRealtime();
        startDetached(stopLocalCacheSession());
    } else {
        _realtimeStopped = false;
    }
    queueSseReconcile();
}

bool LiveDataSession::sseWanted() const {
    const UserDetailVo& detail = _user.value();
    return !_realtimeStopped && detail.id && _selectedRealtimeTenantId && *_selectedRealtimeTenantId != 0 &&
           hasTenantAccess(detail, *_selectedRealtimeTenantId);
}

void LiveDataSession::queueSseReconcile() {
    QPointer<LiveDataSession> self(this);
    auto reconcile = [self]() -> QCoro::Task<> {
        return self ? self->reconcileSse() : liveDataSessionNothing();
    };
    _sseTransition = _sseQueue.enqueue(std::move(reconcile));
}

QCoro::Task<> LiveDataSession::reconcileSse() {
    if (!_eventStream)
        co_return;
    try {
        if (sseWanted()) {
            const bool canReadNodes = _user.hasResource(QStringLiteral("basic_node_r"));
            const bool tenantActive = _activeRealtimeTenantId == _selectedRealtimeTenantId;
            co_await _eventStream->reconcile(canReadNodes, tenantActive, *_selectedRealtimeTenantId);
        } else {
            co_await _eventStream->stop();
        }
    } catch (...) {
        debugPrint(QStringLiteral("SSE transition failed: ") + describeError(std::current_exception()));
        throw;
    }
}

void LiveDataSession::beginRealtimeTenantSelection(qint64 tenantId) {
    _realtimeStopped = false;
    _selectedRealtimeTenantId = tenantId;
    _activeRealtimeTenantId.reset();
    _liveDataActive->setValue(false);
    queueSseReconcile();
}

void LiveDataSession::activateRealtimeTenant(qint64 tenantId) {
    if (tenantId != _tenant->value())
        return;
    _realtimeStopped = false;
    _selectedRealtimeTenantId = tenantId;
    _activeRealtimeTenantId = tenantId;
    _liveDataActive->setValue(true);
    queueSseReconcile();
}

QCoro::Task<> LiveDataSession::prepareLocalCacheTenant(qint64 tenantId) {
    QPointer<LiveDataSession> self(this);
    co_await QFuture<void>(_startup);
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

QCoro::Task<> LiveDataSession::stopRealtime() {
    QPointer<LiveDataSession> self(this);
    dropRealtime();
    queueSseReconcile();
    co_await stopLocalCacheSession();
    if (!self)
        co_return;
    co_await QFuture<void>(_sseTransition);
}

QCoro::Task<> LiveDataSession::stopLocalCacheSession() {
    if (!_localCache)
        co_return;
    if (_localCache->hasHistoricalResolver())
        _localCache->stopResolver();
    co_await _localCache->stop();
}

QCoro::Task<> LiveDataSession::repairLocalCache(std::function<QCoro::Task<>()> callback,
                                                LocalCacheResetReason reason) {
    QPointer<LiveDataSession> self(this);
    co_await QFuture<void>(_startup);
    if (!self)
        co_return;
    if (!_localCache)
        throw StateError(QStringLiteral("Reliable Local-cache failed to initialize"));
    // Named, not a temporary of the awaited expression: g++ 12 destroys such temporaries twice.
    std::function<QCoro::Task<>()> beforeReset = [self, callback]() -> QCoro::Task<> {
        if (self && self->_localCache && self->_localCache->hasHistoricalResolver())
            self->_localCache->stopResolver();
        return callback ? callback() : liveDataSessionNothing();
    };
    co_await _localCache->repairActiveTenant(reason, std::move(beforeReset));
    if (!self)
        co_return;
    dropRealtime();
    queueSseReconcile();
    co_await QFuture<void>(_sseTransition);
}

QCoro::Task<> LiveDataSession::recoverExpiredLocalCache() {
    if (_recoveringLocalCache)
        co_return;
    _recoveringLocalCache = true;
    QPointer<LiveDataSession> self(this);
    try {
        std::function<QCoro::Task<>()> leaveTenant = [self]() -> QCoro::Task<> {
            // The user must enter the tenant again.
            if (self && !(self->_hooks.goToLogin && self->_hooks.goToLogin()))
                self->_tenant->update(0);
            return liveDataSessionNothing();
        };
        co_await repairLocalCache(std::move(leaveTenant), LocalCacheResetReason::serverRequired);
    } catch (...) {
        debugPrint(QStringLiteral("Local-cache automatic reset recovery failed: ") +
                   describeError(std::current_exception()) + QLatin1Char('\n'));
    }
    if (self)
        _recoveringLocalCache = false;
}

QCoro::Task<BasicLocalVoPtr> LiveDataSession::resolveHistorical(QString ns, QString id) {
    QPointer<LiveDataSession> self(this);
    co_await QFuture<void>(_startup);
    if (!self || !_localCache || !_localCache->hasHistoricalResolver())
        co_return BasicLocalVoPtr();
    co_return co_await _localCache->resolveHistorical(ns, id);
}

void LiveDataSession::requestHistorical(const QString& ns, const QString& id) {
    startDetached(liveDataSessionRequestHistorical(this, ns, id));
}
