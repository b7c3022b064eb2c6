#include "desktop_window.h"

#include "utils/app_clock.h"
#include "utils/debug_print.h"
#include "utils/detached_task.h"
#include "utils/errors.h"

#include <QPointer>

QCoro::Task<> showDesktopWindowWhenReady(WindowManager& windowManager, AppClock& clock, QString title) {
    QPointer<WindowManager> manager(&windowManager);
    WindowOptions options;
    options.title = std::move(title);
    co_await manager->waitUntilReadyToShow(options);
    co_await manager->setPreventClose(true);
    try {
        co_await manager->waitForFirstFrame(clock, desktopWindowFirstFrameTimeout);
    } catch (...) {
        // A failed wait for the first frame does not hold the window back.
        debugPrint(QStringLiteral("Waiting for the first frame failed: ") +
                   describeError(std::current_exception()));
    }
    if (!manager)
        co_return;
    co_await manager->maximize();
    co_await clock.sleep(desktopWindowShowDelay);
    if (!manager)
        co_return;
    co_await manager->show();
    co_await manager->focus();
}

namespace {

QCoro::Task<> myWindowListenerClose(QPointer<WindowManager> manager) {
    co_await manager->setPreventClose(false);
    if (manager)
        co_await manager->close();
}

}  // namespace

void MyWindowListener::onWindowClose() {
    startDetached(myWindowListenerClose(&_windowManager));
}
