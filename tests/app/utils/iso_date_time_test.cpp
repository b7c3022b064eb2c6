#include "utils/iso_date_time.h"
#include "utils/errors.h"

#include <gtest/gtest.h>
#include <QTimeZone>

namespace {

struct IsoDateTimeCase {
    const char* text;
    const char* written;  // nullptr: the text is refused
};

const IsoDateTimeCase isoDateTimeCases[] = {
    {"2024-05-01T08:00:00", "2024-05-01T08:00:00.000"},
    {"2024-05-01 08:30:00", "2024-05-01T08:30:00.000"},
    {"2024-05-01", "2024-05-01T00:00:00.000"},
    {"20240501T083015", "2024-05-01T08:30:15.000"},
    {"2024-05-01T08:30", "2024-05-01T08:30:00.000"},
    {"2024-05-01T08", "2024-05-01T08:00:00.000"},
    {"2024-05-01T08:30:00.5", "2024-05-01T08:30:00.500"},
    {"2024-05-01T08:30:00,25", "2024-05-01T08:30:00.250"},
    {"2024-05-01T08:30:00.123456", "2024-05-01T08:30:00.123456"},
    {"2024-05-01T08:30:00.1234569", "2024-05-01T08:30:00.123456"},  // digits past microseconds are cut
    {"2024-05-01T08:30:00.000001", "2024-05-01T08:30:00.000001"},
    {"2024-05-01T08:30:00Z", "2024-05-01T08:30:00.000Z"},
    {"2024-05-01T08:30:00z", "2024-05-01T08:30:00.000Z"},
    {"2024-05-01T08:30:00+08:00", "2024-05-01T00:30:00.000Z"},
    {"2024-05-01T02:30:00+0800", "2024-04-30T18:30:00.000Z"},
    {"2024-05-01T23:30:00-02", "2024-05-02T01:30:00.000Z"},
    {"2024-05-01 08:30:00 +08:00", "2024-05-01T00:30:00.000Z"},
    {"2024-13-01", "2025-01-01T00:00:00.000"},  // parts roll over
    {"2024-02-30", "2024-03-01T00:00:00.000"},
    {"2024-05-01T24:00:00", "2024-05-02T00:00:00.000"},
    {"0099-01-01", "0099-01-01T00:00:00.000"},
    {"+012345-01-01", "+012345-01-01T00:00:00.000"},
    {"-0001-12-31", "-0001-12-31T00:00:00.000"},
    {"", nullptr},
    {"next week", nullptr},
    {"2024-5-1", nullptr},
    {"2024-05-01T", nullptr},
    {"2024-05-01T8:30", nullptr},
    {"2024-05-01T08:30:00.", nullptr},
    {"2024-05-01T08:30:00+8", nullptr},
    {" 2024-05-01", nullptr},
    {"2024-05-01T08:30:00Zulu", nullptr},
};

class IsoDateTimeParse : public ::testing::TestWithParam<IsoDateTimeCase> {};

TEST_P(IsoDateTimeParse, ReadsAndWritesBack) {
    const IsoDateTimeCase& c = GetParam();
    const QString text = QString::fromUtf8(c.text);
    if (!c.written) {
        EXPECT_FALSE(IsoDateTime::tryParse(text).has_value());
        EXPECT_THROW(IsoDateTime::parse(text), FormatException);
        return;
    }
    const IsoDateTime value = IsoDateTime::parse(text);
    EXPECT_EQ(value.toString().toStdString(), std::string(c.written));
    // What is written reads back as the same value.
    EXPECT_EQ(IsoDateTime::parse(value.toString()), value);
}

INSTANTIATE_TEST_SUITE_P(IsoDateTime, IsoDateTimeParse, ::testing::ValuesIn(isoDateTimeCases));

TEST(IsoDateTime, LocalValuesKeepTheirWallClockReading) {
    const IsoDateTime local = IsoDateTime::parse(u"2024-05-01T08:30:00.250");
    EXPECT_FALSE(local.isUtc());
    const QDateTime qt = local.toDateTime();
    EXPECT_EQ(qt.timeSpec(), Qt::LocalTime);
    EXPECT_EQ(qt.date(), QDate(2024, 5, 1));
    EXPECT_EQ(qt.time(), QTime(8, 30, 0, 250));
    EXPECT_EQ(IsoDateTime::fromDateTime(qt), local);
}

TEST(IsoDateTime, ZonedValuesBecomeUtc) {
    const QDateTime offset(QDate(2024, 5, 1), QTime(8, 0), QTimeZone(8 * 3600));
    const IsoDateTime value = IsoDateTime::fromDateTime(offset);
    EXPECT_TRUE(value.isUtc());
    EXPECT_EQ(value.toString(), QStringLiteral("2024-05-01T00:00:00.000Z"));
    EXPECT_EQ(value.toDateTime(), offset);
    EXPECT_EQ(IsoDateTime(2024, 5, 1, 0, 0, 0, 0, 0, true), value);
    EXPECT_FALSE(IsoDateTime(2024, 5, 1) == value);
}

}  // namespace
