#pragma once

#include <QCoroTask>
#include <QObject>
#include <functional>

// The main window's full-screen (immersive) mode. The machine-status page switches it;
// the home page listens and leaves it. A listener reads value() when it connects and
// then hears every change.
class ImmersiveModeBLoC : public QObject {
    Q_OBJECT
public:
    using FullScreenSwitch = std::function<QCoro::Task<>(bool fullScreen)>;

    // `setFullScreen` switches the window; without a desktop window only the mode is kept.
    explicit ImmersiveModeBLoC(FullScreenSwitch setFullScreen, bool desktopWindow = true,
                               QObject* parent = nullptr);

    bool value() const { return _value; }

    // Switches the mode. A call while another switch runs, or for the current mode,
    // returns at once. A failing window switch propagates and leaves the mode unchanged.
    QCoro::Task<> setEnabled(bool enabled);
    QCoro::Task<> exit() { return setEnabled(false); }

Q_SIGNALS:
    void changed(bool enabled);

private:
    FullScreenSwitch _setFullScreen;
    bool _desktopWindow;
    bool _value = false;
    bool _applying = false;
};
