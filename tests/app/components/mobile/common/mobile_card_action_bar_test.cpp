#include "components/mobile/common/mobile_card_action_bar.h"

#include "test_wait.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QVBoxLayout>

namespace {
// An action named `label`: enabled unless `disabled`, with the given flags.
MobileCardAction cardAction(const QString& label, bool disabled = false, bool overflowOnly = false,
                            bool pinned = false, bool loading = false) {
    MobileCardAction a;
    a.label = label;
    if (!disabled)
        a.onPressed = [] {};
    a.overflowOnly = overflowOnly;
    a.pinned = pinned;
    a.loading = loading;
    return a;
}

QStringList cardActionLabels(const QList<MobileCardAction>& actions, const QList<int>& indices) {
    QStringList out;
    for (int i : indices)
        out << actions[i].label;
    return out;
}
}  // namespace

TEST(MobileCardActionBar, SlotsAndOverflow) {
    struct Case {
        const char* name;
        QList<MobileCardAction> actions;
        QStringList buttons;
        QStringList overflow;
    };
    const QList<Case> cases = {
        {"two enabled", {cardAction("编辑"), cardAction("删除")}, {"编辑", "删除"}, {}},
        {"three enabled",
         {cardAction("编辑"), cardAction("打印"), cardAction("删除")},
         {"编辑", "打印"},
         {"删除"}},
        {"one disabled of two", {cardAction("编辑", true), cardAction("删除")}, {"编辑", "删除"}, {}},
        {"first disabled of three",
         {cardAction("编辑", true), cardAction("打印"), cardAction("删除")},
         {"打印", "删除"},
         {"编辑"}},
        {"overflow only", {cardAction("编辑"), cardAction("作废", false, true)}, {"编辑"}, {"作废"}},
        {"pinned last",
         {cardAction("编辑"), cardAction("打印"), cardAction("删除", false, false, true)},
         {"编辑", "删除"},
         {"打印"}},
        {"loading takes no slot",
         {cardAction("编辑", false, false, false, true), cardAction("打印"), cardAction("删除")},
         {"打印", "删除"},
         {"编辑"}},
        {"a pinned loading one keeps its slot",
         {cardAction("编辑", false, false, true, true), cardAction("打印", true), cardAction("删除", true)},
         {"编辑"},
         {"打印", "删除"}},
    };
    for (const Case& c : cases) {
        const MobileCardActionPlan plan = MobileCardActionBar::plan(c.actions, 2);
        EXPECT_EQ(cardActionLabels(c.actions, plan.buttons), c.buttons) << c.name;
        EXPECT_EQ(cardActionLabels(c.actions, plan.overflow), c.overflow) << c.name;
    }
}

TEST(MobileCardActionBar, ButtonsMenuAndEmptyBar) {
    QWidget window;
    window.resize(360, 200);
    auto* layout = new QVBoxLayout(&window);
    QStringList pressed;
    MobileCardActionBarConfig config;
    auto* leading = new QLabel(QStringLiteral("已审核"));
    config.leading = leading;
    config.showDivider = true;
    MobileCardAction print = cardAction("打印");
    print.onPressed = [&] { pressed << QStringLiteral("打印"); };
    print.style = MobileCardActionButtonStyle::filled;
    MobileCardAction edit = cardAction("编辑", true);
    MobileCardAction cancel = cardAction("作废");
    cancel.destructive = true;
    cancel.onPressed = [&] { pressed << QStringLiteral("作废"); };
    MobileCardAction copy = cardAction("复制");
    copy.onPressed = [&] { pressed << QStringLiteral("复制"); };
    config.cardActions = {edit, print, cancel, copy};
    auto* bar = new MobileCardActionBar(config);
    layout->addWidget(bar);
    MobileCardActionBar empty(MobileCardActionBarConfig{nullptr, {}, {}, 2, true});
    layout->addStretch(1);
    window.show();
    processEventsFor(std::chrono::milliseconds(0));

    QStringList buttons;
    for (MobileCardActionButton* b : bar->buttons())
        buttons << b->text();
    EXPECT_EQ(buttons, (QStringList{"打印", "作废"}));
    ASSERT_TRUE(bar->overflowButton());
    EXPECT_EQ(bar->overflowButton()->toolTip(), QStringLiteral("更多操作"));
    const QList<QAction*> entries = bar->overflowButton()->overflowMenu()->actions();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0]->text(), QStringLiteral("编辑"));
    EXPECT_FALSE(entries[0]->isEnabled());
    EXPECT_TRUE(entries[1]->isEnabled());
    entries[1]->trigger();
    QTest::mouseClick(bar->buttons().first(), Qt::LeftButton);
    EXPECT_EQ(pressed, (QStringList{"复制", "打印"}));
    EXPECT_EQ(leading->parentWidget(), bar);
    EXPECT_LT(leading->x(), bar->buttons().first()->mapTo(bar, QPoint()).x());
    EXPECT_GE(bar->buttons().last()->mapTo(bar, QPoint()).x(), bar->width() / 3) << "right-aligned";

    EXPECT_TRUE(empty.isHidden());
    EXPECT_EQ(empty.maximumHeight(), 0) << "no room even with the divider";

    const QString folder = QStringLiteral(QT_TESTCASE_BUILDDIR) + QStringLiteral("/mobile_list");
    QDir().mkpath(folder);
    EXPECT_TRUE(window.grab().save(folder + QStringLiteral("/card_action_bar.png")));
}
