#include "services/sse/sse_lifecycle_binding.h"

#include "services/sse/sse_event_manager.h"
#include "utils/detached_task.h"

#include <QGuiApplication>

SseLifecycleBinding::SseLifecycleBinding(SseEventManager& manager, bool suspendInBackground, QObject* parent)
    : QObject(parent), _manager(manager), _suspendInBackground(suspendInBackground) {}

void SseLifecycleBinding::attach() {
    if (_attached)
        return;
    _attached = true;
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QObject::connect(
            app, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) { didChangeAppLifecycleState(fromApplicationState(state)); });
    }
}

SseLifecycleState SseLifecycleBinding::fromApplicationState(Qt::ApplicationState state) {
    switch (state) {
        case Qt::ApplicationActive:
            return SseLifecycleState::resumed;
        case Qt::ApplicationHidden:
            return SseLifecycleState::hidden;
        case Qt::ApplicationSuspended:
            return SseLifecycleState::paused;
        case Qt::ApplicationInactive:
            break;
    }
    return SseLifecycleState::inactive;
}

void SseLifecycleBinding::didChangeAppLifecycleState(SseLifecycleState state) {
    if (!_suspendInBackground)
        return;
    switch (state) {
        case SseLifecycleState::resumed:
            startDetached(_manager.resume());
            return;
        case SseLifecycleState::hidden:
        case SseLifecycleState::paused:
            startDetached(_manager.suspend());
            return;
        case SseLifecycleState::inactive:
        case SseLifecycleState::detached:
            return;
    }
}
