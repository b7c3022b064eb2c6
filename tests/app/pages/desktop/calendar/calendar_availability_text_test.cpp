#include "pages/desktop/calendar/calendar_availability_text.h"

#include "utils/json_reader.h"

#include <gtest/gtest.h>

namespace {

CalendarAvailabilityVo availabilityTextAnswer() {
    return CalendarAvailabilityVo::fromJson(JsonReader::parse(QStringLiteral(R"({
      "start":"2025-05-05 00:00:00","end":"2025-05-06 00:00:00","readAt":"2026-12-16 08:00:00",
      "businessZone":"UTC+08:00","algorithmVersion":"calendar-v1","sourceDigest":"9b1c","conditionsClear":false,
      "commonIntervals":[{"start":"2025-05-05 08:00:00","end":"2025-05-05 12:00:00","state":"AVAILABLE","seconds":14400},
                         {"start":"2025-05-05 12:00:00","end":"2025-05-05 13:00:00","state":"MAYBE"}],
      "resources":[
        {"resource":{"kind":"MACHINE","name":"数控车床 M1","sts":"Y"},
         "conditions":[{"code":"HEALTH_UNKNOWN"},{"message":"设备健康未上报"},{}],
         "versions":[{"calendarId":"c1","revision":2,"name":"两班倒","periodDays":7,
                      "rules":[{"kind":"WORK","startMinute":1320,"endMinute":1800}]}],
         "bindings":[{"scope":"MACHINE_DEFAULT","revision":4,
                      "segments":[{"calendarId":"c1","versionRevision":2,"anchorDate":"2025-04-07","effectiveFrom":"2025-04-07"},
                                  {"calendarId":"c9","versionRevision":1,"anchorDate":"2025-01-01","effectiveFrom":"2025-01-01",
                                   "effectiveTo":"2025-04-07"}]}],
         "exceptions":[{"id":"ex-1","scope":"MACHINE","kind":"DOWNTIME","start":"2025-05-05 13:00:00","revision":3,"memo":"换主轴"}],
         "intervals":[{"start":"2025-05-05 13:00:00","end":"2025-05-06 00:00:00","state":"UNAVAILABLE","seconds":39600,
                       "reason":"UNKNOWN_END","calendarId":"c1","versionRevision":2,"bindingRevision":4,"scope":"MACHINE",
                       "exceptionIds":["ex-1"]},
                      {"start":"2025-05-05 00:00:00","end":"2025-05-05 08:00:00","state":"UNAVAILABLE","reason":"ODD"}]},
        {"resource":{"kind":"EMPLOYEE","teamName":"甲班"},"intervals":[]}]})")));
}

QString availabilityTextDic(const QString& type, const QString& value) {
    return type.left(3) + QLatin1Char(':') + value;
}

TEST(CalendarAvailabilityTextTest, AnswerBecomesItsHeaderAndOneSectionPerResource) {
    const CalendarAvailabilityText text = calendar_availability::text(availabilityTextAnswer(), true, &availabilityTextDic);
    EXPECT_EQ(text.header, (QStringList{
                               "共同窗口 · 2025-05-05 00:00:00 至 2025-05-06 00:00:00",
                               "读取时间 2026-12-16 08:00:00 · 北京时间 UTC+08:00 · 算法 calendar-v1",
                               "来源摘要 9b1c",
                               "使用条件尚未明确：请检查下方健康、停用或归属条件。",
                               "窗口不证明工序资格或没有任务占用；当前组织归属用于本次查询，不重建过去调组历史。",
                               "可用：2025-05-05 08:00:00 至 2025-05-05 12:00:00（14400秒）",
                               "未知：2025-05-05 12:00:00 至 2025-05-05 13:00:00（未知秒）",
                           }));
    ASSERT_EQ(text.resources.size(), 2);
    EXPECT_EQ(text.resources[0].title, QStringLiteral("数控车床 M1 · 设备"));
    EXPECT_EQ(text.resources[0].lines,
              (QStringList{
                  "当前状态 com:Y · 当前健康 未知",
                  "使用条件：HEALTH_UNKNOWN",
                  "使用条件：设备健康未上报",
                  "使用条件：未知",
                  "不可用：2025-05-05 13:00:00 至 2025-05-06 00:00:00（39600秒）",
                  "维护/停机结束未知 · 两班倒 · 版本 2 · 时间线修订 4 · qum:MACHINE · 适用例外qum:DOWNTIME "
                  "2025-05-05 13:00:00 至 结束未知 · 修订 3",
                  "不可用：2025-05-05 00:00:00 至 2025-05-05 08:00:00（未知秒）",
                  "来源未明确",
                  "来源快照：",
                  "两班倒 · 不可变版本 2 · 7天周期",
                  "第1天 qum:WORK 22:00–次日 06:00",
                  "qum:MACHINE_DEFAULT 时间线修订 4",
                  "两班倒 · 版本 2；第1天 2025-04-07；生效 2025-04-07 至 无结束日期",
                  "日历来源缺失 · 版本 1；第1天 2025-01-01；生效 2025-01-01 至 2025-04-07",
                  "qum:MACHINE qum:DOWNTIME 修订 3 · 2025-05-05 13:00:00 至 结束未知",
                  "备注：换主轴",
              }));
    EXPECT_EQ(text.resources[1].title, QStringLiteral("资源名称缺失 · 员工"));
    EXPECT_EQ(text.resources[1].lines,
              (QStringList{"当前状态 未知", "本次读取的工作组：甲班", "成员窗口缺失，不能视为完整可用。", "来源快照："}));

    // Without the memo right no memo line.
    const CalendarAvailabilityText hidden =
        calendar_availability::text(availabilityTextAnswer(), false, &availabilityTextDic);
    EXPECT_FALSE(hidden.resources[0].lines.contains(QStringLiteral("备注：换主轴")));
}

}  // namespace
