#include "components/desktop/common/decimal_box_logic.h"

#include <gtest/gtest.h>

namespace {

std::optional<Decimal> decimalLogicValue(const char* text) {
    return text ? std::optional<Decimal>(Decimal::parse(QString::fromUtf8(text))) : std::nullopt;
}

}  // namespace

TEST(DecimalBoxLogic, ParsingKeepsDigitsPointAndMinus) {
    struct Case {
        const char* text;
        const char* expected;  // null: reads as nothing
    } cases[] = {
        {"12", "12"},
        {"1,234.5", "1234.5"},
        {"12 千克", "12"},
        {"abc12", "12"},
        {"-5", "-5"},
        {"0.5", "0.5"},
        {".5", "0.5"},
        {"5.", "5"},
        {"", nullptr},
        {"-", nullptr},
        {".", nullptr},
        {"-.", nullptr},
        {"abc", nullptr},
        {"1.2.3", nullptr},
        {"1-2", nullptr},
        {"--1", nullptr},
        {"123456789012345678901234.123456789012345678", "123456789012345678901234.123456789012345678"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decimal_box::parseDecimal(QString::fromUtf8(c.text)), decimalLogicValue(c.expected))
            << c.text;
}

TEST(DecimalBoxLogic, DisplayRoundsTheExactValue) {
    struct Case {
        const char* value;
        std::optional<int> precision;
        QString expected;
    } cases[] = {
        {"3.14159", std::nullopt, "3.14"},
        {"0.5", std::nullopt, "0.5"},
        {"2", std::nullopt, "2"},
        {"2.00", 2, "2"},
        {"1.50", 2, "1.5"},
        {"1234567.5", std::nullopt, "1234567.5"},
        {"1.234", 2, "1.23"},
        {"1.235", 2, "1.24"},
        {"-1.235", 2, "-1.24"},
        {"-0.001", 2, "0"},
        {"1.23456", 6, "1.23456"},
        // Past a double's 15-17 digits: shown as typed, not as the nearest double.
        {"12345678901234567.123456", 6, "12345678901234567.123456"},
        {"0.1234567890123456789", 18, "0.123456789012345679"},
        {nullptr, 2, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decimal_box::formatDecimal(decimalLogicValue(c.value), c.precision), c.expected)
            << (c.value ? c.value : "none");
}

TEST(DecimalBoxLogic, StepsStartFromTextThenValueThenZero) {
    struct Case {
        const char* fromText;
        const char* value;
        int delta;
        const char* min;
        const char* expected;
    } cases[] = {
        {nullptr, nullptr, 10, nullptr, "10"}, {nullptr, "5", 1, nullptr, "6"},
        {"1.23", "9", 1, nullptr, "2.23"},     {"0", nullptr, -1, "0", "0"},
        {"3", nullptr, -10, "0", "0"},         {"-3", nullptr, -1, nullptr, "-4"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decimal_box::stepped(decimalLogicValue(c.fromText), decimalLogicValue(c.value), c.delta,
                                       decimalLogicValue(c.min)),
                  *decimalLogicValue(c.expected));
}
