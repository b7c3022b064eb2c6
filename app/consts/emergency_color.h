#pragma once

#include <QColor>

// The urgency colour of a ratio (clamped to 0..1): green up to 0.5, red from 0.9,
// the linear blend of the two in between.
QColor getEmergencyColor(double ratio);
