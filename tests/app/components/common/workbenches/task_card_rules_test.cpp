#include "components/common/workbenches/task_card_rules.h"

#include "model/biz/stock_vo.h"
#include "model/biz/task_vo.h"

#include <gtest/gtest.h>

namespace {

const IsoDateTime kTaskCardNow(2026, 12, 16, 10, 0, 0);

IsoDateTime taskCardAt(qint64 seconds) {
    return IsoDateTime::fromDateTime(QDateTime(QDate(2026, 12, 16), QTime(10, 0)).addSecs(seconds));
}

TaskVo taskCardTask(const QString& stockType = QStringLiteral("Production")) {
    TaskVo task;
    task.id = QStringLiteral("t1");
    task.code = QStringLiteral("PG-1");
    task.nodeType = stockType;
    task.stockNode = std::make_shared<StockVo>();
    task.stockNode->type = stockType;
    task.sts = QStringLiteral("Y");
    return task;
}

}  // namespace

TEST(TaskCardRules, RemainingTimeClassesAtTheirEdges) {
    struct Case {
        qint64 offset;
        RemainingStatus status;
        const char* label;
        const char* value;
    };
    const Case cases[] = {
        {259200, RemainingStatus::isLong, "剩余", "3天0小时"},        // exactly 72 hours ahead
        {259199, RemainingStatus::isWarning, "剩余", "2天23小时"},    // one second less
        {0, RemainingStatus::isWarning, "剩余", "0小时"},
        {-1, RemainingStatus::isUrgent, "已超时", "0小时"},          // one second past
        {-26 * 3600, RemainingStatus::isUrgent, "已超时", "1天2小时"},  // shown without a sign
        {-1800, RemainingStatus::isUrgent, "已超时", "0小时"},
    };
    for (const Case& c : cases) {
        TaskVo task = taskCardTask();
        task.planTime = taskCardAt(c.offset);
        EXPECT_EQ(task_card::timing(task, kTaskCardNow).status, c.status) << c.offset;
        const TaskCardTexts t = task_card::texts(task, kTaskCardNow);
        EXPECT_EQ(t.rightLabel, QString::fromUtf8(c.label)) << c.offset;
        EXPECT_EQ(t.rightValue, QString::fromUtf8(c.value)) << c.offset;
        EXPECT_EQ(t.rightColor, task_card::remainingColor(c.status));
    }
    TaskVo overdue = taskCardTask();
    overdue.planTime = taskCardAt(-1);
    EXPECT_EQ(task_card::texts(overdue, kTaskCardNow).progressColor, QColor(0xE7, 0x4C, 0x3C));
    TaskVo open = taskCardTask();
    const TaskCardTexts t = task_card::texts(open, kTaskCardNow);
    EXPECT_EQ(t.rightLabel, QStringLiteral("计划完工"));
    EXPECT_EQ(t.rightValue, QStringLiteral("未填写"));
    EXPECT_EQ(t.rightTooltip, QStringLiteral("计划完工：未填写"));
}

TEST(TaskCardRules, ElapsedRunsFromThePlannedStart) {
    TaskVo ahead = taskCardTask();
    ahead.plannedStartTime = taskCardAt(7200);
    ahead.actualStartTime = taskCardAt(-7200);  // never the origin
    TaskCardTexts t = task_card::texts(ahead, kTaskCardNow);
    EXPECT_EQ(t.leftLabel, QStringLiteral("已耗时"));
    EXPECT_EQ(t.leftValue, QStringLiteral("0小时"));
    EXPECT_EQ(t.leftTooltip, QStringLiteral("计划开始时间：2026-12-16 12:00\n实际开始时间：2026-12-16 08:00"));

    TaskVo finished = taskCardTask();
    finished.plannedStartTime = taskCardAt(-30 * 3600);
    finished.planTime = taskCardAt(-3600);
    finished.finishTime = taskCardAt(-3600 + 1);  // one whole second late
    t = task_card::texts(finished, kTaskCardNow);
    EXPECT_EQ(t.leftLabel, QStringLiteral("总耗时"));
    EXPECT_EQ(t.leftValue, QStringLiteral("1天5小时"));
    EXPECT_EQ(t.progressLabel, QStringLiteral("最终进度"));
    EXPECT_EQ(t.progressColor, QColor(0x2E, 0xCC, 0x71));
    EXPECT_EQ(t.rightLabel, QStringLiteral("实际完成"));
    EXPECT_EQ(t.rightValue, QStringLiteral("2026-12-16 09:00"));
    EXPECT_TRUE(t.finishedLate);
    EXPECT_EQ(task_card::texts(finished, kTaskCardNow).leftTooltip.contains(QStringLiteral("未登记")), true);

    // Less than a whole second late is in time.
    finished.finishTime = IsoDateTime(2026, 12, 16, 9, 0, 0, 900);
    EXPECT_FALSE(task_card::texts(finished, kTaskCardNow).finishedLate);
}

TEST(TaskCardRules, ExternalTasksShowTheirCycleInBeijingTime) {
    TaskVo purchase = taskCardTask(QStringLiteral("Purchase"));
    purchase.externalCycleSeconds = QStringLiteral("259200");
    purchase.planTime = taskCardAt(3600);
    TaskCardTexts t = task_card::texts(purchase, kTaskCardNow);
    EXPECT_EQ(t.leftLabel, QStringLiteral("周期 3天 · 起点"));
    EXPECT_EQ(t.leftValue, QStringLiteral("未知"));
    EXPECT_EQ(t.leftTooltip, QStringLiteral("周期起点：未知（北京） · 周期 3天"));
    EXPECT_EQ(t.rightLabel, QStringLiteral("预计返回"));
    EXPECT_EQ(t.rightValue, QStringLiteral("12-16 11:00"));
    EXPECT_EQ(t.rightTooltip, QStringLiteral("预计返回：2026-12-16 11:00（北京） · 周期 3天"));
    EXPECT_EQ(t.rightColor, task_card::remainingColor(RemainingStatus::isWarning));

    purchase.externalCycleSeconds.reset();
    purchase.plannedStartTime = IsoDateTime(2026, 12, 15, 8, 30);
    t = task_card::texts(purchase, kTaskCardNow);
    EXPECT_EQ(t.leftLabel, QStringLiteral("周期 未知 · 起点"));
    EXPECT_EQ(t.leftValue, QStringLiteral("12-15 08:30"));
}

TEST(TaskCardRules, StatusCodesAndColours) {
    TaskVo repair = taskCardTask();
    repair.repairTask = true;
    EXPECT_EQ(task_card::displayStatusCode(repair), QStringLiteral("P"));
    // "P" in grey text on the light blue of "Y".
    EXPECT_EQ(task_card::statusTextColor(task_card::displayStatusCode(repair)), QColor(0x96, 0x9C, 0xA6));
    EXPECT_EQ(task_card::statusBackground(repair.sts), QColor(0xE8, 0xF4, 0xFD));
    repair.sts = QStringLiteral("U");
    EXPECT_EQ(task_card::displayStatusCode(repair), QStringLiteral("U"));
    EXPECT_EQ(task_card::statusTextColor(QStringLiteral("U")), QColor(0xF3, 0x9C, 0x12));
    EXPECT_EQ(task_card::statusTextColor(QStringLiteral("Y")), QColor(0x34, 0x98, 0xDB));
    EXPECT_EQ(task_card::statusBackground(QStringLiteral("E")), QColor(0xF1, 0xF4, 0xF9));

    TaskVo closed = taskCardTask();
    closed.sts = QStringLiteral("E");
    closed.forceFinishReason = QStringLiteral("   ");
    EXPECT_EQ(task_card::forceFinishReason(closed), std::nullopt);
    closed.forceFinishReason = QStringLiteral("  客户取消 ");
    EXPECT_EQ(task_card::forceFinishReason(closed), QStringLiteral("客户取消"));
    closed.sts = QStringLiteral("F");
    EXPECT_EQ(task_card::forceFinishReason(closed), std::nullopt);
}

TEST(TaskCardRules, PercentIsExactAndNeverFailsOnAMissingTarget) {
    struct Case {
        std::optional<QString> finished, target;
        double percent;
        const char* text;
    };
    const Case cases[] = {
        {QStringLiteral("3"), QStringLiteral("8"), 37.5, "37.5%"},
        {QStringLiteral("12"), QStringLiteral("10"), 100, "100.0%"},
        {QStringLiteral("1"), QStringLiteral("3"), 100.0 / 3, "33.3%"},
        {QStringLiteral("5"), QStringLiteral("0"), 0, "0.0%"},  // zero target: 0, no failure
        {std::nullopt, QStringLiteral("10"), 0, "0.0%"},
        {QStringLiteral("5"), std::nullopt, 0, "0.0%"},
    };
    for (const Case& c : cases) {
        TaskVo task = taskCardTask();
        if (c.finished)
            task.finishAmount = Decimal::parse(*c.finished);
        if (c.target)
            task.realAmount = Decimal::parse(*c.target);
        EXPECT_DOUBLE_EQ(task_card::progressPercent(task), c.percent);
        EXPECT_EQ(task_card::percentText(task_card::progressPercent(task)), QString::fromLatin1(c.text));
    }
    TaskVo task = taskCardTask();
    task.realAmount = Decimal(10);
    task.finishAmount = Decimal(0);
    EXPECT_EQ(task_card::finishedAmountColor(task), QColor(0x95, 0xA5, 0xA6));
    task.finishAmount = Decimal(12);
    EXPECT_EQ(task_card::finishedAmountColor(task), QColor(0x2E, 0xCC, 0x71));
    task.badAmount = Decimal(1);
    EXPECT_EQ(task_card::badAmountColor(task), QColor(0xE7, 0x4C, 0x3C));
}

TEST(TaskCardRules, DetailsTooltipLines) {
    TaskVo task = taskCardTask();
    task.singlePrice = Decimal::parse(u"12.50");
    task.memo = QStringLiteral("加急");
    task.createUserId = QStringLiteral("u1");
    task.createByAi = true;
    task.createDate = QStringLiteral("2026-12-10T09:30:00");
    const auto names = [](const QString& id) -> std::optional<QString> {
        return id == QStringLiteral("u1") ? std::optional<QString>(QStringLiteral("张工")) : std::nullopt;
    };
    EXPECT_EQ(task_card::detailsTooltip(task, true, names),
              QStringLiteral("单号：PG-1\n单价：12.5\n备注：加急\n创建人：张工 AI\n创建时间：2026-12-10 09:30:00"));
    task.singlePrice.reset();
    task.memo = QString();
    task.createUserId = QStringLiteral("gone");
    task.createByAi = false;
    task.createDate.reset();
    EXPECT_EQ(task_card::detailsTooltip(task, false, names),
              QStringLiteral("单号：PG-1\n创建人：未知\n创建时间：未知"));
    task.singlePrice = Decimal(3);
    EXPECT_TRUE(task_card::detailsTooltip(task, false, names).contains(QStringLiteral("单价：无权限")));
}
