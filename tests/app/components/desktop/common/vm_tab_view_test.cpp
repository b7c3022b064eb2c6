#include "components/desktop/common/vm_tab_view.h"

#include "components/desktop/common/dialog_chrome.h"
#include "fake_clock.h"
#include "test_wait.h"

#include <gtest/gtest.h>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <memory>

TEST(TabViewLogic, PreferredWidthOverflowAndDividers) {
    struct Case {
        double strip;
        int tabs;
        double preferred;
        bool overflow;
    } cases[] = {
        {600, 10, 80, true},  {600, 3, 200, false}, {600, 2, 240, false},
        {600, 0, 240, false}, {600, 8, 80, true},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(tab_view::preferredTabWidth(c.strip, c.tabs), c.preferred) << c.tabs;
        EXPECT_EQ(tab_view::overflows(c.preferred, c.tabs, c.strip), c.overflow) << c.tabs;
    }
    // Selected tab 2: the dividers after tabs 1 and 2 are hidden.
    QList<bool> shown;
    for (int i = 0; i < 4; ++i)
        shown.append(tab_view::dividerVisible(i, 2));
    EXPECT_EQ(shown, (QList<bool>{true, false, false, true}));
}

TEST(TabViewLogic, ShortcutsScrollingAndDrops) {
    struct Case {
        int digit, tabs;
        std::optional<int> target;
    } cases[] = {{1, 3, 0}, {3, 3, 2}, {4, 3, std::nullopt}, {9, 3, 2}, {9, 0, std::nullopt}, {8, 10, 7}};
    for (const Case& c : cases)
        EXPECT_EQ(tab_view::shortcutTarget(c.digit, c.tabs), c.target) << c.digit << "/" << c.tabs;
    EXPECT_DOUBLE_EQ(tab_view::scrollToShow(9, 80, 600, 0), 200) << "right edge meets the right end";
    EXPECT_DOUBLE_EQ(tab_view::scrollToShow(1, 80, 600, 200), 80) << "left edge meets the left end";
    EXPECT_DOUBLE_EQ(tab_view::scrollToShow(4, 80, 600, 100), 100) << "already in view";
    EXPECT_EQ(tab_view::dropIndex({40, 120, 200}, 230), 3) << "first of three to the end";
    EXPECT_EQ(tab_view::dropIndex({40, 120, 200}, 10), 0);
}

class VMTabViewTest : public ::testing::Test {
protected:
    VMTabViewConfig config(int count, int current = 0) {
        VMTabViewConfig c;
        c.currentIndex = current;
        for (int i = 0; i < count; ++i) {
            VMTabItem tab;
            tab.label = QStringLiteral("产品%1").arg(i);
            tab.body = [this, i](QWidget* p) {
                ++built;
                return new QLabel(QStringLiteral("正文%1").arg(i), p);
            };
            if (i != 1)
                tab.onClose = [this, i] { closed.append(i); };
            c.tabs.append(tab);
        }
        c.onChanged = [this](int i) { selected.append(i); };
        c.onReorder = [this](int from, int to) { moves.append({from, to}); };
        return c;
    }

    FakeClock clock;
    int built = 0;
    QList<int> closed;
    QList<int> selected;
    QList<std::pair<int, int>> moves;
};

TEST_F(VMTabViewTest, WithoutTabsTheBodySaysNoDataAndShortcutsDoNothing) {
    VMTabView view(config(0), clock);
    view.resize(600, 300);
    auto* placeholder = qobject_cast<NoDataPlaceHolder*>(view.currentBody());
    ASSERT_TRUE(placeholder);
    EXPECT_EQ(placeholder->message(), QStringLiteral("暂无数据 ～"));
    QTest::keyClick(&view, Qt::Key_W, Qt::ControlModifier);
    QTest::keyClick(&view, Qt::Key_F4, Qt::ControlModifier);
    QTest::keyClick(&view, Qt::Key_9, Qt::ControlModifier);
    EXPECT_TRUE(closed.isEmpty());
    EXPECT_TRUE(selected.isEmpty());
}

TEST_F(VMTabViewTest, OnlyTheShownPageIsBuiltAndKeysAskTheOwner) {
    VMTabView view(config(4, 2), clock);
    EXPECT_EQ(built, 1);
    EXPECT_EQ(qobject_cast<QLabel*>(view.currentBody())->text(), QStringLiteral("正文2"));
    QTest::keyClick(&view, Qt::Key_1, Qt::ControlModifier);
    QTest::keyClick(&view, Qt::Key_9, Qt::ControlModifier);
    QTest::keyClick(&view, Qt::Key_7, Qt::ControlModifier);
    EXPECT_EQ(selected, (QList<int>{0, 3})) << "no tab 7";
    QTest::keyClick(&view, Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(closed, QList<int>{2});
    EXPECT_FALSE(view.dividers()[1]->isVisibleTo(&view));
    EXPECT_FALSE(view.dividers()[2]->isVisibleTo(&view));
    EXPECT_TRUE(view.dividers()[0]->isVisibleTo(&view));
}

TEST_F(VMTabViewTest, CloseLockHoldsTheWidthForOneSecondAfterTheLastClose) {
    VMTabView view(config(4), clock);
    view.close(1);
    EXPECT_TRUE(closed.isEmpty()) << "tab 1 has no close action";
    EXPECT_FALSE(view.lockedWidth().has_value()) << "and starts no lock";
    view.close(0);
    ASSERT_TRUE(view.lockedWidth().has_value());
    clock.advance(std::chrono::milliseconds(500));
    view.close(2);
    clock.advance(std::chrono::milliseconds(900));
    EXPECT_TRUE(view.lockedWidth().has_value()) << "the second close restarted the lock";
    clock.advance(std::chrono::milliseconds(100));
    EXPECT_FALSE(view.lockedWidth().has_value());
    EXPECT_EQ(closed, (QList<int>{0, 2}));
}

TEST_F(VMTabViewTest, MiddleReleaseClosesThatTabAndADragReportsTheMove) {
    VMTabView view(config(3), clock);
    view.resize(900, 300);
    view.show();
    processEventsFor(std::chrono::milliseconds(0));
    QTest::mouseClick(view.tabButtons()[2], Qt::MiddleButton);
    EXPECT_EQ(closed, QList<int>{2}) << "the tab under the pointer, not the selected one";
    const double end = view.tabButtons()[2]->geometry().right() + 5;
    view.dropTab(0, end);
    EXPECT_EQ(moves, (QList<std::pair<int, int>>{{0, 3}}));
}

TEST(VMTabPanel, PressingATitleSelectsItAndFewerBodiesGoBackToTheFirst) {
    VMTab tab({QStringLiteral("物料消耗"), QStringLiteral("加工人员")}, 100,
              {new QLabel(QStringLiteral("a")), new QLabel(QStringLiteral("b"))});
    EXPECT_EQ(tab.selectedIndex(), 0);
    tab.titleButtons()[1]->click();
    EXPECT_EQ(tab.selectedIndex(), 1);
    tab.setChildren({QStringLiteral("物料消耗")}, {new QLabel(QStringLiteral("a"))});
    EXPECT_EQ(tab.selectedIndex(), 0);
}
