#include "widgets/window_manager.h"

#include "utils/app_clock.h"
#include "utils/errors.h"

#include <QCloseEvent>
#include <QCoroFuture>
#include <QPromise>
#include <QWidget>
#include <QWindow>

WindowManager::WindowManager(QWidget* window, QObject* parent) : QObject(parent), _window(window) {
    if (_window)
        _window->installEventFilter(this);
}

WindowManager::~WindowManager() {
    if (_window)
        _window->removeEventFilter(this);
}

QWidget* WindowManager::requireWindow() const {
    if (!_window)
        throw StateError(QStringLiteral("The main window is gone"));
    return _window;
}

QCoro::Task<> WindowManager::ensureInitialized() {
    requireWindow();
    co_return;
}

QCoro::Task<> WindowManager::waitUntilReadyToShow(const WindowOptions& options) {
    QWidget* w = requireWindow();
    w->setWindowState(w->windowState() & ~(Qt::WindowFullScreen | Qt::WindowMaximized | Qt::WindowMinimized));
    // A tool window stays out of the taskbar; the window type is one value, not a flag.
    Qt::WindowFlags flags =
        (w->windowFlags() & ~Qt::WindowType_Mask) | (options.skipTaskbar ? Qt::Tool : Qt::Window);
    flags.setFlag(Qt::FramelessWindowHint, options.titleBarHidden);
    flags.setFlag(Qt::WindowMinMaxButtonsHint, !options.windowButtonsHidden);
    flags.setFlag(Qt::WindowCloseButtonHint, !options.windowButtonsHidden);
    if (QWindow* native = w->windowHandle(); native && w->internalWinId()) {
        // The host made the native window already and may have bound services to it:
        // change its flags in place instead of re-creating it.
        w->overrideWindowFlags(flags);
        native->setFlags(flags);
    } else {
        const bool wasVisible = w->isVisible();
        w->setWindowFlags(flags);
        if (wasVisible)
            w->show();
    }
    w->setWindowTitle(options.title);
    w->setMinimumSize(options.minimumSize);
    co_return;
}

QCoro::Task<> WindowManager::setPreventClose(bool prevent) {
    requireWindow();
    _preventClose = prevent;
    co_return;
}

QCoro::Task<> WindowManager::maximize() {
    QWidget* w = requireWindow();
    w->setWindowState((w->windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
    co_return;
}

QCoro::Task<> WindowManager::show() {
    requireWindow()->show();
    co_return;
}

QCoro::Task<> WindowManager::focus() {
    QWidget* w = requireWindow();
    w->raise();
    w->activateWindow();
    co_return;
}

QCoro::Task<> WindowManager::close() {
    requireWindow()->close();
    co_return;
}

QCoro::Task<> WindowManager::setFullScreen(bool fullScreen) {
    QWidget* w = requireWindow();
    if (fullScreen)
        w->setWindowState(w->windowState() | Qt::WindowFullScreen);
    else
        w->setWindowState(w->windowState() & ~Qt::WindowFullScreen);
    co_return;
}

void WindowManager::markFirstFrame() {
    if (_firstFrame)
        return;
    _firstFrame = true;
    Q_EMIT firstFrameMarked();
}

QCoro::Task<bool> WindowManager::waitForFirstFrame(AppClock& clock, std::chrono::milliseconds timeout) {
    if (_firstFrame)
        co_return true;
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    QFuture<bool> result = promise->future();
    const std::function<void(bool)> settle = [promise](bool frame) {
        if (promise->future().isFinished())
            return;
        promise->addResult(frame);
        promise->finish();
    };
    const QMetaObject::Connection connection =
        connect(this, &WindowManager::firstFrameMarked, this, [settle] { settle(true); });
    std::unique_ptr<AppTimer> timer = clock.singleShot(timeout, [settle] { settle(false); });
    QPointer<WindowManager> self(this);
    const bool frame = co_await result;
    if (self)
        disconnect(connection);
    co_return frame;
}

void WindowManager::addListener(WindowListener* listener) {
    if (listener && !_listeners.contains(listener))
        _listeners.append(listener);
}

void WindowManager::removeListener(WindowListener* listener) {
    _listeners.removeAll(listener);
}

bool WindowManager::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _window && event->type() == QEvent::Close && _preventClose) {
        event->ignore();
        // Told after this close event has been refused: a close from inside it would be
        // swallowed by the window's own recursion guard.
        QMetaObject::invokeMethod(
            this,
            [this] {
                const QList<WindowListener*> listeners = _listeners;
                for (WindowListener* listener : listeners) {
                    if (_listeners.contains(listener))
                        listener->onWindowClose();
                }
            },
            Qt::QueuedConnection);
        return true;
    }
    return QObject::eventFilter(watched, event);
}
