#include "model/calendar/calendar_validation.h"

#include "utils/errors.h"
#include "utils/iso_date_time.h"
#include "utils/json_reader.h"

#include <gtest/gtest.h>
#include <functional>

namespace {

CalendarResourceVo calendarValidationResource(const QString& kind, const QString& id) {
    CalendarResourceVo resource;
    resource.kind = kind;
    resource.id = id;
    return resource;
}

// The message a check throws, or "" when it passes.
std::string calendarMessageOf(const std::function<void()>& check) {
    try {
        check();
    } catch (const FormatException& failure) {
        return failure.message().toStdString();
    }
    return {};
}

template <class T>
T calendarRecord(const char* json) {
    return T::fromJson(JsonReader::parse(QString::fromUtf8(json)));
}

}  // namespace

TEST(CalendarLocalTime, ParsesOnlyRealStrictDatesAndTimes) {
    struct Case {
        const char* text;
        bool time;
        const char* message;  // "" when it parses
    };
    const std::vector<Case> cases = {
        {"2024-02-29", false, ""},
        {"2023-02-29", false, "请填写真实有效的日期时间"},
        {"2024-2-29", false, "日期格式不正确"},
        {"9999-01-01", false, "请填写真实有效的日期时间"},
        {"9998-12-31", false, ""},
        {"0999-12-31", false, "请填写真实有效的日期时间"},
        {"1900-02-29", false, "请填写真实有效的日期时间"},
        {"2000-02-29", false, ""},
        {"", false, "日期格式不正确"},
        {"2024-05-01 ", false, "日期格式不正确"},
        {"2024-05-01 24:00:00", true, "请填写真实有效的日期时间"},
        {"2024-05-01T08:00:00", true, "日期格式不正确"},
        {"2024-05-01 23:59:59", true, ""},
        {"2024-05-01 08:60:00", true, "请填写真实有效的日期时间"},
        {"2024-05-01", true, "日期格式不正确"},
        {"２０２４-05-01", false, "日期格式不正确"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(calendarMessageOf([&] { CalendarLocalTime::parts(QString::fromUtf8(c.text), c.time); }),
                  c.message)
            << c.text;
    EXPECT_EQ(CalendarLocalTime::parts(QStringLiteral("2024-05-01 08:30:15"), true),
              (QList<int>{2024, 5, 1, 8, 30, 15}));
}

TEST(CalendarLocalTime, CountsSecondsByPureDayArithmetic) {
    EXPECT_EQ(CalendarLocalTime::ordinal({1, 1, 1}), 1);
    EXPECT_EQ(CalendarLocalTime::ordinal({2024, 3, 1}) - CalendarLocalTime::ordinal({2024, 2, 28}), 2);
    EXPECT_EQ(CalendarLocalTime::secondsBetween(QStringLiteral("2024-05-01 00:00:00"),
                                                QStringLiteral("2024-07-02 00:00:00")),
              5356800);
    EXPECT_EQ(CalendarLocalTime::secondsBetween(QStringLiteral("2024-12-31 23:59:59"),
                                                QStringLiteral("2025-01-01 00:00:00")),
              1);
    EXPECT_EQ(CalendarLocalTime::secondsBetween(QStringLiteral("2024-01-02 00:00:00"),
                                                QStringLiteral("2024-01-01 00:00:00")),
              -86400);
    // The end is parsed first, so its message wins when both are malformed.
    EXPECT_EQ(calendarMessageOf([] {
                  CalendarLocalTime::secondsBetween(QStringLiteral("x"),
                                                    QStringLiteral("2023-02-29 00:00:00"));
              }),
              "请填写真实有效的日期时间");
}

TEST(CalendarLocalTime, FormatsMinutesMessagesAndDates) {
    const std::vector<std::pair<qint64, const char*>> minutes = {{0, "00:00"},         {480, "08:00"},
                                                                 {1439, "23:59"},      {1440, "次日 00:00"},
                                                                 {1500, "次日 01:00"}, {2879, "次日 23:59"}};
    for (const auto& [m, text] : minutes)
        EXPECT_EQ(CalendarLocalTime::minute(m).toStdString(), text) << m;
    EXPECT_EQ(CalendarLocalTime::error(std::nullopt, true, false), std::nullopt);
    EXPECT_EQ(CalendarLocalTime::error(QString(), false, false), QStringLiteral("此字段为必填项"));
    EXPECT_EQ(CalendarLocalTime::error(QStringLiteral("2024-13-01"), false, false),
              QStringLiteral("请填写真实有效的日期时间"));
    EXPECT_EQ(CalendarLocalTime::error(QStringLiteral("2024-05-01"), false, true),
              QStringLiteral("日期格式不正确"));
    EXPECT_EQ(CalendarLocalTime::error(QStringLiteral("2024-05-01 08:00:00"), false, true), std::nullopt);
    EXPECT_EQ(CalendarLocalTime::date(IsoDateTime(987 + 1000, 3, 4, 23, 59)), QStringLiteral("1987-03-04"));
}

TEST(CalendarValidation, ChecksQueriesInOrder) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {R"({"start":"2024-05-01 00:00:00","end":"2024-07-02 00:00:00","resources":[{"kind":"EMPLOYEE","id":"1"},{"kind":"MACHINE","id":"1"}]})",
         ""},
        {R"({"start":"2024-05-01 00:00:00","end":"2024-07-02 00:00:01","resources":[{"kind":"EMPLOYEE","id":"1"}]})",
         "查询范围须大于0且不超过62天"},
        {R"({"start":"2024-05-01 00:00:00","end":"2024-05-01 00:00:00","resources":[{"kind":"EMPLOYEE","id":"1"}]})",
         "查询范围须大于0且不超过62天"},
        {R"({"start":"2024-05-01 00:00:00","resources":[]})", "日期格式不正确"},
        {R"({"start":"2024-05-01 00:00:00","end":"2024-05-02 00:00:00"})", "请选择1–50个具体员工/设备"},
        {R"({"start":"2024-05-01 00:00:00","end":"2024-05-02 00:00:00","resources":[{"kind":"EMPLOYEE","id":"1"},{"kind":"EMPLOYEE","id":"1"}]})",
         "资源无效或重复"},
        {R"({"start":"2024-05-01 00:00:00","end":"2024-05-02 00:00:00","resources":[{"kind":"TEAM","id":"1"}]})",
         "资源无效或重复"},
        {R"({"start":"2024-05-01 00:00:00","end":"2024-05-02 00:00:00","resources":[{"kind":"MACHINE"}]})",
         "资源无效或重复"},
    };
    for (const auto& [json, message] : cases)
        EXPECT_EQ(
            calendarMessageOf([&] { CalendarValidation::query(calendarRecord<CalendarQueryVo>(json)); }),
            message)
            << json;
    CalendarQueryVo many =
        calendarRecord<CalendarQueryVo>(R"({"start":"2024-05-01 00:00:00","end":"2024-05-02 00:00:00"})");
    many.resources.emplace();
    for (int i = 0; i < 51; ++i)
        many.resources->push_back(calendarValidationResource(QStringLiteral("MACHINE"), QString::number(i)));
    EXPECT_EQ(calendarMessageOf([&] { CalendarValidation::query(many); }), "请选择1–50个具体员工/设备");
    many.resources->pop_back();
    EXPECT_EQ(calendarMessageOf([&] { CalendarValidation::query(many); }), "");
}

TEST(CalendarValidation, ChecksTemplatesInOrder) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {R"({"name":"两班","periodDays":7,"rules":[{"kind":"WORK","day":6,"startMinute":1320,"endMinute":1800}]})",
         ""},
        {R"({"name":"  ","periodDays":7,"rules":[]})", "请填写日历名称"},
        {R"({"name":"a","periodDays":57,"rules":[]})", "周期须为1–56天"},
        {R"({"name":"a","periodDays":0})", "周期须为1–56天"},
        {R"({"name":"a","periodDays":1})", "请填写1–224条工作/休息区间"},
        {R"({"name":"a","periodDays":1,"rules":[{"kind":"BREAK","day":0,"startMinute":0,"endMinute":60}]})",
         "至少需要一个工作区间"},
        {R"({"name":"a","periodDays":1,"rules":[{"kind":"WORK","day":1,"startMinute":0,"endMinute":60}]})",
         "周期日必须在本周期内"},
        {R"({"name":"a","periodDays":1,"rules":[{"kind":"WORK","day":0,"startMinute":0,"endMinute":60},{"kind":"REST","day":0,"startMinute":0,"endMinute":60}]})",
         "周期日必须在本周期内"},
        {R"({"name":"a","periodDays":1,"rules":[{"kind":"WORK","day":0,"startMinute":0,"endMinute":1441}]})",
         "结束必须晚于开始，区间不超过24小时"},
        {R"({"name":"a","periodDays":1,"rules":[{"kind":"WORK","day":0,"startMinute":1440,"endMinute":1500}]})",
         "结束必须晚于开始，区间不超过24小时"},
        {R"({"name":"a","periodDays":1,"rules":[{"kind":"WORK","day":0,"startMinute":60,"endMinute":60}]})",
         "结束必须晚于开始，区间不超过24小时"},
    };
    for (const auto& [json, message] : cases)
        EXPECT_EQ(
            calendarMessageOf([&] { CalendarValidation::templateVo(calendarRecord<CalendarVo>(json)); }),
            message)
            << json;
}

TEST(CalendarValidation, ChecksTimelinesInOrder) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {R"({"scope":"MACHINE_DEFAULT","segments":[{"calendarId":"c","versionRevision":1,"anchorDate":"2024-01-01","effectiveFrom":"2024-01-01","effectiveTo":"2024-02-01"},{"calendarId":"c","versionRevision":2,"anchorDate":"2024-02-01","effectiveFrom":"2024-02-01"}]})",
         ""},
        {R"({"scope":"TEAM","segments":[]})", "请选择作用对象"},
        {R"({"scope":"EMPLOYEE","targetId":"e"})", "请选择作用范围"},
        {R"({"scope":"TEAM","targetId":"t"})", ""},
        {R"({"scope":"MACHINE","targetId":"m","segments":[{"calendarId":"c","versionRevision":0}]})",
         "请选择日历和精确版本"},
        {R"({"scope":"MACHINE","targetId":"m","segments":[{"calendarId":"c","versionRevision":1,"anchorDate":"2024-1-01","effectiveFrom":"2024-01-01"}]})",
         "日期格式不正确"},
        {R"({"scope":"MACHINE","targetId":"m","segments":[{"calendarId":"c","versionRevision":1,"anchorDate":"2024-01-01","effectiveFrom":"2024-01-01","effectiveTo":"2024-01-01"}]})",
         "结束日期必须晚于生效日期"},
        {R"({"scope":"MACHINE_DEFAULT","segments":[{"calendarId":"c","versionRevision":1,"anchorDate":"2024-03-01","effectiveFrom":"2024-03-01"},{"calendarId":"c","versionRevision":1,"anchorDate":"2024-01-01","effectiveFrom":"2024-01-01"}]})",
         "生效日期段不能重叠"},
        {R"({"scope":"MACHINE_DEFAULT","segments":[{"calendarId":"c","versionRevision":1,"anchorDate":"2024-01-01","effectiveFrom":"2024-01-01","effectiveTo":"2024-03-02"},{"calendarId":"c","versionRevision":1,"anchorDate":"2024-01-01","effectiveFrom":"2024-03-01"}]})",
         "生效日期段不能重叠"},
    };
    for (const auto& [json, message] : cases)
        EXPECT_EQ(
            calendarMessageOf([&] { CalendarValidation::binding(calendarRecord<CalendarBindingVo>(json)); }),
            message)
            << json;
    CalendarBindingVo long_ = calendarRecord<CalendarBindingVo>(R"({"scope":"EMPLOYEE_DEFAULT"})");
    long_.segments = std::vector<CalendarSegmentVo>(65);
    EXPECT_EQ(calendarMessageOf([&] { CalendarValidation::binding(long_); }), "最多64个生效日期段");
}

TEST(CalendarValidation, ChecksExceptionsInOrder) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {R"({"scope":"MACHINE","targetId":"m","kind":"DOWNTIME","start":"2024-05-01 08:00:00"})", ""},
        {R"({"scope":"EMPLOYEE","targetId":"e","kind":"HOLIDAY","start":"2024-05-01 08:00:00","end":"2024-05-02 08:00:00"})",
         "例外种类不适用于所选对象"},
        {R"({"scope":"EMPLOYEE","targetId":"e","kind":"LEAVE","start":"2024-05-01 08:00:00","end":"2024-05-02 08:00:00"})",
         ""},
        {R"({"scope":"TEAM","targetId":"t","kind":"OVERTIME","start":"2024-05-01 08:00:00"})",
         "只有设备维护/停机允许结束未知"},
        {R"({"scope":"TEAM","targetId":"t","kind":"MAINTENANCE","start":"2024-05-01 08:00:00"})",
         "例外种类不适用于所选对象"},
        {R"({"scope":"WORLD","kind":"OVERTIME"})", "请选择作用范围"},
        {R"({"scope":"EMPLOYEE","kind":"LEAVE"})", "请选择作用对象"},
        {R"({"scope":"MACHINE_DEFAULT","kind":"HOLIDAY","start":"2024-05-01"})", "日期格式不正确"},
        {R"({"scope":"MACHINE_DEFAULT","kind":"HOLIDAY","start":"2024-05-01 08:00:00","end":"2024-05-01 08:00:00"})",
         "结束必须晚于开始"},
    };
    for (const auto& [json, message] : cases)
        EXPECT_EQ(calendarMessageOf(
                      [&] { CalendarValidation::exception(calendarRecord<CalendarExceptionVo>(json)); }),
                  message)
            << json;
    CalendarExceptionVo memo = calendarRecord<CalendarExceptionVo>(
        R"({"scope":"MACHINE_DEFAULT","kind":"HOLIDAY","start":"2024-05-01 08:00:00","end":"2024-05-02 08:00:00"})");
    memo.memo = QString(500, QChar(u'备'));
    EXPECT_EQ(calendarMessageOf([&] { CalendarValidation::exception(memo); }), "");
    memo.memo = QString(501, QChar(u'备'));
    EXPECT_EQ(calendarMessageOf([&] { CalendarValidation::exception(memo); }), "备注最多500字");
}

TEST(CalendarValidation, KindsFollowTheScope) {
    EXPECT_EQ(CalendarValidation::kinds(QStringLiteral("EMPLOYEE")), (QStringList{"OVERTIME", "LEAVE"}));
    EXPECT_EQ(CalendarValidation::kinds(QStringLiteral("MACHINE")),
              (QStringList{"OVERTIME", "HOLIDAY", "MAINTENANCE", "DOWNTIME"}));
    EXPECT_EQ(CalendarValidation::kinds(QStringLiteral("TEAM")), (QStringList{"OVERTIME", "HOLIDAY"}));
    EXPECT_TRUE(CalendarValidation::unknownEnd(QStringLiteral("MACHINE"), QStringLiteral("MAINTENANCE")));
    EXPECT_FALSE(
        CalendarValidation::unknownEnd(QStringLiteral("MACHINE_DEFAULT"), QStringLiteral("DOWNTIME")));
    EXPECT_TRUE(CalendarValidation::concrete(QStringLiteral("EMPLOYEE")));
    EXPECT_FALSE(CalendarValidation::concrete(QStringLiteral("EMPLOYEE_DEFAULT")));
}
