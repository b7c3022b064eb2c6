#include "components/desktop/basic/batch/animated_number.h"

#include "fake_clock.h"

#include <gtest/gtest.h>

TEST(AnimatedNumberTest, WholeNumbersDropTheirFractionOthersKeepTheGivenDigits) {
    const struct {
        double number;
        int digits;
        const char* shown;
    } cases[] = {{2.5, 2, "2.50"}, {3.0, 2, "3"}, {-4.0, 2, "-4"}, {0.125, 2, "0.13"},
                 {1.05, 1, "1.1"}, {7.5, 0, "8"}, {0.0, 3, "0"}};
    for (const auto& c : cases)
        EXPECT_EQ(AnimatedNumber::format(c.number, c.digits), QString::fromLatin1(c.shown))
            << c.number << " " << c.digits;
}

TEST(AnimatedNumberTest, CountsFromTheStartValueAndFromTheOldValueOnAChange) {
    FakeClock clock;
    AnimatedNumberConfig config;
    config.startValue = 0;
    config.value = 10;
    config.duration = std::chrono::milliseconds(160);
    AnimatedNumber number(config, clock);
    EXPECT_EQ(number.text(), QStringLiteral("0"));
    EXPECT_TRUE(number.running());
    clock.advance(std::chrono::milliseconds(80));
    // Ease-out: past the middle at half time.
    EXPECT_GT(number.current(), 5.0);
    EXPECT_LT(number.current(), 10.0);
    EXPECT_EQ(number.text(), AnimatedNumber::format(number.current(), 2));
    clock.advance(std::chrono::milliseconds(100));
    EXPECT_FALSE(number.running());
    EXPECT_EQ(number.text(), QStringLiteral("10"));

    // The same value again changes nothing.
    number.setConfig(config);
    EXPECT_FALSE(number.running());
    EXPECT_EQ(number.text(), QStringLiteral("10"));

    config.value = 12.5;
    number.setConfig(config);
    EXPECT_TRUE(number.running());
    EXPECT_EQ(number.text(), QStringLiteral("10"));
    clock.advance(std::chrono::milliseconds(40));
    EXPECT_GT(number.current(), 10.0);
    // A rebuild with the same value midway leaves the count running on.
    const double midway = number.current();
    number.setConfig(config);
    EXPECT_EQ(number.current(), midway);
    clock.advance(std::chrono::milliseconds(200));
    EXPECT_EQ(number.text(), QStringLiteral("12.50"));
}
