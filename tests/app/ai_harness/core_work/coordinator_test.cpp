#include "ai_harness/core/coordinator_schedule.h"
#include "ai_harness/core/coordinator_wake.h"

#include "work_test_support.h"

namespace {

using namespace work_test;

CoordinatorWakeSchedule coordinatorTestSchedule(CoordinatorScheduleCadence cadence, const QDateTime& due,
                                                std::optional<qint64> interval = std::nullopt) {
    return {QStringLiteral("s1"),  1, cadence, due, due, interval, QStringLiteral("巡查库存"),
            QStringLiteral("每日")};
}

TEST(CoordinatorScheduleTest, MissedOccurrencesCollapse) {
    const auto daily = coordinatorTestSchedule(CoordinatorScheduleCadence::daily, utc(2025, 3, 1, 0, 30));
    const auto occurrence = daily.dueAt(utc(2025, 3, 3, 1, 0));
    ASSERT_TRUE(occurrence);
    EXPECT_EQ(occurrence->count, 3);
    EXPECT_EQ(occurrence->dueTime, utc(2025, 3, 3, 0, 30));
    EXPECT_EQ(occurrence->nextTime, utc(2025, 3, 4, 0, 30));

    const QDateTime due = utc(2025, 3, 1, 8);
    const auto interval = coordinatorTestSchedule(CoordinatorScheduleCadence::interval, due, 90);
    const auto early = interval.dueAt(due.addSecs(89 * 60));
    EXPECT_EQ(early->count, 1);
    EXPECT_EQ(early->dueTime, due);
    EXPECT_EQ(early->nextTime, due.addSecs(90 * 60));

    const auto once = coordinatorTestSchedule(CoordinatorScheduleCadence::once, due).dueAt(due.addDays(30));
    EXPECT_EQ(once->count, 1);
    EXPECT_FALSE(once->nextTime);
    EXPECT_FALSE(daily.dueAt(utc(2025, 3, 1, 0, 29, 59, 999)));
    EXPECT_EQ(daily.dueAt(utc(2025, 3, 1, 0, 30))->count, 1);
    const auto weekly =
        coordinatorTestSchedule(CoordinatorScheduleCadence::weekly, due).dueAt(due.addDays(15));
    EXPECT_EQ(weekly->count, 3);
}

TEST(CoordinatorScheduleTest, BusinessTimeInFixedUtcPlus8) {
    EXPECT_EQ(formatCoordinatorBusinessTime(utc(2025, 1, 31, 16, 5, 59, 999)),
              QStringLiteral("2025-02-01 00:05"));
    EXPECT_EQ(parseCoordinatorBusinessTime(QStringLiteral("2025-02-01 00:05")), utc(2025, 1, 31, 16, 5));
    for (const char* bad : {"2025-2-01 00:05", "2025-02-1 00:05", "2025-02-01T00:05", "2025-02-29 00:05",
                            "2025-02-01 00:05 ", "2025-02-01 24:00", "2025-13-01 00:00", ""}) {
        EXPECT_FALSE(parseCoordinatorBusinessTime(QString::fromLatin1(bad))) << bad;
    }
    EXPECT_EQ(parseCoordinatorBusinessTime(QStringLiteral("2024-02-29 23:59")), utc(2024, 2, 29, 15, 59));
}

TEST(CoordinatorScheduleTest, CanWake) {
    WorkAggregate::Fields f;
    f.id = QStringLiteral("c");
    f.status = WorkStatus::waitingForUser;
    CoordinatorWorkSnapshot snapshot;
    snapshot.state = CoordinatorWorkState{QStringLiteral("c"), utc(2025, 1, 1), true};
    snapshot.projection = WorkAggregate::restore(f).toProjection();
    snapshot.permitted = true;
    EXPECT_TRUE(snapshot.canWake());
    const std::function<void(CoordinatorWorkSnapshot&)> blocks[] = {
        [](auto& s) { s.permitted = false; },
        [](auto& s) { s.busy = true; },
        [](auto& s) { s.state->enabled = false; },
        [](auto& s) { s.projection.reset(); },
        [&](auto& s) {
            auto g = f;
            g.status = WorkStatus::resultReady;
            g.archived = true;
            s.projection = WorkAggregate::restore(g).toProjection();
        },
        [&](auto& s) {
            auto g = f;
            g.status = WorkStatus::running;
            s.projection = WorkAggregate::restore(g).toProjection();
        },
    };
    for (const auto& block : blocks) {
        CoordinatorWorkSnapshot blocked = snapshot;
        block(blocked);
        EXPECT_FALSE(blocked.canWake());
    }
}

TEST(CoordinatorWakeTest, ScheduledWakeRoundTrip) {
    const auto schedule = coordinatorTestSchedule(CoordinatorScheduleCadence::daily, utc(2025, 3, 1, 0, 30));
    const auto occurrence = *schedule.dueAt(utc(2025, 3, 3, 1, 0));
    const auto reason = CoordinatorWakeReason::forOccurrence(occurrence);
    EXPECT_EQ(reason.source, CoordinatorWakeSource::scheduledInspection);
    EXPECT_EQ(reason.text,
              QStringLiteral(
                  R"({"事项":"巡查库存","缘由":"每日","时区":"UTC+08:00","原定时间":"2025-03-01 08:30",)"
                  R"("合并到期次数":3,"末次原定时间":"2025-03-03 08:30","下次巡查":"2025-03-04 08:30"})"));
    const QString text = coordinatorWakeText({reason});
    const auto details = CoordinatorWakeDetails::fromAdmission({QStringLiteral("scheduledInspection")}, text);
    ASSERT_EQ(details.sections.size(), 1);
    EXPECT_EQ(details.sections[0].displayText, QStringLiteral("巡查库存 · 每日"));
    EXPECT_EQ(details.sections[0].scheduledTime, QStringLiteral("2025-03-01 08:30"));
    EXPECT_EQ(details.sections[0].timeZone, QStringLiteral("UTC+08:00"));
    EXPECT_EQ(details.summary(), QStringLiteral("定时巡查"));

    const auto onlyTopic = CoordinatorWakeDetails::fromAdmission(
        {QStringLiteral("scheduledInspection")},
        QStringLiteral(R"(【定时巡查】{"事项":"看库存","缘由":"","原定时间":"2025-03-01 08:30"})"));
    EXPECT_EQ(onlyTopic.sections[0].displayText, QStringLiteral("看库存"));
    EXPECT_EQ(onlyTopic.sections[0].scheduledTime, QStringLiteral("2025-03-01 08:30"));
    const auto once = CoordinatorWakeReason::forOccurrence(
        *coordinatorTestSchedule(CoordinatorScheduleCadence::once, utc(2025, 3, 1)).dueAt(utc(2025, 3, 2)));
    EXPECT_EQ(once.source, CoordinatorWakeSource::scheduledFollowup);
    EXPECT_FALSE(once.text.contains(QStringLiteral("下次巡查")));
}

const char* const kCoordinatorTestPage =
    R"({"batch_id":"b1","claimed_at_mes":"2025-03-01 08:00:00","total":12,"events":[{"event_id":"e1",)"
    R"("object_type":"order","object_label":"订单","object_id":"1","action_label":"新建","enqueued_at_mes":"t",)"
    R"("operator_user_id":"u1","source":"mes","delivery":"随带","summary":3}],"next_cursor":{"before_time":"t"}})";

TEST(CoordinatorWakeTest, SectionsPairWithHeadersByPosition) {
    const QString mes =
        QStringLiteral("【MES 事件】请处理以下事件。\n") + QString::fromUtf8(kCoordinatorTestPage);
    const QString follow = QStringLiteral(R"(【约定跟进】{"事项":"回访","缘由":"客户"})");
    const QStringList names{QStringLiteral("mesEvent"), QStringLiteral("scheduledFollowup")};

    const auto inOrder = CoordinatorWakeDetails::fromAdmission(names, mes + QStringLiteral("\n\n") + follow);
    ASSERT_EQ(inOrder.sections.size(), 2);
    ASSERT_TRUE(inOrder.sections[0].eventPage);
    const auto& page = *inOrder.sections[0].eventPage;
    EXPECT_EQ(page.total, 12);
    EXPECT_TRUE(page.events[0].carriedAlong);
    EXPECT_FALSE(page.events[0].summary);
    EXPECT_FALSE(page.nextCursor);
    EXPECT_EQ(inOrder.sections[0].displayText,
              QStringLiteral("本轮收到的变更通知，最新在前。单据当前状态以原单为准。"));
    EXPECT_EQ(inOrder.sections[1].displayText, QStringLiteral("回访 · 客户"));
    EXPECT_EQ(inOrder.summary(), QStringLiteral("12 条 MES 事件 · 约定跟进"));

    const auto swapped = CoordinatorWakeDetails::fromAdmission(names, follow + QStringLiteral("\n\n") + mes);
    EXPECT_FALSE(swapped.sections[0].eventPage);
    EXPECT_EQ(swapped.sections[1].displayText, QString());
    EXPECT_EQ(swapped.summary(), QStringLiteral("MES 事件 · 约定跟进"));

    const auto twice = CoordinatorWakeDetails::fromAdmission(
        {QStringLiteral("mesEvent"), QStringLiteral("mesEvent")}, mes + QStringLiteral("\n\n") + mes);
    EXPECT_EQ(twice.summary(), QStringLiteral("12 条 MES 事件"));

    const auto unknown =
        CoordinatorWakeDetails::fromAdmission({QStringLiteral("radio")}, QStringLiteral("【首次巡查】x"));
    EXPECT_FALSE(unknown.sections[0].source);
    EXPECT_EQ(unknown.sections[0].displayText, QString());
    EXPECT_EQ(unknown.summary(), QStringLiteral("自动触发"));
}

TEST(CoordinatorWakeTest, EventPageReader) {
    const JsonObject good = parse(kCoordinatorTestPage).toObject();
    ASSERT_TRUE(CoordinatorWakeEventPage::fromRecorded(good));
    const auto withEvents = [&](int count, qint64 total) {
        JsonObject o = good;
        JsonArray events;
        for (int i = 0; i < count; ++i)
            events.append(good.value(u"events").toArray().at(0));
        o.insert(QStringLiteral("events"), events);
        o.insert(QStringLiteral("total"), total);
        return o;
    };
    EXPECT_FALSE(CoordinatorWakeEventPage::fromRecorded(withEvents(0, 0)));
    EXPECT_FALSE(CoordinatorWakeEventPage::fromRecorded(withEvents(31, 40)));
    EXPECT_FALSE(CoordinatorWakeEventPage::fromRecorded(withEvents(5, 4)));
    EXPECT_TRUE(CoordinatorWakeEventPage::fromRecorded(withEvents(30, 30)));
    JsonObject noOperator = good;
    JsonObject event = good.value(u"events").toArray().at(0).toObject();
    event.remove(u"operator_user_id");
    noOperator.insert(QStringLiteral("events"), JsonArray{event});
    EXPECT_FALSE(CoordinatorWakeEventPage::fromRecorded(noOperator));
    JsonObject cursor = good;
    cursor.insert(QStringLiteral("next_cursor"), parse(R"({"before_time":"t","before_id":"e9"})"));
    EXPECT_EQ(CoordinatorWakeEventPage::fromRecorded(cursor)->nextCursor,
              std::make_pair(QStringLiteral("t"), QStringLiteral("e9")));
}

}  // namespace
