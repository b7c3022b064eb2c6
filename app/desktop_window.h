#pragma once

#include "widgets/window_manager.h"

#include <QCoroTask>
#include <chrono>

class AppClock;

// How long the showing of the main window waits for the first frame, and the pause
// between maximising and showing.
inline constexpr std::chrono::milliseconds desktopWindowFirstFrameTimeout{2000};
inline constexpr std::chrono::milliseconds desktopWindowShowDelay{80};

// Shows the main window once it is ready (the host never shows it itself): applies the
// window options, keeps the window from closing on its own, waits at most 2 s for the
// first frame, maximises, waits 80 ms, shows and focuses. Started without waiting; a
// failure other than the first-frame wait ends the sequence.
QCoro::Task<> showDesktopWindowWhenReady(WindowManager& windowManager, AppClock& clock, QString title);

// The app's window listener: a close request (Alt+F4, the taskbar) lifts the close
// guard and closes the window at once.
class MyWindowListener : public WindowListener {
public:
    explicit MyWindowListener(WindowManager& windowManager) : _windowManager(windowManager) {}
    void onWindowClose() override;

private:
    WindowManager& _windowManager;
};
