#include "components/desktop/product/tag/global_tag_keyboard_listener.h"

#include "components/desktop/product/tag/global_tag_action_dialog.h"
#include "dao/app_dio.h"
#include "model/biz/biz_tag_vo.h"
#include "rxdart/biz_tag_card_scan_bloc.h"
#include "services/windows/biz_tag_windows_raw_input.h"
#include "state/bloc_provider.h"
#include "state/local_tenant_bloc.h"
#include "utils/app_clock.h"
#include "utils/app_preferences.h"
#include "utils/biz_tag_scan_diagnostics.h"
#include "utils/debug_print.h"
#include "utils/detached_task.h"
#include "utils/errors.h"
#include "utils/info_utils.h"
#include "utils/json_writer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>
#include <exception>

namespace {

QString globalTagListenerStateName(Qt::ApplicationState state) {
    switch (state) {
        case Qt::ApplicationActive:
            return QStringLiteral("resumed");
        case Qt::ApplicationInactive:
            return QStringLiteral("inactive");
        case Qt::ApplicationHidden:
            return QStringLiteral("hidden");
        case Qt::ApplicationSuspended:
            return QStringLiteral("paused");
    }
    return QStringLiteral("detached");
}

// The stored switch; on when nothing is stored or the store cannot be read.
bool globalTagListenerRawInputPreference() {
    try {
        if (!AppSp::hasPresf())
            return true;
        return AppSp::presf()
            .getBool(QString::fromLatin1(GlobalTagKeyboardListener::preferenceKey))
            .value_or(true);
    } catch (...) {
        return true;
    }
}

QString globalTagListenerResultType(const JsonValue& result) {
    if (result.isObject())
        return QStringLiteral("BizTagVo");
    if (result.isNull())
        return QStringLiteral("Null");
    if (result.isString())
        return QStringLiteral("String");
    if (result.isArray())
        return QStringLiteral("List");
    return QStringLiteral("Other");
}

QString globalTagListenerBool(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QCoro::Task<> globalTagListenerDispatch(BizTagCardScanBLoC& bloc, QString cardNo) {
    co_await bloc.dispatch(std::move(cardNo));
}

}  // namespace

GlobalTagKeyboardListener::GlobalTagKeyboardListener(BlocProvider& provider,
                                                     GlobalTagKeyboardListenerContext context,
                                                     std::unique_ptr<BizTagWindowsRawInput> rawInput,
                                                     AppClock& clock,
                                                     GlobalTagKeyboardParser::Clock microseconds,
                                                     QObject* parent)
    : QObject(parent)
    , _provider(provider)
    , _context(std::move(context))
    , _windowsRawInput(std::move(rawInput))
    , _clock(clock)
    , _keyboard(
          provider.bizTagScanDiagnostics(), std::move(microseconds),
          [this](const QString& cardNo) {
              return _provider.bizTagCardScanBLoC().captureKeyboardScan(cardNo);
          },
          [this](const QString& cardNo) {
              _coordinator.submit(cardNo, _clock.now(), DesktopBizTagScanSource::hardwareKeyboard);
          })
    , _rawInput(provider.bizTagScanDiagnostics())
    , _coordinator(
          [this](const QString& cardNo, DesktopBizTagScanSource source) { acceptCard(cardNo, source); },
          provider.bizTagScanDiagnostics())
    , _alive(std::make_shared<bool>(true)) {
    if (!_context.loadTag) {
        _context.loadTag = [](BizTagVo probe) -> QCoro::Task<BizTagDao::TagReply> {
            const BizTagDao dao(AppDio::instance());
            co_return co_await dao.loadTag(std::move(probe));
        };
    }
    BizTagScanDiagnostics& diagnostics = provider.bizTagScanDiagnostics();
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this,
                &GlobalTagKeyboardListener::handleApplicationState);
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        connect(app, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
            _composing = false;
            if (_provider.bizTagScanDiagnostics().enabled())
                record(QStringLiteral("FOCUS"), QStringLiteral("primary=<none> context=") +
                                                    (now ? QString::fromLatin1(now->metaObject()->className())
                                                         : QStringLiteral("null")));
        });
    }

    diagnostics.setWindowsRawInputEnabled(globalTagListenerRawInputPreference());
    _windowsRawInputEnabled = diagnostics.windowsRawInputEnabled();
    _settingsListener = diagnostics.addSettingsListener([this] { handleWindowsRawInputSettingChanged(); });
    syncWindowsRawInput();
    record(QStringLiteral("LIFECYCLE"), QStringLiteral("listener mounted; idleTimeout=200ms"));

    BizTagCardScanBLoC& bloc = provider.bizTagCardScanBLoC();
    _terminatorRegistration =
        bloc.registerKeyboardTerminator([this](const QKeyEvent& event) { return handleKeyEvent(event); });
    _consumerRegistration = bloc.registerConsumer(
        QStringLiteral("global_tag_loader"),
        [this](BizTagCardScanEvent event) { return handleGlobalCardScan(std::move(event)); },
        globalConsumerPriority);
    record(QStringLiteral("LIFECYCLE"), QStringLiteral("global scan consumer registered; tenant=") +
                                            QString::number(provider.localTenantBLoC().value()));
}

GlobalTagKeyboardListener::~GlobalTagKeyboardListener() {
    _disposed = true;
    *_alive = false;
    BizTagScanDiagnostics& diagnostics = _provider.bizTagScanDiagnostics();
    record(QStringLiteral("LIFECYCLE"),
           QStringLiteral("listener disposing; buffer=") + _keyboard.bufferForRecord());
    diagnostics.removeSettingsListener(_settingsListener);
    _rawInput.reset();
    if (_windowsRawInput)
        _windowsRawInput->stop();
    if (_consumerRegistration)
        _consumerRegistration->dispose();
    if (_terminatorRegistration)
        _terminatorRegistration->dispose();
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

GlobalTagKeyboardListener* GlobalTagKeyboardListener::install(
    QWidget* root, BlocProvider& provider, std::function<bool()> isTenantEntered,
    std::function<QString()> route, std::optional<BizTagRawInputPipe> rawInputPipe) {
    GlobalTagKeyboardListenerContext context;
    context.isTenantEntered = std::move(isTenantEntered);
    context.route = std::move(route);
    context.dialogParent = root;
    auto rawInput = std::make_unique<MethodChannelBizTagWindowsRawInput>(std::move(rawInputPipe),
                                                                         provider.bizTagScanDiagnostics());
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    auto* listener = new GlobalTagKeyboardListener(
        provider, std::move(context), std::move(rawInput), AppClock::system(),
        [timer] { return timer->nsecsElapsed() / 1000; }, root);
    QCoreApplication::instance()->installEventFilter(listener);
    return listener;
}

void GlobalTagKeyboardListener::record(const QString& category, const QString& message) const {
    _provider.bizTagScanDiagnostics().record(category, message);
}

GlobalTagKeyboardParser::Focus GlobalTagKeyboardListener::currentFocus() const {
    GlobalTagKeyboardParser::Focus focus;
    focus.composing = _composing;
    if (const QWidget* widget = QApplication::focusWidget()) {
        const auto* line = qobject_cast<const QLineEdit*>(widget);
        focus.sensitive = (widget->inputMethodHints() & (Qt::ImhHiddenText | Qt::ImhSensitiveData)) ||
                          (line && line->echoMode() != QLineEdit::Normal);
    }
    return focus;
}

bool GlobalTagKeyboardListener::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            // Every key reaches its window first, once; the deliveries to the focused control
            // and its parents that follow are the same key.
            if (watched->isWindowType())
                return handleKeyEvent(*static_cast<QKeyEvent*>(event));
            break;
        case QEvent::InputMethod:
            _composing = !static_cast<QInputMethodEvent*>(event)->preeditString().isEmpty();
            break;
        default:
            break;
    }
    return false;
}

bool GlobalTagKeyboardListener::handleKeyEvent(const QKeyEvent& event) {
    if (_disposed)
        return false;
    return _keyboard.handleKeyEvent(event, currentFocus());
}

void GlobalTagKeyboardListener::handleWindowsRawInputEvent(const BizTagWindowsRawInputEvent& event) {
    if (_disposed || !_windowsRawInputEnabled)
        return;
    if (const auto card = _rawInput.handle(event, currentFocus().sensitive))
        _coordinator.submit(*card, _clock.now(), DesktopBizTagScanSource::rawInput);
}

void GlobalTagKeyboardListener::handleApplicationState(Qt::ApplicationState state) {
    record(QStringLiteral("LIFECYCLE"), QStringLiteral("app state=") + globalTagListenerStateName(state));
    if (state != Qt::ApplicationActive)
        _rawInput.reset();
}

void GlobalTagKeyboardListener::handleWindowsRawInputSettingChanged() {
    if (_disposed)
        return;
    const bool enabled = _provider.bizTagScanDiagnostics().windowsRawInputEnabled();
    if (enabled == _windowsRawInputEnabled)
        return;
    _windowsRawInputEnabled = enabled;
    syncWindowsRawInput();
}

void GlobalTagKeyboardListener::syncWindowsRawInput() {
    if (_windowsRawInputEnabled) {
        if (_windowsRawInput) {
            std::weak_ptr<bool> alive = _alive;
            _windowsRawInput->start([this, alive](const BizTagWindowsRawInputEvent& event) {
                if (const auto living = alive.lock(); living && *living)
                    handleWindowsRawInputEvent(event);
            });
        }
        return;
    }
    _provider.bizTagScanDiagnostics().setWindowsRawInputStatus(BizTagWindowsRawInputStatus::disabled);
    _rawInput.reset();
    if (_windowsRawInput)
        _windowsRawInput->stop();
}

void GlobalTagKeyboardListener::acceptCard(const QString& cardNo, DesktopBizTagScanSource source) {
    if (_disposed)
        return;
    debugPrint(QStringLiteral("Global tag card scanned: ") + cardNo + QStringLiteral(" source=") +
               desktopBizTagScanSourceName(source));
    dispatchCard(cardNo);
}

void GlobalTagKeyboardListener::dispatchCard(const QString& cardNo) {
    const bool entered = _context.isTenantEntered && _context.isTenantEntered();
    record(QStringLiteral("DISPATCH"), QStringLiteral("cardNo=") + cardNo + QStringLiteral(" tenant=") +
                                           QString::number(_provider.localTenantBLoC().value()) +
                                           QStringLiteral(" isTenantEntered=") +
                                           globalTagListenerBool(entered) + QStringLiteral(" route=") +
                                           (_context.route ? _context.route() : QString()));
    if (!entered) {
        InfoUtils::warning(QStringLiteral("请先进入企业后再读卡"));
        return;
    }
    startDetached(globalTagListenerDispatch(_provider.bizTagCardScanBLoC(), cardNo));
}

QCoro::Task<bool> GlobalTagKeyboardListener::handleGlobalCardScan(BizTagCardScanEvent event) {
    QPointer<GlobalTagKeyboardListener> self(this);
    const QString cardNo = event.cardNo;
    BizTagScanDiagnostics& diagnostics = _provider.bizTagScanDiagnostics();
    AppClock& clock = _clock;
    diagnostics.record(QStringLiteral("GLOBAL"), QStringLiteral("load start cardNo=") + cardNo +
                                                     QStringLiteral(" scannedAt=") +
                                                     event.scannedAt.toString(Qt::ISODateWithMs));
    const qint64 started = clock.elapsedMs();
    try {
        BizTagVo probe;
        probe.tagType = QStringLiteral("NFC");
        probe.tagNo = cardNo;
        probe.cardNo = cardNo;
        probe.defaultBatch = false;
        auto load = _context.loadTag;
        const BizTagDao::TagReply reply = co_await load(std::move(probe));
        diagnostics.record(
            QStringLiteral("GLOBAL"),
            QStringLiteral("load completed durationMs=") + QString::number(clock.elapsedMs() - started) +
                QStringLiteral(" success=") + globalTagListenerBool(reply.envelope.success) +
                QStringLiteral(" resultType=") + globalTagListenerResultType(reply.envelope.result) +
                QStringLiteral(" message=") + reply.envelope.message);
        if (!reply.envelope.success) {
            InfoUtils::error(reply.envelope.message);
            co_return true;
        }
        if (reply.envelope.result.isNull()) {
            InfoUtils::warning(QStringLiteral("该卡片未绑定任何业务信息"));
            debugPrint(QStringLiteral("Global tag load result: null, cardNo=") + cardNo);
            co_return true;
        }
        if (!reply.envelope.result.isObject() || !reply.tag) {
            InfoUtils::error(QStringLiteral("读卡返回数据异常"));
            debugPrint(QStringLiteral("Global tag load result type error: ") +
                       JsonWriter::write(reply.envelope.result));
            co_return true;
        }
        const BizTagVo& tag = *reply.tag;
        const QString tagJson = JsonWriter::write(tag.toJson());
        if (tag.sts.value_or(QStringLiteral("Y")).toUpper() == QStringLiteral("N")) {
            InfoUtils::warning(QStringLiteral("该卡片已禁用或生命周期结束，不能继续使用"));
            debugPrint(QStringLiteral("Global tag disabled: ") + tagJson);
            co_return true;
        }
        debugPrint(QStringLiteral("Global tag loaded: ") + tagJson);
        diagnostics.record(QStringLiteral("GLOBAL"),
                           QStringLiteral("tag loaded id=") + tag.id.value_or(QStringLiteral("null")) +
                               QStringLiteral(" sts=") + tag.sts.value_or(QStringLiteral("null")) +
                               QStringLiteral(" status=") +
                               tag.tagStatusType.value_or(QStringLiteral("null")));
        if (self)
            co_await openGlobalTagActionDialog(tag);
    } catch (...) {
        const QString error = describeError(std::current_exception());
        diagnostics.record(QStringLiteral("GLOBAL"), QStringLiteral("load failed durationMs=") +
                                                         QString::number(clock.elapsedMs() - started) +
                                                         QStringLiteral(" error=") + error +
                                                         QStringLiteral(" stack=-"));
        InfoUtils::error(QStringLiteral("读取标签信息失败：") + error);
    }
    co_return true;
}

QCoro::Task<> GlobalTagKeyboardListener::openGlobalTagActionDialog(BizTagVo tag) {
    if (_dialogOpen) {
        record(QStringLiteral("DIALOG"), QStringLiteral("rejected because another tag dialog is open"));
        InfoUtils::warning(QStringLiteral("正在处理上一张标签，请先关闭当前窗口"));
        co_return;
    }
    if (_disposed)
        co_return;
    QPointer<GlobalTagKeyboardListener> self(this);
    const QString id = tag.id.value_or(QStringLiteral("null"));
    _dialogOpen = true;
    record(QStringLiteral("DIALOG"), QStringLiteral("opening tag action dialog tagId=") + id);
    try {
        if (_context.openDialog) {
            auto open = _context.openDialog;
            co_await open(std::move(tag));
        } else {
            QPointer<QWidget> parent(_context.dialogParent);
            co_await showGlobalTagActionDialog(parent, std::move(tag));
        }
    } catch (...) {
        if (self) {
            _dialogOpen = false;
            record(QStringLiteral("DIALOG"), QStringLiteral("tag action dialog closed tagId=") + id);
        }
        throw;
    }
    if (self) {
        _dialogOpen = false;
        record(QStringLiteral("DIALOG"), QStringLiteral("tag action dialog closed tagId=") + id);
    }
}
