#include "start_mes_app.h"

#include "app_dispatcher.h"
#include "dao/app_dio.h"
#include "dao/sys_dao.h"
#include "desktop_window.h"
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
#include "utils/window_manager.h"

#include <QMetaObject>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

QCoro::Task<> startMesApp(QWidget* window, AppClock& clock) {
    if (!window)
        throw ArgumentError(QStringLiteral("startMesApp needs the host's main window"));
    QPointer<QWidget> host(window);

    AppConst::initialize(AppConst::fromEnvironment());
    // Every request and the event stream carry this run's identity.
    AppDio::setClientInstanceIdSource([] { return ClientInstanceIdentity::instance().clientInstanceId(); });
    startDetached(ErrorHandler::initialize());
    templateParserInit();

    co_await SysDao::initDeviceIdiom();
    co_await configurePreferredOrientations();
    if (!host)
        co_return;

    WindowManager* windowManager = nullptr;
    if (isDesktop()) {
        windowManager = new WindowManager(host, host);
        co_await windowManager->ensureInitialized();
        auto* listener = new MyWindowListener(*windowManager);
        QObject::connect(windowManager, &QObject::destroyed, [listener] { delete listener; });
        windowManager->addListener(listener);
        startDetached(showDesktopWindowWhenReady(*windowManager, clock, AppConst::instance().projectName()));
    }

    BlocProvider::Options options;
    if (windowManager) {
        QPointer<WindowManager> manager(windowManager);
        options.setFullScreen = [manager](bool fullScreen) -> QCoro::Task<> {
            if (!manager)
                throw StateError(QStringLiteral("The main window is gone"));
            return manager->setFullScreen(fullScreen);
        };
    }
    auto* provider = new BlocProvider(std::move(options), host);

    // The root of the screen tree, in the host's window.
    QWidget* root = AppDispatcher::build(*provider, host);
    root->setProperty("blocProvider", QVariant::fromValue<QObject*>(provider));
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(root);
    // The window deletes its children in the order they came: the state holder moves
    // behind the screens, which read it until they are gone.
    provider->setParent(nullptr);
    provider->setParent(host);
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
