#pragma once

#include <QCoroTask>

class AppClock;
class QWidget;

// The app's start-up, run once per process with the host's hidden main window: the
// settings, the error log (not awaited), the device idiom, the showing of the window
// (not awaited), the app-wide state holder and the first screen. Completes when the
// user interface has been started.
QCoro::Task<> startMesApp(QWidget* window, AppClock& clock);
