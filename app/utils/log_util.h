#pragma once

#include <QString>
#include <functional>

// The console logger of the HTTP layer and the data-access helpers. Error lines are
// always written; debug lines only while `debuggable()` is on (it is off in the app).
class LogUtil {
public:
    static const QString TAG;  // "Log"
    // The switch belongs to the installed app scope: off in a fresh scope and when none
    // is installed, so no test inherits another's debug logging.
    static bool debuggable();
    static void setDebuggable(bool on);

    // "Log  #error#  <message>"
    static void e(const QString& message);
    // "Log  #debug#  <message>", only while debuggable.
    static void d(const QString& message);

    // Where console lines go; standard error until replaced. The sinks belong to the
    // installed app scope (setting one without a scope throws StateError).
    using Sink = std::function<void(const QString& line)>;
    static void setConsoleSink(Sink sink);

    // The app's debug output (notices that find no screen report here). The error
    // log takes it over as its "PRINT" entries; until then it goes to standard error.
    static void setDebugOutput(Sink sink);
    static void debugOutput(const QString& text);
};
