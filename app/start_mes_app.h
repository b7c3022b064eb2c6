#pragma once

#include "services/windows/biz_tag_windows_raw_input.h"
#include "utils/app_scope.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>

class InstallerService;
class AppClock;
class CookieStoreProtector;
class HostChannel;
class BlocProvider;
class MyWindowListener;
class QWidget;
class WindowManager;

// What the start-up builds, owned in one place and torn down in the one safe order:
// the screens first (they read the state holder until they are gone), then the state
// holder, then the window machinery, and last the app scope (settings, error log, HTTP
// client, router, notice hooks), installed from the first step of the start-up to the
// end. In the host's process no scope is installed before, so the context makes and owns
// one; where one is installed already (a test's), the app lives in that one. The context
// lives in the host's window and goes with it.
class MesAppContext : public QObject {
    Q_OBJECT
public:
    explicit MesAppContext(QWidget* window);
    ~MesAppContext() override;

    WindowManager* windowManager() const { return _windowManager.get(); }
    BlocProvider* provider() const { return _provider.get(); }
    QWidget* root() const { return _root; }
    // The scope the app lives in (its own, or the one installed before it).
    AppScope& scope() { return *_scope; }

private:
    friend QCoro::Task<> startMesApp(QWidget* window, AppClock& clock,
                                     std::shared_ptr<const CookieStoreProtector> cookieProtector,
                                     std::optional<BizTagRawInputPipe> rawInputPipe,
                                     std::shared_ptr<InstallerService> installer);

    std::unique_ptr<AppScope> _ownScope;
    std::unique_ptr<AppScope::Installation> _installation;
    AppScope* _scope;
    std::unique_ptr<WindowManager> _windowManager;
    std::unique_ptr<MyWindowListener> _windowListener;
    std::unique_ptr<BlocProvider> _provider;
    QPointer<QWidget> _root;
};

// The app's start-up, run once per process with the host's hidden main window: the
// settings, the error log (not awaited), the device idiom, the showing of the window
// (not awaited), the app-wide state holder and the first screen. Completes when the
// user interface has been started. `cookieProtector` is the host platform's encryption
// of the cookie file (none: the owner-only stand-in); `rawInputPipe` the host's raw-input
// channel (none: no raw-input card readers).
QCoro::Task<> startMesApp(QWidget* window, AppClock& clock,
                          std::shared_ptr<const CookieStoreProtector> cookieProtector = nullptr,
                          std::optional<BizTagRawInputPipe> rawInputPipe = std::nullopt,
                          std::shared_ptr<InstallerService> installer = nullptr);

// The host's raw-input channel among its channels, as the card readers' client speaks to it.
std::optional<BizTagRawInputPipe> bizTagRawInputPipe(const QList<HostChannel*>& channels);
