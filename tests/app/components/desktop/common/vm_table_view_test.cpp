#include "components/desktop/common/vm_table_view.h"

#include "fake_clock.h"
#include "model/biz/item_vo.h"
#include "test_wait.h"

#include <gtest/gtest.h>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolTip>
#include <memory>

using std::chrono::milliseconds;

TEST(VMTableLayout, ColumnWidthsAndMarkGaps) {
    // One fixed item column of 270 and one flexible cell: the cell takes what is left.
    EXPECT_EQ(vm_table::columnWidths(TableDesign{{{270, false}, {1, true}}}, 300), (QList<int>{280, 20}));
    EXPECT_EQ(vm_table::columnWidths(TableDesign{{{150, false}, {40, false}, {1, true}, {3, true}}}, 300),
              (QList<int>{160, 40, 25, 75}));
    EXPECT_EQ(vm_table::columnWidths(TableDesign{{{300, false}, {2, true}}}, 300), (QList<int>{310, 0}))
        << "never a negative share";

    struct Case {
        const char* name;
        bool down, up;
        double t;
        double top, bottom;
    };
    const Case cases[] = {
        {"at rest", false, false, 0, 24, 16},
        {"moved down, first frame", true, false, 0, 0, 16},
        {"moved down, half way", true, false, 0.5, 12, 16},
        {"moved up, first frame", false, true, 0, 24, 0},
        {"moved up, done", false, true, 1, 24, 16},
    };
    for (const Case& c : cases) {
        const auto [top, bottom] = vm_table::markGaps(c.down, c.up, c.t);
        EXPECT_DOUBLE_EQ(top, c.top) << c.name;
        EXPECT_DOUBLE_EQ(bottom, c.bottom) << c.name;
    }
}

class VMTableViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<QWidget>();
        window->resize(1000, 700);
        header = new QLineEdit();
        header->setPlaceholderText(QStringLiteral("搜索产品"));
        pager = new QLabel(QStringLiteral("1 / 3"));
        view = new VMTableView(config(8), header, new QLabel(QStringLiteral("产品视图")), pager, clock,
                               window.get());
        view->setGeometry(window->rect());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        processEventsFor(milliseconds(0));
    }
    void TearDown() override { window.reset(); }

    VMTableViewConfig config(int rows) {
        VMTableViewConfig c;
        c.design = TableDesign{{{200, false}, {1, true}}};
        for (int i = 0; i < rows; ++i) {
            TableRowTile t;
            t.key = QStringLiteral("I%1").arg(i);
            t.title = QStringLiteral("产品%1").arg(i);
            t.subtitle = QStringLiteral("系列A");
            t.cells = {QString::number(i * 10)};
            t.onTap = [this, i] { taps.append(i); };
            auto item = std::make_shared<ItemVo>();
            item->name = t.title;
            t.item = item;
            c.rows.append(t);
        }
        c.itemDetails = [this](const ItemVo& item) -> QString {
            ++detailBuilds;
            return QStringLiteral("<b>产品名称: </b>") + item.name.value_or(QString());
        };
        return c;
    }
    QPoint rowCentre(int row) {
        return view->list()->visualRect(view->model()->index(row, 0)).center() + QPoint(0, 3);
    }

    FakeClock clock;
    std::unique_ptr<QWidget> window;
    QLineEdit* header = nullptr;
    QLabel* pager = nullptr;
    VMTableView* view = nullptr;
    QList<int> taps;
    int detailBuilds = 0;
};

TEST_F(VMTableViewTest, PressingRowsCallsTheirTapAndMovesTheMarkFromWhereItCame) {
    QTest::mouseClick(view->list()->viewport(), Qt::LeftButton, {}, rowCentre(5));
    EXPECT_EQ(taps, QList<int>{5});
    EXPECT_EQ(view->selectedIndex(), 5);
    EXPECT_EQ(view->previousIndex(), 5);
    EXPECT_EQ(view->markGaps(), std::make_pair(24.0, 16.0)) << "a first selection rests at once";

    // Again on the same row: the tap runs again, the mark does not move.
    QTest::mouseClick(view->list()->viewport(), Qt::LeftButton, {}, rowCentre(5));
    EXPECT_EQ(taps, (QList<int>{5, 5}));
    EXPECT_EQ(view->markGaps(), std::make_pair(24.0, 16.0));

    // Up to row 2: no bottom gap at first, then it grows to 16 over 300 ms.
    view->pressRow(2);
    EXPECT_EQ(view->markGaps(), std::make_pair(24.0, 0.0));
    EXPECT_EQ(view->previousIndex(), 5);
    clock.advance(milliseconds(0));
    EXPECT_EQ(view->previousIndex(), 2) << "the previous index catches up after the frame";
    clock.advance(milliseconds(150));
    EXPECT_NEAR(view->markGaps().second, 8, 0.01);
    clock.advance(milliseconds(150));
    EXPECT_EQ(view->markGaps(), std::make_pair(24.0, 16.0));

    // Down to row 6: the top gap starts at 0.
    view->pressRow(6);
    EXPECT_EQ(view->markGaps(), std::make_pair(0.0, 16.0));
    clock.advance(milliseconds(300));
    EXPECT_EQ(view->markGaps(), std::make_pair(24.0, 16.0));
}

TEST_F(VMTableViewTest, KeyboardActivatesTheCurrentRow) {
    view->list()->setFocus(Qt::TabFocusReason);
    processEventsFor(milliseconds(0));
    QTest::keyClick(view->list(), Qt::Key_Down);
    QTest::keyClick(view->list(), Qt::Key_Return);
    EXPECT_EQ(taps, QList<int>{1});
    QTest::keyClick(view->list(), Qt::Key_Space);
    EXPECT_EQ(taps, (QList<int>{1, 1}));
}

TEST_F(VMTableViewTest, ARebuildClearsTheMarkButKeepsCollapsedAndPrevious) {
    view->pressRow(3);
    view->toggleCollapsed();
    VMTableViewConfig loading = config(8);
    loading.loading = true;
    view->setConfig(loading);
    EXPECT_EQ(view->selectedIndex(), -1);
    EXPECT_EQ(view->previousIndex(), 3);
    EXPECT_TRUE(view->collapsed());
    EXPECT_TRUE(view->loadingCover()->isVisible());
    view->setConfig(config(8));
    EXPECT_FALSE(view->loadingCover()->isVisible());
    EXPECT_EQ(view->selectedIndex(), -1) << "no mark until the user presses a row";
}

TEST_F(VMTableViewTest, WhatTheListAreaShows) {
    EXPECT_EQ(view->listState(), QStringLiteral("list"));
    VMTableViewConfig noRight = config(4);
    noRight.canRead = false;
    view->setConfig(noRight);
    EXPECT_EQ(view->listState(), QStringLiteral("noRight")) << "rows are not shown without the read right";
    view->setConfig(config(0));
    EXPECT_EQ(view->listState(), QStringLiteral("empty"));
}

TEST_F(VMTableViewTest, CollapsingSlidesToThePicturesAndKeepsRowsPressable) {
    EXPECT_EQ(view->sidebar()->width(), 320);
    EXPECT_TRUE(view->pagerArea()->isVisible());
    view->toggleCollapsed();
    EXPECT_FALSE(view->pagerArea()->isVisible());
    clock.advance(milliseconds(150));
    // Half way at half time (ease-in-out), give or take the last 16 ms frame.
    EXPECT_NEAR(view->sidebar()->width(), (320 + 68) / 2.0, 12);
    clock.advance(milliseconds(150));
    EXPECT_EQ(view->sidebar()->width(), 68);
    EXPECT_FALSE(view->searchArea()->isVisible());
    EXPECT_EQ(view->list()->width(), 300) << "the list keeps its width and is clipped";
    QTest::mouseClick(view->list()->viewport(), Qt::LeftButton, {}, QPoint(30, rowCentre(1).y()));
    EXPECT_EQ(taps, QList<int>{1});

    // The handle: its bar widens under the pointer and a click slides the sidebar back.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(view->handle(), &enter);
    clock.advance(milliseconds(200));
    EXPECT_DOUBLE_EQ(view->handleBarWidth(), 10);
    EXPECT_DOUBLE_EQ(view->chevronOpacity(), 1);
    QTest::mouseClick(view->handle(), Qt::LeftButton);
    clock.advance(milliseconds(300));
    EXPECT_FALSE(view->collapsed());
    EXPECT_EQ(view->sidebar()->width(), 320);
    EXPECT_TRUE(view->searchArea()->isVisible());
    EXPECT_EQ(view->handle()->geometry().left(), 320 - 24) << "16 beyond the sidebar's edge";
}

TEST_F(VMTableViewTest, ItemDetailsAreBuiltOnlyForTheTitleThePointerRestsOn) {
    view->list()->viewport()->repaint();
    EXPECT_EQ(detailBuilds, 0) << "building and painting rows builds no details";
    const QRect cell = view->list()->visualRect(view->model()->index(2, 0));
    // On the picture: no details.
    QHelpEvent onPicture(QEvent::ToolTip, cell.topLeft() + QPoint(20, 30),
                         view->list()->viewport()->mapToGlobal(cell.topLeft() + QPoint(20, 30)));
    QApplication::sendEvent(view->list()->viewport(), &onPicture);
    EXPECT_EQ(detailBuilds, 0);
    // On the title: the details of that row's item.
    const QPoint title = cell.topLeft() + QPoint(80, 6 + 9 + 8);
    QHelpEvent onTitle(QEvent::ToolTip, title, view->list()->viewport()->mapToGlobal(title));
    QApplication::sendEvent(view->list()->viewport(), &onTitle);
    EXPECT_EQ(detailBuilds, 1);
    EXPECT_EQ(view->model()->data(view->model()->index(2, 0), Qt::ToolTipRole).toString(),
              QStringLiteral("<b>产品名称: </b>产品2"));
    QToolTip::hideText();
}
