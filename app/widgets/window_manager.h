#pragma once

#include <QCoroTask>
#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <chrono>

class AppClock;
class QWidget;

// Options applied while the main window waits to be shown.
struct WindowOptions {
    QString title;
    bool titleBarHidden = true;
    bool windowButtonsHidden = true;
    QSize minimumSize{500, 600};
    bool skipTaskbar = false;
};

// Receives the window's events; the app adds one (MyWindowListener).
class WindowListener {
public:
    virtual ~WindowListener() = default;
    virtual void onWindowClose() {}
};

// The window-management facility over the host's main window: showing, maximising,
// focusing, full screen, and the close guard that turns a close request into an event
// for the listeners instead of closing.
class WindowManager : public QObject {
    Q_OBJECT
public:
    explicit WindowManager(QWidget* window, QObject* parent = nullptr);
    ~WindowManager() override;

    QWidget* window() const { return _window; }

    QCoro::Task<> ensureInitialized();
    // Leaves full screen, un-maximises and restores a minimised window, then applies
    // the options while the window stays hidden.
    QCoro::Task<> waitUntilReadyToShow(const WindowOptions& options);
    QCoro::Task<> setPreventClose(bool prevent);
    bool isPreventClose() const { return _preventClose; }
    QCoro::Task<> maximize();
    QCoro::Task<> show();
    QCoro::Task<> focus();
    QCoro::Task<> close();
    QCoro::Task<> setFullScreen(bool fullScreen);

    // The first frame: the app marks it once its root screen is in the window.
    void markFirstFrame();
    bool hasFirstFrame() const { return _firstFrame; }
    // Completes when the first frame is marked or `timeout` has passed on `clock`;
    // true when the frame came first.
    QCoro::Task<bool> waitForFirstFrame(AppClock& clock, std::chrono::milliseconds timeout);

    void addListener(WindowListener* listener);
    void removeListener(WindowListener* listener);

Q_SIGNALS:
    void firstFrameMarked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* requireWindow() const;

    QPointer<QWidget> _window;
    bool _preventClose = false;
    bool _firstFrame = false;
    QList<WindowListener*> _listeners;
};
