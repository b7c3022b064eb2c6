#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <memory>

class AppClock;
class BlocProvider;
class MyWindowListener;
class QWidget;
class WindowManager;

// What the start-up builds, owned in one place and torn down in the one safe order:
// the screens first (they read the state holder until they are gone), then the state
// holder, then the window machinery. It lives in the host's window and goes with it.
class MesAppContext : public QObject {
    Q_OBJECT
public:
    explicit MesAppContext(QWidget* window);
    ~MesAppContext() override;

    WindowManager* windowManager() const { return _windowManager.get(); }
    BlocProvider* provider() const { return _provider.get(); }
    QWidget* root() const { return _root; }

private:
    friend QCoro::Task<> startMesApp(QWidget* window, AppClock& clock);

    std::unique_ptr<WindowManager> _windowManager;
    std::unique_ptr<MyWindowListener> _windowListener;
    std::unique_ptr<BlocProvider> _provider;
    QPointer<QWidget> _root;
};

// The app's start-up, run once per process with the host's hidden main window: the
// settings, the error log (not awaited), the device idiom, the showing of the window
// (not awaited), the app-wide state holder and the first screen. Completes when the
// user interface has been started.
QCoro::Task<> startMesApp(QWidget* window, AppClock& clock);
