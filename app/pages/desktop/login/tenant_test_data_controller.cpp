#include "pages/desktop/login/tenant_test_data_controller.h"

#include "components/desktop/navigation/desktop_workspace.h"
#include "components/desktop/navigation/router.h"
#include "components/mobile/mobile_enter_service.h"
#include "dao/app_dio.h"
#include "dao/http_client.h"
#include "dao/http_exception.h"
#include "dao/tenant_test_data_dao.h"
#include "services/tenant_test_data/tenant_test_data_registry.h"
#include "state/bloc_provider.h"
#include "state/local_tenant_bloc.h"
#include "state/user_detail_bloc.h"
#include "utils/app_clock.h"
#include "utils/async.h"
#include "utils/debug_print.h"
#include "utils/errors.h"

#include <QCoroFuture>
#include <QPointer>

namespace {

QString tenantTestDataErrorTypeName(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const StateError&) {
        return QStringLiteral("StateError");
    } catch (const ArgumentError&) {
        return QStringLiteral("ArgumentError");
    } catch (const UnsupportedError&) {
        return QStringLiteral("UnsupportedError");
    } catch (const std::exception&) {
        return QStringLiteral("Exception");
    } catch (...) {
        return QStringLiteral("Object");
    }
}

}  // namespace

DesktopTenantTestDataController::DesktopTenantTestDataController(ClientFor clientFor, Leave leave,
                                                                 OptionsFor optionsFor, Recover recover,
                                                                 std::shared_ptr<RebuildRegistry> registry,
                                                                 AppClock& clock)
    : _clientFor(std::move(clientFor))
    , _leave(std::move(leave))
    , _optionsFor(std::move(optionsFor))
    , _recover(std::move(recover))
    , _clock(clock)
    , _registry(std::move(registry))
    , _anchor(clock.now()) {
    _runner = std::make_unique<TenantTestDataRunner>(_registry, [this] { return _anchor; });
}

DesktopTenantTestDataController::~DesktopTenantTestDataController() = default;

void DesktopTenantTestDataController::notify() {
    if (!_disposed)
        Q_EMIT changed();
}

void DesktopTenantTestDataController::replaceTemplates(std::shared_ptr<RebuildRegistry> registry,
                                                       std::optional<QString> directoryPath) {
    if (running())
        throw StateError(QStringLiteral("重建执行期间不能切换数据目录"));
    _registry = std::move(registry);
    _directoryPath = std::move(directoryPath);
    _runner = std::make_unique<TenantTestDataRunner>(_registry, [this] { return _anchor; });
}

void DesktopTenantTestDataController::prepareConfirmation() {
    if (!running())
        _anchor = _clock.now();
}

QString DesktopTenantTestDataController::anchorAt() const {
    return RebuildAnchor::fromDateTime(_anchor.toUTC()).anchorAt();
}

bool DesktopTenantTestDataController::successful() const {
    if (_report)
        return _report->successful();
    if (_clearResult)
        return _clearResult->successful();
    return false;
}

bool DesktopTenantTestDataController::permits(const TenantTestDataOptionsVo& options) {
    return options.supportsAdmission() && options.eligible == true && options.targetTenantId &&
           !options.targetTenantId->isEmpty() &&
           (options.allowBusinessClear == true || options.allowAllClear == true || options.allowRebuild == true) &&
           options.capabilities.contains(QStringLiteral("native-tenant-rbac-v1")) &&
           options.capabilities.contains(QStringLiteral("scoped-clear-v1")) &&
           options.capabilities.contains(QStringLiteral("local-cache-reset-v1"));
}

QFuture<void> DesktopTenantTestDataController::execute(std::optional<TenantTestDataClearMode> mode, qint64 target,
                                                       std::optional<RebuildManifest> manifest) {
    if (_running)
        return *_running;
    if (mode.has_value() == manifest.has_value())
        throw ArgumentError(QStringLiteral("Choose a clear mode or a registered template"));
    if (manifest)
        _registry->require(manifest->id, manifest->version);
    if (target <= 0)
        throw ArgumentError(QStringLiteral("Invalid argument (target): ") + QString::number(target));
    ++_roundCount;
    _roundId = QStringLiteral("desktop-") + QString::number(_clock.now().toMSecsSinceEpoch() * 1000) +
               QStringLiteral("-") + QString::number(_roundCount);
    _progress = RebuildProgress{QStringLiteral("preflight"), std::nullopt, 0, 0};
    _report.reset();
    _clearResult.reset();
    _writeState.reset();
    _refreshed.reset();
    _error.reset();
    QFuture<void> future = shareTask(round(target, mode, std::move(manifest)));
    if (!future.isFinished())
        _running = future;
    notify();
    return future;
}

void DesktopTenantTestDataController::dispose() {
    _disposed = true;
    disconnect(this, &DesktopTenantTestDataController::changed, nullptr, nullptr);
}

QCoro::Task<> DesktopTenantTestDataController::round(qint64 target, std::optional<TenantTestDataClearMode> mode,
                                                     std::optional<RebuildManifest> manifest) {
    // The round keeps its controller alive: the login page may let go of it meanwhile.
    std::shared_ptr<DesktopTenantTestDataController> self = shared_from_this();
    QString label = QStringLiteral("退出当前企业");
    bool clearSent = false;
    std::exception_ptr failure;
    try {
        std::shared_ptr<RebuildHttp> client = _clientFor(target);
        auto leaving = _leave();
        co_await std::move(leaving);
        if (mode) {
            label = QStringLiteral("读取目标企业清理资格");
            auto reading = _optionsFor(target);
            const std::optional<TenantTestDataOptionsVo> options = co_await std::move(reading);
            if (!options)
                throw FormatException(
                    QStringLiteral("服务端未返回可用目标，请核对有效成员身份、测试数据白名单及企业清理开关"));
            if (options->eligible != true || options->disabledReason) {
                const std::optional<QString>& reason = options->disabledReason;
                if (reason == QStringLiteral("clear_executor_unavailable"))
                    throw FormatException(QStringLiteral("服务端清理执行器尚未就绪，请部署支持清理的后端"));
                if (!reason || *reason == QLatin1String("target_unavailable"))
                    throw FormatException(
                        QStringLiteral("目标企业不可用，请核对有效成员身份、服务端测试数据白名单及企业清理开关"));
                throw FormatException(QStringLiteral("服务端未开放目标企业清理：") + *reason);
            }
            const bool allowed = *mode == TenantTestDataClearMode::business ? options->allowBusinessClear == true
                                                                             : options->allowAllClear == true;
            if (!permits(*options) || !allowed)
                throw FormatException(
                    QStringLiteral("服务端未支持所选清理范围或缺少清理所需能力，请更新后端并核对功能配置"));
            const QString targetTenantId = *options->targetTenantId;
            label = QStringLiteral("选择目标企业");
            auto choosing = client->chooseTarget();
            co_await std::move(choosing);
            label = QStringLiteral("清理预检");
            auto asking = client->preflight(targetTenantId, {}, *mode);
            const JsonObject preflight = co_await std::move(asking);
            const JsonNumber* protocol = preflight.value(u"protocolVersion").asNumber();
            if (!protocol || !protocol->isInteger() || protocol->toInt() != 1 ||
                preflight.value(u"targetTenantId") != JsonValue(targetTenantId) ||
                preflight.value(u"mode") != JsonValue(tenantTestDataClearModes().code(*mode)) ||
                preflight.value(u"ready") != JsonValue(true) ||
                preflight.value(u"inventoryVersion") != JsonValue(RebuildHttp::inventoryVersion()))
                throw FormatException(
                    QStringLiteral("服务端清理预检协议、范围或清单版本不兼容，请更新配套后端"));
            _progress = RebuildProgress{QStringLiteral("clear"), std::nullopt, 0, 1};
            notify();
            label = QStringLiteral("清理数据");
            clearSent = true;
            auto clearing = client->clear(targetTenantId, {}, *mode);
            _clearResult = co_await std::move(clearing);
            const bool done = _clearResult->successful();
            _writeState = done ? RebuildWriteState::confirmed
                               : _clearResult->outcome == QLatin1String("UNKNOWN") ? RebuildWriteState::unknown
                                                                                   : RebuildWriteState::failed;
            _progress = done ? RebuildProgress{QStringLiteral("completed"), std::nullopt, 1, 1}
                             : RebuildProgress{QStringLiteral("clear"), std::nullopt, 0, 1};
        } else {
            QPointer<DesktopTenantTestDataController> watched(this);
            QFuture<RebuildReport> running = _runner->run(
                client, *_roundId,
                [watched](const RebuildProgress& step) {
                    if (!watched)
                        return;
                    watched->_progress = step;
                    watched->notify();
                },
                manifest->id, manifest->version);
            _report = co_await running;
            _writeState = _report->writeState;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        const QString prefix = label + QStringLiteral("失败：");
        try {
            std::rethrow_exception(failure);
        } catch (const RebuildHttpFailure& error) {
            _writeState = error.writeState();
            _error = prefix + error.message().value_or(
                                  QStringLiteral("服务端请求未完成，请核对网络、登录状态及操作权限"));
        } catch (const HttpException& error) {
            _writeState = RebuildWriteState::failed;
            const std::optional<QString> message =
                error.response() ? RebuildHttpFailure::responseMessage(error.response()->data) : std::nullopt;
            _error = prefix + message.value_or(QStringLiteral("请求未取得有效响应（") +
                                               RebuildHttpFailure::transportKindName(error) +
                                               QStringLiteral("），请检查网络或服务端状态"));
        } catch (const FormatException& error) {
            _writeState = RebuildWriteState::failed;
            _error = prefix + error.message() + (clearSent ? QString() : QStringLiteral("；尚未发送清理请求"));
        } catch (...) {
            _writeState = RebuildWriteState::failed;
            _error = prefix + QStringLiteral("客户端处理异常（") + tenantTestDataErrorTypeName(failure) +
                     QStringLiteral("）") + (clearSent ? QString() : QStringLiteral("；尚未发送清理请求"));
        }
    }
    notify();
    Recover recover = _recover;
    std::function<QCoro::Task<>()> refresh = [recover, target]() { return recover(target); };
    auto refreshing = RebuildRefreshResult::run(std::move(refresh));
    const RebuildRefreshResult refreshed = co_await std::move(refreshing);
    _refreshed = refreshed.succeeded;
    _running.reset();
    notify();
}

DesktopTenantTestDataSession::DesktopTenantTestDataSession(BlocProvider& provider, Context context,
                                                           HttpClient& client,
                                                           CancelRemoteSupport cancelRemoteSupport)
    : _provider(provider)
    , _context(std::move(context))
    , _client(client)
    , _cancelRemoteSupport(std::move(cancelRemoteSupport)) {}

QCoro::Task<> DesktopTenantTestDataSession::leave() {
    desktopWorkspaceSession().retire();
    if (_cancelRemoteSupport) {
        try {
            auto cancelling = _cancelRemoteSupport(true);
            co_await std::move(cancelling);
        } catch (...) {
            debugPrint(QStringLiteral("取消遗留远程协助请求失败: ") + describeError(std::current_exception()));
        }
    }
    auto leaving = MobileEnterService::leaveTenant(_provider);
    co_await std::move(leaving);
    _provider.localTenantBLoC().update(0);
    const UserDetailVo& current = _provider.userDetailBLoC().value();
    UserDetailVo kept;
    kept.id = current.id;
    kept.name = current.name;
    kept.channel = current.channel;
    kept.username = current.username;
    kept.useDays = current.useDays;
    kept.configuration = current.configuration;
    kept.tenantList = current.tenantList;
    kept.sts = current.sts;
    _provider.userDetailBLoC().update(std::move(kept));
}

QCoro::Task<> DesktopTenantTestDataSession::recoverSteps(qint64 target) {
    RebuildHttp http(_client, target);
    auto choosing = http.chooseTarget();
    co_await std::move(choosing);
    QWidget* context = _context ? _context() : nullptr;
    if (!context)
        throw StateError(QStringLiteral("tenant_list_closed"));
    auto preparing = MobileEnterService::prepareTenant(context, target, false);
    co_await std::move(preparing);
    // The list reply is the user detail itself with "success" beside its fields (as the
    // login page reads it), so it is read whole, not through an envelope's "result".
    HttpRequestOptions request;
    request.method = QStringLiteral("GET");
    request.headers.set(QStringLiteral("data-tenant"), QString());
    auto listing = _client.request(RebuildHttp::updateTenantListRoute(), std::move(request));
    const HttpResponse reply = co_await std::move(listing);
    const JsonObject* body = reply.data.asObject();
    if (!body || body->value(u"success") == JsonValue(false))
        throw StateError(QStringLiteral("tenant_list_refresh_refused"));
    _provider.userDetailBLoC().update(UserDetailVo::fromJson(reply.data));
}

QCoro::Task<> DesktopTenantTestDataSession::recover(qint64 target) {
    std::exception_ptr failure;
    try {
        auto steps = recoverSteps(target);
        co_await std::move(steps);
    } catch (...) {
        failure = std::current_exception();
    }
    auto leaving = MobileEnterService::leaveTenant(_provider);
    co_await std::move(leaving);
    _provider.localTenantBLoC().update(0);
    if (failure)
        std::rethrow_exception(failure);
}

std::shared_ptr<DesktopTenantTestDataController> DesktopTenantTestDataController::createForLoginPage(
    BlocProvider& provider, std::function<QWidget*()> context,
    std::function<QCoro::Task<>(bool loggedIn)> cancelRemoteSupport) {
    HttpClient& client = AppDio::instance().dio();
    auto session = std::make_shared<DesktopTenantTestDataSession>(provider, std::move(context), client,
                                                                  std::move(cancelRemoteSupport));
    auto dao = std::make_shared<TenantTestDataDao>(client);
    HttpClient* clientPtr = &client;
    return std::make_shared<DesktopTenantTestDataController>(
        [clientPtr](qint64 tenantId) { return std::make_shared<RebuildHttp>(*clientPtr, tenantId); },
        [session]() { return session->leave(); }, [dao](qint64 tenantId) { return dao->options(tenantId); },
        [session](qint64 tenantId) { return session->recover(tenantId); }, createTenantTestDataRegistry(),
        AppClock::system());
}
