#include "consts/emergency_color.h"

#include <algorithm>
#include <cmath>

namespace {

int emergencyColorLerp(int from, int to, double t) {
    return static_cast<int>(std::lround(from + (to - from) * t));
}

}  // namespace

QColor getEmergencyColor(double ratio) {
    const QColor green = QColor::fromRgba(0xFF0ACC2D);
    const QColor red = QColor::fromRgba(0xFFFF0000);
    const double r = std::isnan(ratio) ? 0.0 : std::clamp(ratio, 0.0, 1.0);
    if (r <= 0.5)
        return green;
    if (r >= 0.9)
        return red;
    const double t = (r - 0.5) / 0.4;
    return QColor(
        emergencyColorLerp(green.red(), red.red(), t), emergencyColorLerp(green.green(), red.green(), t),
        emergencyColorLerp(green.blue(), red.blue(), t), emergencyColorLerp(green.alpha(), red.alpha(), t));
}
