#include "utils/decimal.h"
#include "utils/errors.h"

#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace {

Decimal d(const char* text) {
    return Decimal::parse(QString::fromLatin1(text));
}
QString s(const Decimal& value) {
    return value.toString();
}

TEST(DecimalParse, CanonicalText) {
    struct Case {
        const char* input;
        const char* canonical;
    } cases[] = {
        {"0", "0"},
        {"-0", "0"},
        {"+1.500", "1.5"},
        {"0012.3400", "12.34"},
        {"1e3", "1000"},
        {"1.25E-3", "0.00125"},
        {"-1.2e+2", "-120"},
        {"123456789012345678901234567890.000000000000000000001",
         "123456789012345678901234567890.000000000000000000001"},
        {"1e-30", "0.000000000000000000000000000001"},
        {"-0.000", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(s(d(c.input)), QString::fromLatin1(c.canonical));
    }
}

TEST(DecimalParse, RefusesWhatIsNotADecimalNumber) {
    for (const char* bad : {"", " 1", "1 ", "abc", "1,5", "1.2.3", "--1", "+", ".", "e5", "1e", "1e+", "NaN",
                            "Infinity", "0x10", "1e99999",
                            // Digits on both sides of the point, as the records' decimal text has them.
                            ".5", "-.5", "5.", "5.e3", ".e1"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(Decimal::tryParse(QString::fromLatin1(bad)).has_value());
        EXPECT_THROW(Decimal::parse(QString::fromLatin1(bad)), FormatException);
    }
}

// Short decimals take a fast path; long ones GMP's. Both must give the same fraction in
// lowest terms, at the edges of 64 bits and of 18 digits too.
TEST(DecimalParse, FractionInLowestTermsOnBothPaths) {
    struct Case {
        const char* input;
        const char* rational;
    } cases[] = {
        {"12.2500", "49/4"},
        {"0.0625", "1/16"},
        {"-0.000000000000000001", "-1/1000000000000000000"},
        {"999999999999999999", "999999999999999999"},
        {"9999999999999999999", "9999999999999999999"},
        {"18446744073709551615.5", "36893488147419103231/2"},
        {"0.1e19", "1000000000000000000"},
        {"9.9e18", "9900000000000000000"},
        {"99e18", "99000000000000000000"},
        {"-9223372036854775808", "-9223372036854775808"},
        {"000.50", "1/2"},
        {"2.5e-18", "1/400000000000000000"},
        {"3.2e-17", "1/31250000000000000"},
        {"-7.00", "-7"},
        {"0.000", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(d(c.input).rational().get_str(), std::string(c.rational));
    }
    for (const qint64 value :
         {std::numeric_limits<qint64>::min(), qint64{-1}, qint64{0}, std::numeric_limits<qint64>::max()}) {
        SCOPED_TRACE(value);
        EXPECT_EQ(Decimal(value).toString(), QString::number(value));
        EXPECT_EQ(Decimal(value), d(QString::number(value).toLatin1().constData()));
    }
}

TEST(DecimalArithmetic, IsExact) {
    EXPECT_EQ(s(d("0.1") + d("0.2")), QStringLiteral("0.3"));
    EXPECT_EQ(s(d("1.005") - d("2")), QStringLiteral("-0.995"));
    EXPECT_EQ(s(d("1.5") * d("-0.02")), QStringLiteral("-0.03"));
    EXPECT_EQ(s(d("1") / d("8")), QStringLiteral("0.125"));
    // The quotient stays exact: (1/3) * 3 is 1 again.
    EXPECT_EQ(s(d("1") / d("3") * d("3")), QStringLiteral("1"));
    EXPECT_FALSE((d("1") / d("3")).hasFiniteExpansion());
    EXPECT_EQ(s(d("2") / d("3")), QStringLiteral("0.66666666666666666667"));
    EXPECT_THROW(d("1") / d("0"), ArgumentError);
    EXPECT_EQ(s(Decimal(qint64{-9223372036854775807LL - 1})), QStringLiteral("-9223372036854775808"));
}

TEST(DecimalCompare, OrdersByValueNotText) {
    EXPECT_EQ(d("1.50"), d("1.5"));
    EXPECT_LT(d("-2"), d("-1.999"));
    EXPECT_GT(d("0.0001"), d("0"));
    EXPECT_TRUE(d("-0.0").isZero());
    EXPECT_TRUE(d("-3").isNegative());
    EXPECT_TRUE(d("4.000").isInteger());
}

TEST(DecimalScale, TruncateRoundFloorCeil) {
    struct Case {
        const char* value;
        int scale;
        const char* truncated;
        const char* rounded;
        const char* floored;
        const char* ceiled;
    } cases[] = {
        {"1.23456", 4, "1.2345", "1.2346", "1.2345", "1.2346"},
        {"-1.23456", 4, "-1.2345", "-1.2346", "-1.2346", "-1.2345"},
        {"2.5", 0, "2", "3", "2", "3"},
        {"-2.5", 0, "-2", "-3", "-3", "-2"},
        {"-0.00005", 4, "0", "-0.0001", "-0.0001", "0"},
        {"0.00004999", 4, "0", "0", "0", "0.0001"},
        {"7", 6, "7", "7", "7", "7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(s(d(c.value).truncate(c.scale)), QString::fromLatin1(c.truncated));
        EXPECT_EQ(s(d(c.value).round(c.scale)), QString::fromLatin1(c.rounded));
        EXPECT_EQ(s(d(c.value).floor(c.scale)), QString::fromLatin1(c.floored));
        EXPECT_EQ(s(d(c.value).ceil(c.scale)), QString::fromLatin1(c.ceiled));
    }
    // A non-terminating quotient truncated to the unit-conversion and piece-count scales.
    EXPECT_EQ(s((d("10") / d("3")).truncate(4)), QStringLiteral("3.3333"));
    EXPECT_EQ(s((d("-20") / d("3")).truncate(6)), QStringLiteral("-6.666666"));
    EXPECT_THROW(d("1").round(-1), ArgumentError);
}

TEST(DecimalConvert, ToIntAndFromDouble) {
    EXPECT_EQ(d("-7.9").toInt(), -7);
    EXPECT_EQ(d("1e30").toInt(), std::numeric_limits<qint64>::max());
    EXPECT_EQ(s(Decimal::fromDouble(0.1)), QStringLiteral("0.1"));
    EXPECT_EQ(s(Decimal::fromDouble(-1e-7)), QStringLiteral("-0.0000001"));
    EXPECT_THROW(Decimal::fromDouble(std::nan("")), ArgumentError);
    EXPECT_EQ(d("12.340").scale(), 2);
}

}  // namespace
