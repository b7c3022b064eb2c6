#include "utils/date_format_utils.h"
#include "support/fake_clock.h"
#include "utils/string_utils.h"

#include <gtest/gtest.h>
#include <QTimeZone>

namespace {

TEST(DateFormatUtils, FormatsAsTheDateTimeCarriesIt) {
    const QDateTime local(QDate(2024, 3, 5), QTime(8, 7, 59));
    EXPECT_EQ(DateFormatUtils::formatToDateTime(local), QStringLiteral("2024-03-05 08:07"));
    EXPECT_EQ(DateFormatUtils::formatToDate(local), QStringLiteral("2024-03-05"));
    EXPECT_EQ(DateFormatUtils::formatToMD(local), QStringLiteral("03-05"));
    const QDateTime server(QDate(2024, 12, 31), QTime(23, 5), QTimeZone(8 * 3600));
    EXPECT_EQ(DateFormatUtils::formatToDateTime(server), QStringLiteral("2024-12-31 23:05"));
    EXPECT_EQ(DateFormatUtils::formatToDateTime(QDateTime()), QString());
    EXPECT_EQ(DateFormatUtils::formatToDate(QDateTime()), QString());
    EXPECT_EQ(DateFormatUtils::formatToMD(QDateTime()), QString());
}

TEST(DateFormatUtils, Durations) {
    const std::pair<qint64, QString> cases[] = {
        {-7200, QStringLiteral("2小时")},     {86400, QStringLiteral("1天0小时")},
        {90061, QStringLiteral("1天1小时")},  {3599, QStringLiteral("0小时")},
        {0, QStringLiteral("0小时")},         {190800, QStringLiteral("2天5小时")},
        {-90061, QStringLiteral("1天1小时")},
    };
    for (const auto& [seconds, expected] : cases)
        EXPECT_EQ(DateFormatUtils::formatDuration(seconds), expected) << seconds;
}

TEST(DateFormatUtils, TodayOnTheInjectedClock) {
    const FakeClock clock(QDateTime(QDate(2024, 3, 5), QTime(10, 0)));
    EXPECT_TRUE(DateFormatUtils::isToday(QDateTime(QDate(2024, 3, 5), QTime(23, 59)), clock));
    EXPECT_TRUE(DateFormatUtils::isToday(QDateTime(QDate(2024, 3, 5), QTime(0, 0), QTimeZone::utc()), clock));
    EXPECT_FALSE(DateFormatUtils::isToday(QDateTime(QDate(2024, 3, 4), QTime(23, 59)), clock));
    EXPECT_FALSE(DateFormatUtils::isToday(QDateTime(QDate(2023, 3, 5), QTime(10, 0)), clock));
    EXPECT_FALSE(DateFormatUtils::isToday(QDateTime(), clock));
    EXPECT_EQ(StringUtils::getDateNow(clock), QStringLiteral("2024-03-05"));
}

}  // namespace
