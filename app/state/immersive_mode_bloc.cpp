#include "state/immersive_mode_bloc.h"

#include <QPointer>

ImmersiveModeBLoC::ImmersiveModeBLoC(FullScreenSwitch setFullScreen, bool desktopWindow, QObject* parent)
    : QObject(parent), _setFullScreen(std::move(setFullScreen)), _desktopWindow(desktopWindow) {}

QCoro::Task<> ImmersiveModeBLoC::setEnabled(bool enabled) {
    if (_applying || enabled == _value)
        co_return;
    _applying = true;
    QPointer<ImmersiveModeBLoC> self(this);
    if (_desktopWindow && _setFullScreen) {
        try {
            co_await _setFullScreen(enabled);
        } catch (...) {
            if (self)
                self->_applying = false;
            throw;
        }
    }
    if (!self)
        co_return;
    _value = enabled;
    Q_EMIT changed(enabled);
    if (self)
        _applying = false;
}
