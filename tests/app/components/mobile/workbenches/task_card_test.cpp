#include "components/mobile/workbenches/task_card.h"

#include "app/components/common/workbenches/workbench_test_support.h"
#include "components/common/workbenches/mobile_task_card_rules.h"
#include "components/desktop/navigation/route_page_registry.h"
#include "utils/json_writer.h"
#include "fake_clock.h"
#include "utils/info_utils.h"

#include <gtest/gtest.h>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

IsoDateTime mobileCardNow() {
    return IsoDateTime(2026, 12, 18, 10, 0);
}

}  // namespace

TEST(MobileTaskCardRulesTest, PercentAndTimeItem) {
    TaskVo task = workbenchTask(QStringLiteral("t1"));
    task.realAmount = Decimal::parse(QStringLiteral("8"));
    task.finishAmount = Decimal::parse(QStringLiteral("3"));
    EXPECT_EQ(mobile_task_card::percentText(task), QStringLiteral("37.50%"));
    task.finishAmount = Decimal::parse(QStringLiteral("9"));
    EXPECT_EQ(mobile_task_card::percentText(task), QStringLiteral("100.00%"));
    task.realAmount = Decimal::parse(QStringLiteral("0"));
    EXPECT_EQ(mobile_task_card::percentText(task), QStringLiteral("0.00%"));
    task.realAmount.reset();
    EXPECT_EQ(mobile_task_card::percentText(task), QStringLiteral("0.00%"));

    const IsoDateTime now = mobileCardNow();
    struct Case {
        std::optional<IsoDateTime> planTime;
        std::optional<IsoDateTime> plannedStart;
        const char* label;
        const char* value;
    };
    const Case cases[] = {
        {IsoDateTime(2026, 12, 19, 16, 30), std::nullopt, "剩余时间:", "1天6小时"},
        {IsoDateTime(2026, 12, 22, 10, 0), std::nullopt, "剩余时间:", "4天0小时"},
        {IsoDateTime(2026, 12, 18, 7, 30), std::nullopt, "已超时:", "2小时"},
        {std::nullopt, IsoDateTime(2026, 12, 19, 8, 0), "未开始", ""},
        {std::nullopt, std::nullopt, "已耗时:", "未知"},
    };
    for (const Case& c : cases) {
        TaskVo t = workbenchTask(QStringLiteral("t2"));
        t.planTime = c.planTime;
        t.plannedStartTime = c.plannedStart;
        const mobile_task_card::TimeItem item = mobile_task_card::timeItem(t, now);
        EXPECT_EQ(item.label, QString::fromUtf8(c.label)) << c.label;
        EXPECT_EQ(item.value, QString::fromUtf8(c.value)) << c.label;
    }
    TaskVo unknownStart = workbenchTask(QStringLiteral("t3"));
    EXPECT_EQ(mobile_task_card::timeItem(unknownStart, now).tooltip, QStringLiteral("开始时间：未填写"));
    TaskVo urgent = workbenchTask(QStringLiteral("t4"));
    urgent.planTime = IsoDateTime(2026, 12, 18, 7, 30);
    EXPECT_EQ(mobile_task_card::timeItem(urgent, now).color, task_card::remainingColor(RemainingStatus::isUrgent));
    // Finished late and on time.
    TaskVo late = workbenchTask(QStringLiteral("t5"));
    late.planTime = IsoDateTime(2026, 12, 17, 8, 0);
    late.finishTime = IsoDateTime(2026, 12, 17, 9, 0);
    EXPECT_TRUE(mobile_task_card::timeItem(late, now).late);
    EXPECT_EQ(mobile_task_card::timeItem(late, now).label, QStringLiteral("实际完成"));
    late.finishTime = IsoDateTime(2026, 12, 17, 7, 0);
    EXPECT_FALSE(mobile_task_card::timeItem(late, now).late);
    // "今日" and a purchase task's tooltip.
    TaskVo purchase = workbenchTask(QStringLiteral("t6"), QStringLiteral("Purchase"));
    purchase.plannedStartTime = IsoDateTime(2026, 12, 18, 8, 0);
    EXPECT_TRUE(mobile_task_card::plannedToday(purchase, now));
    EXPECT_TRUE(mobile_task_card::todayTooltip(purchase).startsWith(QStringLiteral("周期起点：")));
    purchase.plannedStartTime = IsoDateTime(2026, 12, 17, 8, 0);
    EXPECT_FALSE(mobile_task_card::plannedToday(purchase, now));
}

class MobileTaskCardTest : public WorkbenchScopeTest {
protected:
    void SetUp() override {
        WorkbenchScopeTest::SetUp();
        InfoUtils::setNoticePresenter([this](const QString& text, AdaptiveSeverity, InfoAlignment) {
            toasts << text;
            return true;
        });
    }
    void TearDown() override {
        processEventsFor(std::chrono::milliseconds(30));
        InfoUtils::setNoticePresenter({});
        WorkbenchScopeTest::TearDown();
    }
    QStringList toasts;
};

TEST_F(MobileTaskCardTest, ShowsTheTaskAndItsActions) {
    FakeClock clock(QDateTime(QDate(2026, 12, 18), QTime(10, 0)));
    TaskVo task = workbenchTask(QStringLiteral("t1"));
    task.groupNo = 1;
    task.processTemplateId = QStringLiteral("pt-1");
    task.realAmount = Decimal::parse(QStringLiteral("8"));
    task.finishAmount = Decimal::parse(QStringLiteral("3"));
    task.plannedStartTime = IsoDateTime(2026, 12, 18, 8, 0);
    task.planTime = IsoDateTime(2026, 12, 19, 16, 30);
    task.memo = QStringLiteral("加急");
    TaskCardRights rights;
    rights.forceFinish = true;
    rights.schedule = true;
    QWidget host;
    host.setObjectName(QStringLiteral("mobileCardHost"));
    host.setAttribute(Qt::WA_StyledBackground);
    host.setStyleSheet(QStringLiteral("#mobileCardHost{background:#F2F3F5;}"));
    auto* column = new QVBoxLayout(&host);
    auto* card = new TaskCard(task, rights, clock, false, &host);
    column->addWidget(card);
    TaskVo closed = workbenchTask(QStringLiteral("t2"), QStringLiteral("Outsource"));
    closed.sts = QStringLiteral("E");
    closed.forceFinishReason = QStringLiteral("客户取消");
    auto* closedCard = new TaskCard(closed, rights, clock, false, &host);
    column->addWidget(closedCard);
    TaskVo odd = workbenchTask(QStringLiteral("t3"));
    odd.sts = QStringLiteral("X");
    auto* oddCard = new TaskCard(odd, rights, clock, false, &host);
    column->addWidget(oddCard);
    host.resize(390, 640);
    host.show();
    processEventsFor(std::chrono::milliseconds(100));
    saveWorkbenchScreenshot(&host, QStringLiteral("workbench_mobile_task_card.png"));

    EXPECT_EQ(card->findChild<QLabel*>(QStringLiteral("task-card-percent"))->text(), QStringLiteral("进度: 37.50%"));
    EXPECT_NE(card->findChild<QLabel*>(QStringLiteral("task-card-today")), nullptr);
    EXPECT_NE(card->findChild<QPushButton*>(QStringLiteral("mobile-task-assign")), nullptr);
    EXPECT_TRUE(card->findChild<QPushButton*>(QStringLiteral("mobile-task-report"))->text().endsWith(QStringLiteral("报工")));
    EXPECT_EQ(card->actions()->menuEntries(),
              (QStringList{QStringLiteral("强制关闭"), QStringLiteral("领料"), QStringLiteral("变更记录"),
                           QStringLiteral("指派日志"), QStringLiteral("准备与保留"), QStringLiteral("生产流转记录"),
                           QStringLiteral("员工加工记录")}));
    // Force-closed: the undo with the right; an unknown status still offers the records.
    EXPECT_NE(closedCard->findChild<QPushButton*>(QStringLiteral("mobile-task-cancel-finish")), nullptr);
    EXPECT_EQ(closedCard->actions()->menuEntries(),
              (QStringList{QStringLiteral("变更记录"), QStringLiteral("指派日志"), QStringLiteral("委外记录")}));
    EXPECT_EQ(oddCard->actions()->menuEntries().first(), QStringLiteral("变更记录"));
    EXPECT_EQ(oddCard->findChild<QPushButton*>(QStringLiteral("mobile-task-report")), nullptr);

    QMenu* menu = card->actions()->openMenu();
    ASSERT_NE(menu, nullptr);
    processEventsFor(std::chrono::milliseconds(20));
    saveWorkbenchScreenshot(menu, QStringLiteral("workbench_mobile_task_menu.png"));
    menu->close();

    // Picking without a product: the error, nothing opens.
    card->actions()->choose(QStringLiteral("领料"));
    EXPECT_TRUE(toasts.isEmpty());  // deferred to the next frame
    processEventsFor(std::chrono::milliseconds(20));
    EXPECT_TRUE(toasts.contains(QStringLiteral("节点数据异常，无法领料")));
    // A deferred entry whose card has gone does nothing.
    toasts.clear();
    card->actions()->choose(QStringLiteral("领料"));
    delete card;
    processEventsFor(std::chrono::milliseconds(20));
    EXPECT_TRUE(toasts.isEmpty());

    // A task without a stock node shows no card.
    TaskVo bare = task;
    bare.stockNode.reset();
    TaskCard none(bare, rights, clock);
    EXPECT_EQ(none.actions(), nullptr);
    EXPECT_TRUE(none.isHidden());
}

TEST_F(MobileTaskCardTest, TheTaskSheetBuildsTheCardByNameWithItsRights) {
    RoutePageRegistry screens;
    TaskCard::registerRoute(screens);
    TaskVo task = workbenchTask(QStringLiteral("t1"));
    task.sts = QStringLiteral("E");
    RoutePageContext context;
    context.screen = QStringLiteral("TaskCard");
    context.arguments.insert(QStringLiteral("task"), JsonWriter::write(task.toJson()));
    // biz_task_f, biz_task_fw, biz_task_schedule_w, purchase and outsourcing prices.
    context.arguments.insert(QStringLiteral("rights"), QVariantList{true, false, false, false, false});
    context.arguments.insert(QStringLiteral("dispatchWarningScope"), true);
    QWidget host;
    QWidget* built = screens.build(context, &host);
    auto* card = qobject_cast<TaskCard*>(built);
    ASSERT_NE(card, nullptr);
    EXPECT_GE(card->metaObject()->indexOfSignal("refreshRequested()"), 0);
    EXPECT_NE(card->findChild<QPushButton*>(QStringLiteral("mobile-task-cancel-finish")), nullptr);
    context.arguments.insert(QStringLiteral("rights"), QVariantList{false, false, false, false, false});
    auto* without = qobject_cast<TaskCard*>(screens.build(context, &host));
    ASSERT_NE(without, nullptr);
    EXPECT_EQ(without->findChild<QPushButton*>(QStringLiteral("mobile-task-cancel-finish")), nullptr);
}
