#include "pages/desktop/workbenches/workbenches_logic.h"

#include "model/sys/common_page.h"
#include "pages/desktop/workbenches/state/workbenches_expander_state.h"

#include <gtest/gtest.h>
#include <QSignalSpy>

namespace {

CommonPage workbenchesLogicPage(qint64 begin, qint64 pageSize, qint64 total) {
    CommonPage page;
    page.begin = begin;
    page.pageSize = pageSize;
    page.total = total;
    return page;
}

}  // namespace

TEST(WorkbenchesLogic, PanelHeightsNeverGoNegativeOnShortPages) {
    struct Case {
        double H;
        double collapsed;
        double table;
    };
    const Case cases[] = {
        {1000, 318, 672},  // 288 + 30, table gets the rest less the gap
        {328, 318, 0},     // exactly enough: the table is empty
        {300, 290, 0},     // shorter: the grid keeps H − 10, the table 0
        {5, 0, 0},         // never below 0
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(workbenches::collapsedGridHeight(c.H), c.collapsed) << c.H;
        EXPECT_DOUBLE_EQ(workbenches::tableHeight(c.H), c.table) << c.H;
    }
    EXPECT_DOUBLE_EQ(workbenches::gridHeight(1000, 0), 1000);
    EXPECT_DOUBLE_EQ(workbenches::gridHeight(1000, 1), 318);
    EXPECT_DOUBLE_EQ(workbenches::gridHeight(1000, 0.5), 659);
    // Scaled units: 288 h + 30 with h = 0.5, the gap 10 r with r = 2.
    EXPECT_DOUBLE_EQ(workbenches::collapsedGridHeight(1000, {0.5, 1, 2}), 174);
    EXPECT_DOUBLE_EQ(workbenches::tableHeight(1000, {0.5, 1, 2}), 806);
}

TEST(WorkbenchesLogic, RangeTextAndPagingButtons) {
    struct Case {
        qint64 begin, pageSize, total;
        const char* text;
        bool back, forward;
    };
    const Case cases[] = {
        {0, 20, 135, " 1 - 20 / ", false, true},
        {20, 20, 21, " 21 / ", true, false},   // a last page holding one row
        {0, 20, 0, " 1 - 0 / ", false, false},  // an empty result
        {20, 20, 40, " 21 - 40 / ", true, false},  // begin + size == total: no next page
        {120, 20, 135, " 121 - 135 / ", true, false},
    };
    for (const Case& c : cases) {
        const CommonPage page = workbenchesLogicPage(c.begin, c.pageSize, c.total);
        EXPECT_EQ(workbenches::pageInfo(page), QString::fromLatin1(c.text)) << c.begin << "/" << c.total;
        EXPECT_EQ(workbenches::canPageBack(page), c.back) << c.begin;
        EXPECT_EQ(workbenches::canPageForward(page), c.forward) << c.begin;
    }
}

TEST(WorkbenchesLogic, ColumnsAndPageSizesStayWithinOneToAThousand) {
    // floor((W + 8) / (352 + 8)).
    EXPECT_EQ(workbenches::gridColumns(100), 1);  // narrower than a card: still one column
    EXPECT_EQ(workbenches::gridColumns(351), 1);
    EXPECT_EQ(workbenches::gridColumns(712), 2);  // (712 + 8) / 360 = 2
    EXPECT_EQ(workbenches::gridColumns(711), 1);
    EXPECT_EQ(workbenches::gridColumns(1e9), 1000);
    // The first page size: floor((x + 7) / 359).
    EXPECT_EQ(workbenches::itemsPerRow(1904 - 40), 5);
    EXPECT_EQ(workbenches::itemsPerRow(0), 1);
    EXPECT_EQ(workbenches::itemsPerRow(1e12), 1000);
    // Full screen: rows × columns, rows = floor(height / 288).
    EXPECT_EQ(workbenches::layoutPageSize(1800, 900, true), 5 * 3);
    EXPECT_EQ(workbenches::layoutPageSize(1800, 900, false), 5);
    EXPECT_EQ(workbenches::layoutPageSize(1800, 100, true), 5);  // at least one row
    EXPECT_EQ(workbenches::layoutPageSize(1e9, 1e9, true), 1000 * 1000);
}

TEST(WorkbenchesLogic, FreePanelHeights) {
    // Full screen: this panel the screen less 151, the other none.
    EXPECT_DOUBLE_EQ(workbenches::expanderHeight(true, true, std::nullopt, 1072), 921);
    EXPECT_DOUBLE_EQ(workbenches::expanderHeight(true, false, 500.0, 1072), 0);
    // None full screen: the fixed height, else the screen less 161 and 314.
    EXPECT_DOUBLE_EQ(workbenches::expanderHeight(false, false, 500.0, 1072), 500);
    EXPECT_DOUBLE_EQ(workbenches::expanderHeight(false, false, std::nullopt, 1072), 597);
}

TEST(WorkbenchesLogic, FiredPageSizeTrimsReloadsOrDoesNothing) {
    using workbenches::ResizeAction;
    struct Case {
        int size;
        qint64 pageSize;
        bool force, compact, loaded;
        ResizeAction action;
    };
    const Case cases[] = {
        {5, 15, false, true, true, ResizeAction::trim},     // collapsed to one row: cut, no reload
        {15, 15, false, true, true, ResizeAction::trim},
        {20, 15, false, true, true, ResizeAction::reload},  // more room than loaded
        {15, 15, false, false, true, ResizeAction::none},   // same size, loaded
        {15, 15, true, false, true, ResizeAction::reload},  // forced after the table closed
        {5, 15, true, true, true, ResizeAction::reload},
        {15, 15, false, false, false, ResizeAction::reload},  // nothing loaded yet
        {5, 15, false, true, false, ResizeAction::reload},
    };
    for (const Case& c : cases)
        EXPECT_EQ(workbenches::resizeAction(c.size, c.pageSize, c.force, c.compact, c.loaded), c.action)
            << c.size << " " << c.pageSize << " " << c.force << c.compact << c.loaded;
}

TEST(WorkbenchesExpanderState, SettingTheFullScreenPanelTwiceRestoresTheLayout) {
    WorkbenchesExpanderState state(ScreenExpander::cardExpander);
    QSignalSpy spy(&state, &WorkbenchesExpanderState::changed);
    state.setFullScreen(ScreenExpander::tableExpander);
    EXPECT_EQ(state.fullScreen(), ScreenExpander::tableExpander);
    state.setFullScreen(ScreenExpander::tableExpander);
    EXPECT_EQ(state.fullScreen(), std::nullopt);
    state.setFullScreen(ScreenExpander::cardExpander);
    EXPECT_EQ(state.fullScreen(), ScreenExpander::cardExpander);
    EXPECT_EQ(spy.count(), 3);
    EXPECT_EQ(screenExpanderText(ScreenExpander::tableExpander), QStringLiteral("ScreenExpander.tableExpander"));
}
