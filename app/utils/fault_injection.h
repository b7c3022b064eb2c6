#pragma once

#include <QString>
#include <functional>
#include <mutex>

// Named points on the durable paths (a call claimed, a write sent, an outcome committed) at
// which a reliability test may stop the process. A no-op unless a handler is installed in the
// current AppScope; the handler runs on the thread that reaches the point and may block.
class FaultInjection {
public:
    using Handler = std::function<void(const QString& point)>;

    // Announces `point` to the installed handler, if any. Any thread.
    static void reach(const QString& point);
    // Installs the handler of the current scope (tests and test helpers only).
    static void install(Handler handler);

private:
    std::mutex _mutex;
    Handler _handler;
};
