#include "utils/num_utils.h"
#include "utils/errors.h"
#include "utils/negate_nullable_decimal.h"

#include <gtest/gtest.h>

namespace {

Decimal numUtilsDec(const char* text) {
    return Decimal::parse(QString::fromUtf8(text));
}

TEST(NumUtils, DecimalToString) {
    struct Case {
        std::optional<Decimal> value;
        int fixedNum;
        const char* defaultStr;
        std::optional<Decimal> unitQuantity;
        const char* expected;
    };
    const Case cases[] = {
        {numUtilsDec("2"), 2, "", numUtilsDec("3"), "0.66"},  // endless quotient cut, not rounded
        {numUtilsDec("2"), 1, "", numUtilsDec("3"), "0.6"},
        {numUtilsDec("3"), 1, "", numUtilsDec("8"), "0.4"},  // 0.375 ends: rounded
        {numUtilsDec("-2"), 2, "", numUtilsDec("3"), "-0.66"},
        {numUtilsDec("2.5"), 0, "", std::nullopt, "3"},
        {numUtilsDec("-2.5"), 0, "", std::nullopt, "-3"},
        {numUtilsDec("1.23456"), 4, "", std::nullopt, "1.2346"},
        {numUtilsDec("1.50000"), 4, "", std::nullopt, "1.5"},
        {numUtilsDec("100"), 4, "", std::nullopt, "100"},
        {numUtilsDec("-0.125"), 3, "", std::nullopt, "-0.125"},
        {numUtilsDec("-0.00001"), 4, "", std::nullopt, "0"},
        {numUtilsDec("1e3"), 4, "", std::nullopt, "1000"},
        {std::nullopt, 4, "-", std::nullopt, "-"},
        {std::nullopt, 4, "", numUtilsDec("3"), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            NumUtils::DecimalToString(c.value, c.fixedNum, QString::fromUtf8(c.defaultStr), c.unitQuantity)
                .toStdString(),
            c.expected);
    EXPECT_EQ(NumUtils::DecimalToString(numUtilsDec("0.123456")).toStdString(), "0.1235");
    EXPECT_THROW(NumUtils::DecimalToString(numUtilsDec("1"), 4, QString(), numUtilsDec("0")), ArgumentError);
}

TEST(NumUtils, DoubleToString) {
    const std::tuple<std::optional<double>, int, const char*> cases[] = {
        {2.0, 4, "2.0"},
        {0.000049, 4, "0.0"},
        {std::nullopt, 4, "0"},
        {0.0, 4, "0"},
        {1.25, 4, "1.25"},
        {1.0 / 3.0, 4, "0.3333"},
        {2.0 / 3.0, 2, "0.67"},
        {-1.5, 4, "-1.5"},
        {2.5, 0, "3.0"},
        {-2.5, 0, "-3.0"},
        {123456.789, 4, "123456.789"},
        {-0.00001, 4, "0.0"},
        {1e22, 4, "1e+22"},
        {1e16, 4, "10000000000000000.0"},
    };
    for (const auto& [value, fixedNum, expected] : cases)
        EXPECT_EQ(NumUtils::doubleToString(value, fixedNum).toStdString(), expected);
}

TEST(NumUtils, DivisionGoesThroughDecimals) {
    EXPECT_EQ(NumUtils::divide(0.3, 0.1), 3.0);  // binary division gives 2.9999999999999996
    EXPECT_EQ(NumUtils::divide(1, 3), 1.0 / 3.0);
    EXPECT_EQ(NumUtils::divide(2, 3), 2.0 / 3.0);
    EXPECT_EQ(NumUtils::divide(-1, 3), -1.0 / 3.0);
    EXPECT_EQ(NumUtils::divideDec(0.3, 0.1), Decimal(3));
    EXPECT_EQ(NumUtils::divideDecStr(QStringLiteral("1"), QStringLiteral("3")) * Decimal(3), Decimal(1));
    EXPECT_EQ(NumUtils::divideDecStr(QStringLiteral("7.5"), QStringLiteral("-2.5")), Decimal(-3));
    EXPECT_THROW(NumUtils::divide(1, 0), ArgumentError);
    EXPECT_THROW(NumUtils::divideDecStr(QStringLiteral("x"), QStringLiteral("1")), FormatException);
}

TEST(NumUtils, MaxAndDictionaryValues) {
    EXPECT_EQ(NumUtils::max(Decimal(1), Decimal(2)), Decimal(2));
    EXPECT_EQ(NumUtils::max(numUtilsDec("2.5"), numUtilsDec("-3")), numUtilsDec("2.5"));
    const std::pair<std::optional<QString>, qint64> cases[] = {
        {QStringLiteral("12"), 12}, {QStringLiteral("-3"), -3}, {QStringLiteral(" 7 "), 7},
        {QStringLiteral("+4"), 4},  {QStringLiteral("1.5"), 0}, {QStringLiteral("abc"), 0},
        {QStringLiteral(""), 0},    {std::nullopt, 0},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(NumUtils::parseDictionaryValue(text), expected) << text.value_or("none").toStdString();
}

TEST(NegateNullableDecimal, FloorIsTheWholeNumberAtOrBelow) {
    const std::pair<const char*, const char*> cases[] = {
        {"3", "3"},     {"2.25", "2"},  {"2.7", "2"}, {"0.5", "0"},
        {"-1.5", "-2"}, {"-0.5", "-1"}, {"-3", "-3"}, {"0", "0"},
    };
    for (const auto& [x, expected] : cases)
        EXPECT_EQ(NegateNullableDecimal::floorDecimal(numUtilsDec(x)), numUtilsDec(expected)) << x;
}

}  // namespace
