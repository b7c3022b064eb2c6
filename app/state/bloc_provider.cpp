#include "state/bloc_provider.h"

#include "dao/app_dio.h"
#include "dao/common_dao.h"
#include "dao/sys_dao.h"
#include "rxdart/biz_tag_card_scan_bloc.h"
#include "services/customer_flow/customer_flow_customer_memory.h"
#include "repository/local_cache/local_cache_namespace_catalog.h"
#include "services/sse/sse_event_manager.h"
#include "state/dictionary_bloc.h"
#include "state/immersive_mode_bloc.h"
#include "state/live_data_session.h"
#include "state/local_bloc.h"
#include "state/local_material_bloc.h"
#include "state/local_tenant_bloc.h"
#include "state/local_unit_bloc.h"
#include "state/user_detail_bloc.h"
#include "utils/app_clock.h"
#include "utils/app_global_keys.h"
#include "utils/app_preferences.h"
#include "utils/app_scope.h"
#include "utils/async.h"
#include "utils/biz_tag_scan_diagnostics.h"
#include "utils/debug_print.h"
#include "utils/detached_task.h"
#include "utils/errors.h"
#include "utils/info_utils.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>
#include <cmath>

namespace {

// The state holder of the installed app scope.
struct BlocProviderInstance {
    QPointer<BlocProvider> provider;
};

BlocProvider* blocProviderInstance() {
    AppScope* scope = AppScope::current();
    const BlocProviderInstance* set = scope ? scope->find<BlocProviderInstance>() : nullptr;
    return set ? set->provider.data() : nullptr;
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

// The preferences store; a damaged file is deleted and opened afresh once.
std::shared_ptr<AppPreferences> blocProviderOpenPreferences() {
    const QString path = AppPreferences::defaultFilePath();
    try {
        return AppPreferences::open(path);
    } catch (const std::exception&) {
        const QString firstText = describeError(std::current_exception());
        consolePrint(QStringLiteral("读取本地配置失败，配置文件可能已损坏: ") + firstText);
        if (QFileInfo::exists(path)) {
            try {
                if (!QFile::remove(path))
                    throw StateError(QStringLiteral("cannot delete ") + path);
                consolePrint(QStringLiteral("已成功删除损坏的配置文件，尝试重新初始化..."));
                return AppPreferences::open(path);
            } catch (...) {
                consolePrint(QStringLiteral("自动修复失败，无法删除损坏文件: ") +
                             describeError(std::current_exception()));
            }
        }
        throw;
    }
}

}  // namespace

BlocProvider::BlocProvider(Options options, QObject* parent) : QObject(parent), _options(std::move(options)) {
    _loadingBLoC = new SingleValBLoC<bool>(true, this);
    _nodeChangeCountBLoC = new SingleValBLoC<qint64>(0, this);
    _immersiveModeBLoC = new ImmersiveModeBLoC(_options.setFullScreen, bool(_options.setFullScreen), this);
    _customerFlowCustomerMemory = std::make_unique<CustomerFlowCustomerMemory>();
    _bizTagScanDiagnostics = std::make_unique<BizTagScanDiagnostics>(AppClock::system());
    _bizTagCardScanBLoC = std::make_unique<BizTagCardScanBLoC>(*_bizTagScanDiagnostics, AppClock::system());
    _userDetailBLoC = new UserDetailBLoC(this);
    _dictionaryBLoC = new DictionaryBLoC(this);
    _unitBloc = new LocalUnitBloc(this);
    _materialBloc = new LocalMaterialBloc(this);
    _initFailure = new ValueNotifier<QString>(QString(), this);

    if (AppScope* scope = AppScope::current())
        scope->service<BlocProviderInstance>().provider = this;

    for (const QString& name : blocProviderLocalNames()) {
        if (name == u"unit")
            _localsBLoC.insert(name, _unitBloc);
        else if (name == u"material")
            _localsBLoC.insert(name, _materialBloc);
        else
            _localsBLoC.insert(name, new LocalBLoC(this));
    }
    LocalUnitBloc::setAppUnitBloc(_unitBloc);
    QPointer<BlocProvider> self(this);
    LocalCacheNamespaceCatalog::validateAppBindings(BasicLocalVo::readerNamespaces(), _localsBLoC.keys());
    if (!_localsBLoC.contains(QStringLiteral("item")))
        throw StateError(QStringLiteral("The item dictionary is missing"));

    LiveDataSessionHooks hooks;
    hooks.liveData = _options.liveData;
    hooks.onAuthenticationRequired = [self] {
        if (self)
            self->handleSseAuthenticationRequired();
    };
    hooks.loadNodeChangeCount = [self]() -> QCoro::Task<qint64> {
        if (!self)
            throw StateError(QStringLiteral("The app-wide state holder is gone"));
        return self->loadNodeChangeCount();
    };
    hooks.publishNodeChangeCount = [self](qint64 count) {
        if (self)
            self->nodeChangeCountBLoC().update(count);
    };
    hooks.goToLogin = [] {
        QObject* home = homeKey().current();
        if (!home)
            return false;
        InfoUtils::goToLogin(home);
        return true;
    };
    _session = std::make_unique<LiveDataSession>(*_userDetailBLoC, _localsBLoC, std::move(hooks));

    // Code without a screen of its own (notices, the session-over handling) signs the
    // user out through this holder.
    InfoUtils::setSignedOutPublisher([self] {
        if (self)
            self->userDetailBLoC().update(UserDetailVo());
    });

    startInit();
}

BlocProvider::~BlocProvider() {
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

LocalTenantBLoC& BlocProvider::localTenantBLoC() {
    return _session->tenant();
}

ValueNotifier<SseConnectionStatus>& BlocProvider::sseStatus() {
    return _session->sseStatus();
}

ValueNotifier<bool>& BlocProvider::liveDataActive() {
    return _session->liveDataActive();
}

LocalBLoC* BlocProvider::local(const QString& ns) const {
    return _localsBLoC.value(ns);
}

std::optional<DictionaryEntries> BlocProvider::heldDictionary(const QString& key) const {
    const auto& held = _dictionaryBLoC->map();
    if (auto it = held.constFind(key); it != held.constEnd())
        return *it;
    return std::nullopt;
}

bool BlocProvider::startDictionaryLoad(const QString& key) {
    return _dictionaryBLoC->startLoading(key);
}

void BlocProvider::finishDictionaryLoad(const QString& key) {
    _dictionaryBLoC->finishLoading(key);
}

void BlocProvider::storeDictionary(const QString& key, const DictionaryEntries& entries) {
    _dictionaryBLoC->update(key, entries);
}

BasicLocalVoPtr BlocProvider::heldLocalRecord(const QString& ns, const QString& id) const {
    LocalBLoC* dictionary = local(ns);
    return dictionary ? dictionary->get(id) : BasicLocalVoPtr();
}

QCoro::Task<BasicLocalVoPtr> BlocProvider::resolveHistoricalRecord(QString ns, QString id) {
    return _session->resolveHistorical(std::move(ns), std::move(id));
}

// ---- initialisation ----------------------------------------------------------------

void BlocProvider::startInit() {
    if (_initializing)
        return;
    _initializing = true;
    _initializationFuture = shareTask(init());
    _session->setStartup(_initializationFuture);
}

void BlocProvider::retryInit() {
    if (_initializing || _initFailure->value().isEmpty())
        return;
    _initFailure->setValue(QString());
    startInit();
}

QCoro::Task<> BlocProvider::init() {
    QPointer<BlocProvider> self(this);
    std::optional<qint64> storedTenant;
    try {
        std::shared_ptr<AppPreferences> preferences = blocProviderOpenPreferences();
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
        co_await _session->openLocalCache(folder);
        if (!self)
            co_return;
        storedTenant = preferences->getInt(QStringLiteral("localTenantId"));
        _session->restoreStoredTenant(storedTenant);
        _session->startEventStream();
    } catch (...) {
        if (!self)
            co_return;
        const QString message = QStringLiteral("初始化过程发生致命且无法自动恢复的错误: ") +
                                describeError(std::current_exception());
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
        consolePrint(QStringLiteral("获取 TenantModel 失败: ") + describeError(std::current_exception()));
    }
    _initializing = false;
    _loadingBLoC->update(false);
}

void BlocProvider::updateUserDetail(UserDetailVo detail, std::optional<qint64> tenantId) {
    _userDetailBLoC->update(detail);
    if (tenantId && *tenantId != 0)
        localTenantBLoC().update(*tenantId);
    const qint64 current = localTenantBLoC().value();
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
                       describeError(std::current_exception()));
        }
    });
}
