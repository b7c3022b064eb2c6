#include "start_mes_app.h"

#include "app_dispatcher.h"
#include "components/desktop/navigation/router.h"
#include "components/desktop/product/tag/biz_tag_scan_diagnostics_dialog.h"
#include "components/desktop/product/tag/global_tag_keyboard_listener.h"
#include "dao/app_dio.h"
#include "dao/sys_dao.h"
#include "desktop_window.h"
#include "host_channel.h"
#include "pages/desktop/shell_extensions.h"
#include "services/sse/client_instance_identity.h"
#include "state/bloc_provider.h"
#include "utils/app_clock.h"
#include "utils/app_const.h"
#include "utils/app_device_idiom.h"
#include "utils/debug_print.h"
#include "utils/detached_task.h"
#include "utils/error_handler.h"
#include "utils/errors.h"
#include "utils/template/template_functions.h"
#include "widgets/window_manager.h"

#include <QMetaObject>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

MesAppContext::MesAppContext(QWidget* window) : QObject(window), _scope(AppScope::current()) {
    if (!_scope) {
        _ownScope = std::make_unique<AppScope>();
        _installation = std::make_unique<AppScope::Installation>(*_ownScope);
        _scope = _ownScope.get();
    }
}

MesAppContext::~MesAppContext() {
    delete _root.data();
    _provider.reset();
    if (_windowManager && _windowListener)
        _windowManager->removeListener(_windowListener.get());
    _windowListener.reset();
    _windowManager.reset();
}

std::optional<BizTagRawInputPipe> bizTagRawInputPipe(const QList<HostChannel*>& channels) {
    for (HostChannel* channel : channels) {
        if (!channel || channel->name() != MethodChannelBizTagWindowsRawInput::channelName)
            continue;
        BizTagRawInputPipe pipe;
        pipe.sendToHost = [channel](const QByteArray& message) { channel->sendToHost(message); };
        pipe.setReceiver = [channel](std::function<void(const QByteArray& message)> receiver) {
            channel->onMessageFromHost = std::move(receiver);
        };
        return pipe;
    }
    return std::nullopt;
}

QCoro::Task<> startMesApp(QWidget* window, AppClock& clock,
                          std::shared_ptr<const CookieStoreProtector> cookieProtector,
                          std::optional<BizTagRawInputPipe> rawInputPipe,
                          std::shared_ptr<InstallerService> installer) {
    if (!window)
        throw ArgumentError(QStringLiteral("startMesApp needs the host's main window"));
    QPointer<QWidget> host(window);
    // Created first: everything below lives in its app scope. The window deletes it (and
    // with it the screens, in the right order) before anything else it holds.
    QPointer<MesAppContext> context(new MesAppContext(host));

    AppConst::initialize(AppConst::fromEnvironment());
    if (cookieProtector)
        AppDio::setCookieProtector(std::move(cookieProtector));
    // Every request and the event stream carry this run's identity.
    AppDio::setClientInstanceIdSource([] { return ClientInstanceIdentity::instance().clientInstanceId(); });
    startDetached(ErrorHandler::initialize());
    templateParserInit();

    co_await SysDao::initDeviceIdiom();
    co_await configurePreferredOrientations();
    if (!host || !context)
        co_return;

    if (isDesktop()) {
        context->_windowManager = std::make_unique<WindowManager>(host);
        co_await context->_windowManager->ensureInitialized();
        if (!context)
            co_return;
        context->_windowListener = std::make_unique<MyWindowListener>(*context->_windowManager);
        context->_windowManager->addListener(context->_windowListener.get());
        startDetached(
            showDesktopWindowWhenReady(*context->_windowManager, clock, AppConst::instance().projectName()));
    }
    WindowManager* windowManager = context->_windowManager.get();

    BlocProvider::Options options;
    if (windowManager) {
        QPointer<WindowManager> manager(windowManager);
        options.setFullScreen = [manager](bool fullScreen) -> QCoro::Task<> {
            if (!manager)
                throw StateError(QStringLiteral("The main window is gone"));
            return manager->setFullScreen(fullScreen);
        };
    }
    context->_provider = std::make_unique<BlocProvider>(std::move(options));
    BlocProvider* provider = context->_provider.get();

    // Card reading around the routed screens, and its diagnostics for the enterprise menu.
    ShellExtensions& extensions = ShellExtensions::instance();
    if (installer)
        extensions.installer = std::move(installer);
    if (!extensions.installCardListener) {
        extensions.installCardListener = [provider, rawInputPipe](QWidget* root,
                                                                  std::function<bool()> enabled) {
            GlobalTagKeyboardListener::install(
                root, *provider, std::move(enabled), [] { return router().path(); }, rawInputPipe);
        };
    }
    if (!extensions.showTagScanDiagnostics) {
        extensions.showTagScanDiagnostics = [provider](QWidget* context) {
            startDetached(showBizTagScanDiagnosticsDialog(context, provider->bizTagScanDiagnostics()));
        };
    }

    // The root of the screen tree, in the host's window.
    QWidget* root = AppDispatcher::build(*provider, host);
    context->_root = root;
    root->setProperty("blocProvider", QVariant::fromValue<QObject*>(provider));
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(root);
    if (windowManager) {
        QPointer<WindowManager> manager(windowManager);
        // The first frame: once the root screen has been laid out.
        QMetaObject::invokeMethod(
            windowManager,
            [manager] {
                if (manager)
                    manager->markFirstFrame();
            },
            Qt::QueuedConnection);
    }
}
