#pragma once

#include <QObject>

class SseEventManager;

// The app-lifecycle states the binding tells apart.
enum class SseLifecycleState { resumed, inactive, hidden, paused, detached };

// Pauses the stream while the app is in the background, when asked to. The desktop
// app keeps the stream open while its window is hidden or minimised.
class SseLifecycleBinding : public QObject {
    Q_OBJECT
public:
    SseLifecycleBinding(SseEventManager& manager, bool suspendInBackground, QObject* parent = nullptr);

    // Follows the application's state changes; only the first call has an effect.
    void attach();
    void didChangeAppLifecycleState(SseLifecycleState state);

    bool isAttached() const { return _attached; }
    static SseLifecycleState fromApplicationState(Qt::ApplicationState state);

private:
    SseEventManager& _manager;
    bool _suspendInBackground;
    bool _attached = false;
};
