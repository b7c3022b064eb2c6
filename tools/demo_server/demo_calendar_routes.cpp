#include "demo_calendar_routes.h"

#include "fake_mes_server.h"

#include <QDateTime>
#include <QHash>

namespace {

const QString demoCalendarFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

QString demoCalendarText(const JsonValue& value) {
    return value.isString() ? value.toString() : QString();
}

JsonObject demoCalendarInterval(const QDateTime& start, const QDateTime& end, const char* state, const char* reason) {
    JsonObject i;
    i.insert(QStringLiteral("start"), start.toString(demoCalendarFormat));
    i.insert(QStringLiteral("end"), end.toString(demoCalendarFormat));
    i.insert(QStringLiteral("state"), QString::fromLatin1(state));
    i.insert(QStringLiteral("seconds"), JsonValue(start.secsTo(end)));
    i.insert(QStringLiteral("reason"), QString::fromLatin1(reason));
    if (QByteArray(reason).startsWith("REGULAR")) {
        i.insert(QStringLiteral("calendarId"), QStringLiteral("cal-day"));
        i.insert(QStringLiteral("versionRevision"), JsonValue(4));
        i.insert(QStringLiteral("bindingRevision"), JsonValue(2));
    }
    return i;
}

}  // namespace

JsonObject demoCalendarAvailability(const JsonValue& query) {
    static const QHash<QString, QString> names{{"T1xEm01", "王师傅"}, {"T1xEm02", "赵师傅"}, {"T1xMh01", "1号冲床"},
                                               {"T1xMh02", "2号冲床"}, {"T1xMh03", "装配台 A"}};
    const QDateTime from = QDateTime::fromString(demoCalendarText(query[u"start"]), demoCalendarFormat);
    const QDateTime to = QDateTime::fromString(demoCalendarText(query[u"end"]), demoCalendarFormat);
    const QDateTime down = QDateTime::fromString(QStringLiteral("2025-05-07 14:00:00"), demoCalendarFormat);
    JsonArray resources;
    bool clear = true;
    // The working windows every resource shares.
    JsonArray common;
    for (QDate day = from.date(); from.isValid() && to.isValid() && QDateTime(day, QTime(0, 0)) < to; day = day.addDays(1)) {
        for (const auto& [a, b] : {std::pair{QTime(8, 0), QTime(11, 30)}, std::pair{QTime(12, 30), QTime(17, 0)}}) {
            const QDateTime s = std::max(from, QDateTime(day, a));
            const QDateTime e = std::min(to, QDateTime(day, b));
            if (s < e)
                common.append(JsonValue(demoCalendarInterval(s, e, "AVAILABLE", "REGULAR_WORK")));
        }
    }
    for (const JsonValue& asked : query[u"resources"].toArray()) {
        const QString id = demoCalendarText(asked[u"id"]);
        const bool machine = asked[u"kind"] == JsonValue("MACHINE");
        JsonObject resource{{QStringLiteral("kind"), asked[u"kind"]}, {QStringLiteral("id"), id}};
        resource.insert(QStringLiteral("name"), names.value(id, id));
        resource.insert(QStringLiteral("sts"), QStringLiteral("Y"));
        if (!machine)
            resource.insert(QStringLiteral("teamName"), QStringLiteral("装配一组"));
        else if (id != QStringLiteral("T1xMh02"))
            resource.insert(QStringLiteral("healthStatus"), QStringLiteral("NORMAL"));
        JsonArray intervals;
        JsonArray conditions;
        JsonArray exceptions;
        const bool broken = id == QStringLiteral("T1xMh02");
        if (broken) {
            clear = false;
            conditions.append(JsonValue(JsonObject{{QStringLiteral("code"), QStringLiteral("HEALTH_UNKNOWN")},
                                                   {QStringLiteral("message"), QStringLiteral("设备健康状态未上报")}}));
            exceptions.append(JsonValue(JsonObject{{QStringLiteral("id"), QStringLiteral("ex-5")},
                                                   {QStringLiteral("scope"), QStringLiteral("MACHINE")},
                                                   {QStringLiteral("kind"), QStringLiteral("DOWNTIME")},
                                                   {QStringLiteral("start"), QStringLiteral("2025-05-07 14:00:00")},
                                                   {QStringLiteral("memo"), QStringLiteral("液压故障待修")},
                                                   {QStringLiteral("revision"), JsonValue(1)}}));
        }
        QDateTime cursor = from;
        for (QDate day = from.date(); from.isValid() && to.isValid() && QDateTime(day, QTime(0, 0)) < to;
             day = day.addDays(1)) {
            const QList<std::tuple<QTime, QTime, const char*, const char*>> parts{
                {QTime(0, 0), QTime(8, 0), "UNAVAILABLE", "REGULAR_REST"},
                {QTime(8, 0), QTime(11, 30), "AVAILABLE", "REGULAR_WORK"},
                {QTime(11, 30), QTime(12, 30), "UNAVAILABLE", "REGULAR_REST"},
                {QTime(12, 30), QTime(17, 0), "AVAILABLE", "REGULAR_WORK"}};
            for (const auto& [a, b, state, reason] : parts) {
                const QDateTime s = std::max(cursor, QDateTime(day, a));
                const QDateTime e = std::min(to, QDateTime(day, b));
                if (s >= e)
                    continue;
                if (broken && e > down) {
                    JsonObject open = demoCalendarInterval(std::max(s, down), to, "UNKNOWN", "UNKNOWN_END");
                    open.insert(QStringLiteral("exceptionIds"), JsonValue(JsonArray{JsonValue("ex-5")}));
                    if (s < down)
                        intervals.append(JsonValue(demoCalendarInterval(s, down, state, reason)));
                    intervals.append(JsonValue(open));
                    cursor = to;
                    break;
                }
                intervals.append(JsonValue(demoCalendarInterval(s, e, state, reason)));
                cursor = e;
            }
            if (cursor >= to)
                break;
        }
        JsonObject result;
        result.insert(QStringLiteral("resource"), JsonValue(resource));
        result.insert(QStringLiteral("conditions"), JsonValue(conditions));
        result.insert(QStringLiteral("intervals"), JsonValue(intervals));
        result.insert(
            QStringLiteral("versions"),
            JsonValue(JsonArray{JsonValue(JsonObject{
                {QStringLiteral("calendarId"), QStringLiteral("cal-day")},
                {QStringLiteral("revision"), JsonValue(4)},
                {QStringLiteral("name"), QStringLiteral("常白班")},
                {QStringLiteral("periodDays"), JsonValue(7)},
                {QStringLiteral("rules"),
                 JsonValue(JsonArray{JsonValue(JsonObject{{QStringLiteral("kind"), QStringLiteral("WORK")},
                                                          {QStringLiteral("day"), JsonValue(0)},
                                                          {QStringLiteral("startMinute"), JsonValue(480)},
                                                          {QStringLiteral("endMinute"), JsonValue(1020)}})})}})}));
        result.insert(QStringLiteral("bindings"),
                      JsonValue(JsonArray{JsonValue(JsonObject{
                          {QStringLiteral("scope"), machine ? QStringLiteral("MACHINE_DEFAULT") : QStringLiteral("EMPLOYEE_DEFAULT")},
                          {QStringLiteral("revision"), JsonValue(2)},
                          {QStringLiteral("segments"),
                           JsonValue(JsonArray{JsonValue(JsonObject{{QStringLiteral("calendarId"), QStringLiteral("cal-day")},
                                                                    {QStringLiteral("versionRevision"), JsonValue(4)},
                                                                    {QStringLiteral("anchorDate"), QStringLiteral("2025-04-07")},
                                                                    {QStringLiteral("effectiveFrom"), QStringLiteral("2025-04-07")}})})}})}));
        result.insert(QStringLiteral("exceptions"), JsonValue(exceptions));
        resources.append(JsonValue(result));
        if (broken)
            common = JsonArray();  // a member with an unknown window leaves no certain common window
    }
    JsonObject answer;
    answer.insert(QStringLiteral("start"), query[u"start"]);
    answer.insert(QStringLiteral("end"), query[u"end"]);
    answer.insert(QStringLiteral("readAt"), QStringLiteral("2026-12-17 08:00:00"));
    answer.insert(QStringLiteral("businessZone"), QStringLiteral("UTC+08:00"));
    answer.insert(QStringLiteral("algorithmVersion"), QStringLiteral("calendar-v1"));
    answer.insert(QStringLiteral("sourceDigest"), QStringLiteral("d41c9a"));
    answer.insert(QStringLiteral("conditionsClear"), clear);
    answer.insert(QStringLiteral("resources"), JsonValue(resources));
    answer.insert(QStringLiteral("commonIntervals"), JsonValue(common));
    return answer;
}

void installDemoCalendarRoutes(FakeMesServer& server) {
    server.route(QStringLiteral("basic/calendar/r/availability.ajax"), [](const RecordedRequest& request) {
        JsonObject answer = demoCalendarAvailability(request.json());
        return FakeReply::json(JsonValue(std::move(answer)));
    });
}
