#include "components/common/machine_status/machine_status_canvas_math.h"
#include "components/common/machine_status/shelf_layout_math.h"
#include "model/basic/local/machine_type_vo.h"
#include "model/basic/local/machine_vo.h"
#include "model/basic/local/shelf_vo.h"
#include "model/machine_status/machine_area_region_vo.h"
#include "model/machine_status/shelf_layout_group_vo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr double canvasMathNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double canvasMathInf = std::numeric_limits<double>::infinity();

MachineTypeVo canvasMathType(std::optional<double> width, std::optional<double> height) {
    MachineTypeVo type;
    type.layoutWidth = width;
    type.layoutHeight = height;
    return type;
}

}  // namespace

TEST(MachineStatusCanvasMathTest, CanvasAndCardSizesAreClampedToTheirLimits) {
    EXPECT_EQ(MachineStatusCanvasMath::clampCanvasWidth(700), 800);
    EXPECT_EQ(MachineStatusCanvasMath::clampCanvasWidth(7000), 6000);
    EXPECT_EQ(MachineStatusCanvasMath::clampCanvasHeight(5000), 4000);
    EXPECT_EQ(MachineStatusCanvasMath::clampCanvasHeight(100), 480);
    EXPECT_EQ(MachineStatusCanvasMath::clampCanvasHeight(1000), 1000);

    struct Case {
        std::optional<MachineTypeVo> type;
        QSizeF size;
    };
    const std::vector<Case> cases = {
        {std::nullopt, {180, 96}},
        {canvasMathType(std::nullopt, std::nullopt), {180, 96}},
        {canvasMathType(500, 50), {420, 76}},
        {canvasMathType(100, 300), {120, 260}},
        {canvasMathType(200, 100), {200, 100}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MachineStatusCanvasMath::sizeOf(c.type ? &*c.type : nullptr), c.size);
}

TEST(MachineStatusCanvasMathTest, DefaultPositionsFillRowsByIndex) {
    EXPECT_EQ(MachineStatusCanvasMath::defaultPositionFor(7), QPointF(328, 244));
    EXPECT_EQ(MachineStatusCanvasMath::defaultPositionFor(0), QPointF(120, 120));
    EXPECT_EQ(MachineStatusCanvasMath::defaultRegionPositionFor(3), QPointF(80, 368));
    EXPECT_EQ(ShelfLayoutMath::defaultGroupPositionFor(3), QPointF(96, 352));
    const QPointF standalone = ShelfLayoutMath::defaultStandalonePositionFor(3);
    EXPECT_NEAR(standalone.x(), 0.3, 1e-9);
    EXPECT_NEAR(standalone.y(), 0.3, 1e-9);
    // A negative index still lands in a column of the grid.
    EXPECT_EQ(MachineStatusCanvasMath::defaultPositionFor(-1).x(), 120 + 208 * 5);

    MachineVo machine;
    machine.layoutY = 10;  // x falls back on its own
    EXPECT_EQ(MachineStatusCanvasMath::rectOf(machine, 7, nullptr), QRectF(328, 10, 180, 96));
}

TEST(MachineStatusCanvasMathTest, ClampingMovesButNeverResizesACard) {
    const QSizeF canvas(2000, 1200);
    EXPECT_EQ(MachineStatusCanvasMath::clampToCanvas(QRectF(-50, 20, 180, 96), canvas),
              QRectF(0, 20, 180, 96));
    EXPECT_EQ(MachineStatusCanvasMath::clampToCanvas(QRectF(1950, 1190, 180, 96), canvas),
              QRectF(1820, 1104, 180, 96));
    // Wider than the canvas: sits at 0 and overhangs.
    EXPECT_EQ(MachineStatusCanvasMath::clampToCanvas(QRectF(300, 0, 2500, 96), canvas),
              QRectF(0, 0, 2500, 96));
}

TEST(MachineStatusCanvasMathTest, RegionsAndShelfBoxesGetDefaultsMinimaAndCanvasLimits) {
    MachineAreaRegionVo region;
    EXPECT_EQ(MachineStatusCanvasMath::regionRectOf(region, 0), QRectF(80, 80, 420, 260));
    region.layoutWidth = 90;
    region.layoutHeight = 3000;
    region.layoutX = 100;
    region.layoutY = 500;
    const QRectF raw = MachineStatusCanvasMath::regionRectOf(region, 0);
    EXPECT_EQ(raw, QRectF(100, 500, 160, 3000));  // no upper limit before clamping
    EXPECT_EQ(MachineStatusCanvasMath::clampRegionToCanvas(raw, QSizeF(2000, 1200)),
              QRectF(100, 0, 160, 1200));
    MachineStatusCanvasMath::applyRegionRect(region, QRectF(1, 2, 30, 40));
    EXPECT_EQ(region.layoutWidth, 30);
    EXPECT_EQ(region.layoutHeight, 40);

    struct Case {
        std::optional<double> width;
        double drawn;
    };
    const std::vector<Case> groups = {
        {50, 120}, {canvasMathNaN, 420}, {canvasMathInf, 420}, {std::nullopt, 420}, {5000, 5000}};
    for (const Case& c : groups) {
        ShelfLayoutGroupVo group;
        group.layoutWidth = c.width;
        EXPECT_EQ(ShelfLayoutMath::groupRectOf(group, 0).width(), c.drawn);
    }
    ShelfVo shelf;
    shelf.layoutWidth = 10;
    shelf.layoutHeight = 10;
    EXPECT_EQ(ShelfLayoutMath::standaloneRectOf(shelf, 0).size(), QSizeF(80, 44));
    EXPECT_EQ(ShelfLayoutMath::clampStandaloneToCanvas(QRectF(-5, -5, 9000, 20), QSizeF(800, 480)),
              QRectF(0, 0, 800, 44));
    EXPECT_EQ(ShelfLayoutMath::clampGroupToCanvas(QRectF(790, 470, 10, 10), QSizeF(800, 480)),
              QRectF(680, 408, 120, 72));
}

TEST(MachineStatusCanvasMathTest, ViewportScaleAndMargins) {
    struct Case {
        QSizeF canvas;
        QSizeF viewport;
        double minimum;
    };
    const std::vector<Case> scales = {
        {{6000, 4000}, {1200, 800}, 0.2},
        {{800, 480}, {2000, 1000}, 0.25},
        {{6000, 4000}, {60, 40}, 0.02},
        {{2000, 1200}, {0, 800}, 0.25},
        {{2000, 1200}, {canvasMathNaN, 800}, 0.25},
        {{-1, 1200}, {1000, 800}, 0.25},
    };
    for (const Case& c : scales)
        EXPECT_DOUBLE_EQ(MachineStatusCanvasMath::minimumScaleForViewport(c.canvas, c.viewport), c.minimum);

    EXPECT_EQ(MachineStatusCanvasMath::boundaryMarginForViewport({6000, 4000}, {1200, 800}, 0.2),
              QMarginsF(400, 400, 400, 400));
    EXPECT_EQ(MachineStatusCanvasMath::boundaryMarginForViewport({800, 480}, {2000, 1000}, 0.25),
              QMarginsF(3600, 1760, 3600, 1760));
    EXPECT_EQ(MachineStatusCanvasMath::boundaryMarginForViewport({800, 480}, {0, 0}, 0.25),
              QMarginsF(400, 400, 400, 400));
    EXPECT_EQ(MachineStatusCanvasMath::boundaryMarginForViewport({800, 480}, {2000, 1000}, canvasMathInf),
              QMarginsF(400, 400, 400, 400));
}

TEST(MachineStatusCanvasMathTest, RegionTextsAreNormalised) {
    const std::vector<std::pair<std::optional<QString>, QString>> colors = {
        {std::nullopt, u"#347DE4"_qs},    {u"  "_qs, u"#347DE4"_qs},        {u"34a"_qs, u"#347DE4"_qs},
        {u"aabbcc"_qs, u"#AABBCC"_qs},    {u" #a1B2c3 "_qs, u"#A1B2C3"_qs}, {u"#aabbcc\n"_qs, u"#AABBCC"_qs},
        {u"#aabbccdd"_qs, u"#347DE4"_qs}, {u"##aabbcc"_qs, u"#347DE4"_qs},
    };
    for (const auto& [input, expected] : colors)
        EXPECT_EQ(MachineStatusCanvasMath::normalizeRegionColor(input), expected)
            << input.value_or(u"null"_qs).toStdString();
    EXPECT_EQ(MachineStatusCanvasMath::normalizeRegionName(std::nullopt), u"未命名区域");
    EXPECT_EQ(MachineStatusCanvasMath::normalizeRegionName(u" 一区 "_qs), u"一区");
}

// ---------------------------------------------------------------- group grid

namespace {

QStringList shelfGridNames(const std::vector<ShelfLayoutPreviewCell>& cells) {
    QStringList names;
    for (const auto& cell : cells)
        names.append(cell.name);
    return names;
}

ShelfLayoutNumbering shelfGridNumbering(qint64 columns, qint64 rows,
                                        std::optional<QString> prefix = std::nullopt) {
    ShelfLayoutNumbering n;
    n.columnCount = columns;
    n.rowCount = rows;
    n.prefix = std::move(prefix);
    return n;
}

ShelfVo shelfGridShelf(const QString& id, const QString& name, std::optional<QString> groupId = std::nullopt,
                       std::optional<qint64> column = std::nullopt,
                       std::optional<qint64> row = std::nullopt) {
    ShelfVo shelf;
    shelf.id = id;
    shelf.name = name;
    shelf.layoutGroupId = std::move(groupId);
    shelf.layoutColumn = column;
    shelf.layoutRow = row;
    return shelf;
}

}  // namespace

TEST(ShelfLayoutMathTest, CellCountLimit) {
    const std::vector<std::tuple<qint64, qint64, bool>> cases = {
        {20, 20, true}, {20, 21, false}, {0, 5, false},
        {5, 0, false},  {1, 400, true},  {401, 1, false},
        {1, 1, true},   {-3, -3, false}, {std::numeric_limits<qint64>::max(), 2, false}};
    for (const auto& [columns, rows, valid] : cases)
        EXPECT_EQ(ShelfLayoutMath::isValidGroupCellCount(columns, rows), valid) << columns << "x" << rows;
}

TEST(ShelfLayoutMathTest, PreviewCellsNumberAndNameInOrder) {
    auto n = shelfGridNumbering(3, 2, u"  "_qs);
    const auto cells = ShelfLayoutMath::previewCells(n);
    EXPECT_EQ(shelfGridNames(cells),
              (QStringList{u"D1-1"_qs, u"D1-2"_qs, u"D2-1"_qs, u"D2-2"_qs, u"D3-1"_qs, u"D3-2"_qs}));
    EXPECT_EQ(cells.front().serial, 1);
    EXPECT_EQ(cells.back().serial, 6);
    n.rowFirst = true;
    EXPECT_EQ(shelfGridNames(ShelfLayoutMath::previewCells(n)),
              (QStringList{u"D1-1"_qs, u"D1-2"_qs, u"D1-3"_qs, u"D2-1"_qs, u"D2-2"_qs, u"D2-3"_qs}));

    auto row = shelfGridNumbering(4, 1, u"A"_qs);
    row.startColumn = 3;
    EXPECT_EQ(shelfGridNames(ShelfLayoutMath::previewCells(row)),
              (QStringList{u"A3"_qs, u"A4"_qs, u"A5"_qs, u"A6"_qs}));
    row.reverseColumns = true;
    EXPECT_EQ(shelfGridNames(ShelfLayoutMath::previewCells(row)),
              (QStringList{u"A6"_qs, u"A5"_qs, u"A4"_qs, u"A3"_qs}));

    auto column = shelfGridNumbering(1, 3, u"B"_qs);
    column.startRow = 0;  // raised to 1
    EXPECT_EQ(shelfGridNames(ShelfLayoutMath::previewCells(column)),
              (QStringList{u"B1"_qs, u"B2"_qs, u"B3"_qs}));
}

TEST(ShelfLayoutMathTest, CellRectanglesFollowGapsAndReversal) {
    ShelfLayoutGroupVo group;
    group.layoutX = 0;
    group.layoutY = 0;
    group.layoutWidth = 300;
    group.layoutHeight = 100;
    group.columnCount = 3;
    group.rowCount = 1;
    group.cellGap = 80;  // held to 300 / 6 = 50
    auto rects = ShelfLayoutMath::cellRectsOf(group);
    ASSERT_EQ(rects.size(), 3u);
    EXPECT_NEAR(rects[0].width(), 200.0 / 3, 1e-9);
    EXPECT_NEAR(rects[1].left(), 116.6667, 1e-3);
    EXPECT_NEAR(rects[2].left(), 233.3333, 1e-3);

    group.cellGap = -4;  // counts as 8
    rects = ShelfLayoutMath::cellRectsOf(group);
    EXPECT_NEAR(rects[0].width(), (300 - 16) / 3.0, 1e-9);

    group.columnCount = 1;  // a single column has no horizontal gap
    group.cellGap = 30;
    EXPECT_EQ(ShelfLayoutMath::cellRectsOf(group).front().width(), 300);

    // Reversed columns draw the start column at the right edge; numbering order does not move cells.
    group.columnCount = 4;
    group.cellGap = 0;
    group.layoutWidth = 400;
    group.startColumn = 3;
    group.prefix = u"A"_qs;
    group.reverseColumns = true;
    rects = ShelfLayoutMath::cellRectsOf(group);
    const auto cells = ShelfLayoutMath::previewCells(ShelfLayoutMath::numberingOf(group));
    ASSERT_EQ(cells.back().name, u"A3");
    EXPECT_EQ(rects.back().left(), 300);
    EXPECT_EQ(rects.front().left(), 0);  // A6 leftmost

    // A group without a stored position is taken at 96, 96.
    ShelfLayoutGroupVo unplaced;
    EXPECT_EQ(ShelfLayoutMath::cellRectsOf(unplaced).front().topLeft(), QPointF(96, 96));
}

TEST(ShelfLayoutMathTest, ResolvingProposedCellsAgainstExistingShelves) {
    // Editing group g from start column 1 to 2: the shelf at column 1 keeps its physical cell, now
    // numbered 2.
    {
        auto n = shelfGridNumbering(2, 1, u"D"_qs);
        n.startColumn = 2;
        const std::vector<ShelfVo> shelves = {shelfGridShelf(u"s1"_qs, u"D1"_qs, u"g"_qs, 1, 1)};
        const auto resolved = ShelfLayoutMath::resolvePreviewCells(n, u"g"_qs, 1, 1, shelves);
        ASSERT_EQ(resolved.size(), 2u);
        EXPECT_EQ(resolved[0].cell.name, u"D2");
        EXPECT_EQ(resolved[0].status, ShelfLayoutPreviewStatus::keepInCurrentGroup);
        EXPECT_EQ(resolved[0].shelf, &shelves[0]);
        EXPECT_TRUE(resolved[0].usesExistingShelf());
        EXPECT_EQ(resolved[1].status, ShelfLayoutPreviewStatus::newShelf);
        EXPECT_EQ(resolved[1].shelf, nullptr);
    }
    struct Case {
        const char* name;
        std::optional<QString> currentGroup;
        std::vector<ShelfVo> shelves;
        ShelfLayoutPreviewStatus status;
        QString shelfId;
    };
    const std::vector<Case> cases = {
        {"another group's namesake wins over a standalone one",
         u"g"_qs,
         {shelfGridShelf(u"a"_qs, u"D1"_qs), shelfGridShelf(u"b"_qs, u"D1"_qs, u"other"_qs, 5, 5)},
         ShelfLayoutPreviewStatus::unavailableInGroup,
         u"b"_qs},
        {"new group: any group namesake is unavailable",
         std::nullopt,
         {shelfGridShelf(u"b"_qs, u" D1 "_qs, u"g"_qs, 1, 1)},
         ShelfLayoutPreviewStatus::unavailableInGroup,
         u"b"_qs},
        {"new group reuses a standalone namesake",
         u"  "_qs,
         {shelfGridShelf(u"a"_qs, u"D1"_qs)},
         ShelfLayoutPreviewStatus::reuseStandalone,
         u"a"_qs},
        {"occupant with a standalone namesake conflicts",
         u"g"_qs,
         {shelfGridShelf(u"occ"_qs, u"X"_qs, u"g"_qs, 1, 1), shelfGridShelf(u"a"_qs, u"D1"_qs)},
         ShelfLayoutPreviewStatus::unavailableNameConflict,
         u"a"_qs},
        {"displaced namesake of the group conflicts",
         u"g"_qs,
         {shelfGridShelf(u"d"_qs, u"D1"_qs, u"g"_qs, 9, 9)},
         ShelfLayoutPreviewStatus::unavailableNameConflict,
         u"d"_qs},
        {"unplaced namesake of the group is kept",
         u"g"_qs,
         {shelfGridShelf(u"u"_qs, u"D1"_qs, u"g"_qs)},
         ShelfLayoutPreviewStatus::keepInCurrentGroup,
         u"u"_qs},
        {"the occupant itself is not its own namesake",
         u"g"_qs,
         {shelfGridShelf(u"occ"_qs, u"D1"_qs, u"g"_qs, 1, 1)},
         ShelfLayoutPreviewStatus::keepInCurrentGroup,
         u"occ"_qs},
    };
    for (const Case& c : cases) {
        const auto resolved = ShelfLayoutMath::resolvePreviewCells(shelfGridNumbering(1, 1, u"D"_qs),
                                                                   c.currentGroup, 1, 1, c.shelves);
        ASSERT_EQ(resolved.size(), 1u) << c.name;
        EXPECT_EQ(resolved[0].status, c.status) << c.name;
        ASSERT_NE(resolved[0].shelf, nullptr) << c.name;
        EXPECT_EQ(resolved[0].shelf->id, c.shelfId) << c.name;
    }
}
