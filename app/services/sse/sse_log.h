#pragma once

#include <QString>

// The live-sync code's debug output. It reports faults here, never as a notice.
void sseDebugPrint(const QString& text);
