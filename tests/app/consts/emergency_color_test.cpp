#include "consts/emergency_color.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>

namespace {

TEST(EmergencyColor, GreenToRed) {
    const QRgb green = 0xFF0ACC2D;
    const QRgb red = 0xFFFF0000;
    const std::pair<double, QRgb> ends[] = {{-1, green}, {0, green}, {0.5, green},
                                            {0.9, red},  {1, red},   {1.5, red}};
    for (const auto& [ratio, rgba] : ends)
        EXPECT_EQ(getEmergencyColor(ratio).rgba(), rgba) << ratio;
    EXPECT_EQ(getEmergencyColor(std::numeric_limits<double>::quiet_NaN()).rgba(), green);

    // 0.7 is halfway: each channel within one step of the mean of the two colours.
    const QColor half = getEmergencyColor(0.7);
    EXPECT_LE(std::abs(half.red() * 2 - (0x0A + 0xFF)), 2);
    EXPECT_LE(std::abs(half.green() * 2 - 0xCC), 2);
    EXPECT_LE(std::abs(half.blue() * 2 - 0x2D), 2);
    EXPECT_EQ(half.alpha(), 255);

    const QColor quarter = getEmergencyColor(0.6);  // a quarter of the way to red
    EXPECT_EQ(quarter.red(), 71);
    EXPECT_EQ(quarter.green(), 153);
    EXPECT_EQ(quarter.blue(), 34);
}

}  // namespace
