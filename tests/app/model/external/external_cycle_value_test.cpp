#include "model/external/external_cycle_value.h"

#include "fake_clock.h"
#include "utils/errors.h"

#include <gtest/gtest.h>
#include <QTimeZone>

namespace {

std::string externalCycleOutcome(const QString& text, const QString& unit, bool required = true) {
    try {
        const std::optional<QString> seconds = ExternalCycleValue::seconds(text, unit, required);
        return seconds ? seconds->toStdString() : "none";
    } catch (const FormatException& failure) {
        return failure.message().toStdString();
    }
}

}  // namespace

TEST(ExternalCycleValue, TurnsEnteredCyclesIntoExactWholeSeconds) {
    struct Case {
        const char* text;
        const char* unit;
        bool required;
        const char* outcome;
    };
    const std::vector<Case> cases = {
        {"1.5", "小时", true, "5400"},
        {"1.5", "时", true, "5400"},
        {"0.5", "天", true, "43200"},
        {"2", "秒", true, "2"},
        {"0", "天", true, "0"},
        {"007", "秒", true, "7"},
        {"1.25", "秒", true, "周期须精确到整秒，请调整输入"},
        {"0.00001", "天", true, "周期须精确到整秒，请调整输入"},
        {"2.", "秒", true, "请输入非负十进制周期"},
        {".5", "天", true, "请输入非负十进制周期"},
        {"-1", "秒", true, "请输入非负十进制周期"},
        {" 1", "秒", true, "请输入非负十进制周期"},
        {"1e3", "秒", true, "请输入非负十进制周期"},
        {"", "秒", false, "none"},
        {"", "秒", true, "请填写预计周期；未知不能按0保存"},
        {"9223372036854775807", "秒", true, "9223372036854775807"},
        {"9223372036854775808", "秒", true, "周期超出允许范围，请调整输入"},
        {"106751991167301", "天", true, "周期超出允许范围，请调整输入"},
        {"106751991167300", "天", true, "9223372036854720000"},
        {"99999999999999999999999999.000", "小时", true, "周期超出允许范围，请调整输入"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(externalCycleOutcome(QString::fromUtf8(c.text), QString::fromUtf8(c.unit), c.required),
                  c.outcome)
            << c.text << " " << c.unit;
}

TEST(ExternalCycleValue, DisplaysCyclesInTheirLargestWholeUnit) {
    const std::vector<std::pair<std::optional<QString>, const char*>> cases = {
        {QStringLiteral("172800"), "2天"}, {QStringLiteral("7200"), "2小时"},
        {QStringLiteral("90"), "90秒"},    {QStringLiteral("0"), "0秒"},
        {QStringLiteral("1.5"), "未知"},   {std::nullopt, "未知"},
        {QStringLiteral("-60"), "未知"},   {QStringLiteral("9223372036854775807"), "9223372036854775807秒"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(ExternalCycleValue::display(seconds).toStdString(), text)
            << seconds.value_or(QStringLiteral("none")).toStdString();
}

TEST(ExternalCycleValue, ExpectsTheReturnOnTheWallClockToTheSecond) {
    const IsoDateTime start(2026, 3, 1, 23, 30, 15, 500);
    EXPECT_EQ(ExternalCycleValue::expected(start, QStringLiteral("3600")),
              IsoDateTime(2026, 3, 2, 0, 30, 15));
    EXPECT_EQ(ExternalCycleValue::expected(std::nullopt, QStringLiteral("3600")), std::nullopt);
    EXPECT_EQ(ExternalCycleValue::expected(start, std::nullopt), std::nullopt);
    EXPECT_EQ(ExternalCycleValue::expected(IsoDateTime(9999, 12, 31, 23, 59, 58), QStringLiteral("1")),
              IsoDateTime(9999, 12, 31, 23, 59, 59));
    const std::vector<std::pair<IsoDateTime, const char*>> failures = {
        {IsoDateTime(9999, 12, 31, 23, 59, 58), "2"},
        {IsoDateTime(999, 12, 31), "1"},
        {start, "9223372036854775807"},
        {start, "-1"},
        {start, "1.0"},
    };
    for (const auto& [from, seconds] : failures)
        EXPECT_THROW(ExternalCycleValue::expected(from, QString::fromUtf8(seconds)), FormatException)
            << seconds;
    try {
        ExternalCycleValue::expected(start, QStringLiteral("x"));
        ADD_FAILURE();
    } catch (const FormatException& failure) {
        EXPECT_EQ(failure.message(), QStringLiteral("周期无效"));
    }
}

TEST(ExternalCycleValue, FormatsAndTellsBeijingTimeWithoutTheDeviceZone) {
    EXPECT_EQ(ExternalCycleValue::date(IsoDateTime(2026, 3, 2, 8, 5, 9, 120)),
              QStringLiteral("2026-03-02 08:05:09"));
    EXPECT_EQ(ExternalCycleValue::dateMinute(IsoDateTime(2026, 3, 2, 8, 5, 9)),
              QStringLiteral("2026-03-02 08:05"));
    EXPECT_EQ(ExternalCycleValue::date(std::nullopt), QStringLiteral("未知"));
    EXPECT_EQ(ExternalCycleValue::wall(IsoDateTime(2026, 3, 2, 8, 5, 9, 999)),
              IsoDateTime(2026, 3, 2, 8, 5, 9, 0, 0, true));
    FakeClock clock(QDateTime(QDate(2026, 12, 31), QTime(17, 30, 5, 700), QTimeZone::utc()));
    const IsoDateTime now = ExternalCycleValue::beijingNow(clock);
    EXPECT_EQ(now, IsoDateTime(2027, 1, 1, 1, 30, 5));
    EXPECT_FALSE(now.isUtc());
    EXPECT_EQ(ExternalCycleValue::maxSeconds(), mpz_class("9223372036854775807"));
}
