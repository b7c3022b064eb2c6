#pragma once

#include <QString>
#include <functional>

// The app's debug output. Until the error log takes it over, text goes to standard
// error; afterwards every text becomes a "PRINT" entry of the log. A null text writes
// nothing. Safe to call from any thread.
using DebugPrintHandler = std::function<void(const QString& message)>;

void debugPrint(const QString& message);
// Installs the receiver of debug output; an empty handler restores standard error.
void setDebugPrintHandler(DebugPrintHandler handler);

// A line for the console (standard error), which the error log does not take over.
void consolePrint(const QString& message);
