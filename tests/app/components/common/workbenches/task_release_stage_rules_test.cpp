#include "components/common/workbenches/task_release_stage_rules.h"

#include "model/release/schedule_release_vo.h"
#include "utils/json_reader.h"
#include "utils/json_writer.h"

#include <gtest/gtest.h>

TEST(TaskReleaseStageRulesTest, BodiesAndPaging) {
    JsonObject conditions;
    conditions.insert(QStringLiteral("simple#taskId"), JsonValue(QStringLiteral("t1")));
    EXPECT_EQ(JsonWriter::write(JsonValue(release_stage::pageBody(conditions, 0))),
              QStringLiteral(R"({"simple#taskId":"t1","pageSize":10})"));
    EXPECT_EQ(JsonWriter::write(JsonValue(release_stage::pageBody(conditions, 10))),
              QStringLiteral(R"({"simple#taskId":"t1","pageSize":10,"begin":10})"));
    EXPECT_EQ(JsonWriter::write(JsonValue(release_stage::dispatchCheckBody(QStringLiteral("t1")))),
              QStringLiteral(R"({"begin":0,"pageSize":1,"simple#taskId":"t1","in#phase":["PROCESSING","EXTERNAL_CYCLE"]})"));
    struct Case {
        qint64 begin, total;
        bool previous, next;
        qint64 previousBegin;
    };
    const Case cases[] = {
        {0, 10, false, false, 0},
        {0, 11, false, true, 0},
        {10, 11, true, false, 0},
        {20, 35, true, true, 10},
        {5, 3, true, false, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(release_stage::hasPrevious(c.begin), c.previous) << c.begin << "/" << c.total;
        EXPECT_EQ(release_stage::hasNext(c.begin, c.total), c.next) << c.begin << "/" << c.total;
        EXPECT_EQ(release_stage::previousBegin(c.begin, c.total), c.previousBegin) << c.begin << "/" << c.total;
    }
    EXPECT_EQ(release_stage::pagerText(10, 3, 13), QStringLiteral("11-13 / 共 13 条"));
}

TEST(TaskReleaseStageRulesTest, ActionsByPhaseLifecycleAndRight) {
    struct Case {
        const char* phase;
        const char* lifecycle;
        const char* setup;
        bool maintain;  // with the right
    };
    const Case cases[] = {
        {"PREPARE", "DISPATCHED", "登记阶段完成 / 查看事实", true},
        {"PREPARE", "COMPLETED", "查看普通事实", false},
        {"DISMANTLE", "COMPLETION_VOIDED", "登记阶段完成 / 查看事实", true},
        {"TOOL_RELEASE", "ENDED", "查看普通事实", false},
        {"PROCESSING", "IN_PROGRESS", "", true},
        {"EXTERNAL_CYCLE", "EXECUTION_UNAVAILABLE", "", false},
    };
    for (const Case& c : cases) {
        ScheduleReleaseStageVo stage;
        stage.phase = QString::fromLatin1(c.phase);
        stage.lifecycle = QString::fromLatin1(c.lifecycle);
        EXPECT_EQ(release_stage::setupAction(stage), QString::fromUtf8(c.setup)) << c.phase << c.lifecycle;
        EXPECT_EQ(release_stage::offersMaintain(stage, true), c.maintain) << c.phase << c.lifecycle;
        EXPECT_FALSE(release_stage::offersMaintain(stage, false));
    }
    EXPECT_EQ(release_stage::maintainEmployeeLabel(QStringLiteral("PROCESSING")), QStringLiteral("本次加工员工（省略沿原值）"));
    EXPECT_EQ(release_stage::maintainEmployeeLabel(QStringLiteral("PREPARE")), QStringLiteral("本次阶段师傅（省略沿原值）"));
    EXPECT_TRUE(release_stage::maintainEmployeeLabel(QStringLiteral("EXTERNAL_CYCLE")).isEmpty());
}

TEST(TaskReleaseStageRulesTest, CardLines) {
    const ScheduleReleaseStageVo stage = ScheduleReleaseStageVo::fromJson(JsonReader::parse(QStringLiteral(
        R"({"id":"s1","taskId":"t1","phase":"PREPARE","lifecycle":"ENDED","employeeId":"e-gone","machineId":"m1",)"
        R"("plannedStartTime":"2026-12-18 08:00:00","applicable":false,"applicabilityReason":"task_machine_changed",)"
        R"("plannedPhase":{"windowStart":"2026-12-18T00:00:00Z","startMillis":3600000,"endMillis":7200000},)"
        R"("executions":[{"revision":2,"voided":true}],)"
        R"("currentTask":{"code":"PG-1","assignedMachineId":"m1","realAmount":"12","baseUnitId":"u1","finishAmount":"3"}})")));
    const release_stage::NameLookup names = [](const QString& ns, const QString& id) -> std::optional<QString> {
        if (ns == u"machine" && id == u"m1")
            return QStringLiteral("车床1");
        if (ns == u"unit" && id == u"u1")
            return QStringLiteral("个");
        return std::nullopt;
    };
    const QStringList lines = release_stage::cardLines(stage, names, release_stage::Dispatch::no);
    const QStringList expected{
        QStringLiteral("PG-1 · 准备 · 已明确结束"),
        QStringLiteral("阶段师傅：历史名称待核实；设备：车床1"),
        QStringLiteral("原方案阶段：2026-12-18 09:00 → 2026-12-18 10:00"),
        QStringLiteral("阶段计划：2026-12-18 08:00:00 → 未知；实际完成：未知 / 未登记"),
        QStringLiteral("当前设备：车床1；加工员工：未指派 / 未知"),
        QStringLiteral("当前目标 12 个；录入量 未知 单位未知"),
        QStringLiteral("当前工单计划：未知 → 未知；实际开始：未登记"),
        QStringLiteral("合格 3 / 不良 未知 / 登记剩余 未知 个"),
        QStringLiteral("适用性：当前工单已更换设备；旧设备准备不代表当前设备就绪。"),
        QStringLiteral("结束：未知 · 未记录原因（不等于完成）"),
        QStringLiteral("本单加工阶段未派；准备已形成主单承诺"),
        QStringLiteral("普通事实 第2版 · 已撤销 · 实际完成 未知"),
    };
    EXPECT_EQ(lines, expected);
    // Opened for a machine: no dispatch line; unknown dispatch reads as unknown.
    EXPECT_FALSE(release_stage::cardLines(stage, names, std::nullopt).contains(QStringLiteral("加工派发状态未知")));
    EXPECT_TRUE(release_stage::cardLines(stage, names, release_stage::Dispatch::unknown)
                    .contains(QStringLiteral("加工派发状态未知")));
}
