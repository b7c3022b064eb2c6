// The shelf layout group dialog: preview codes and statuses, summary, body, and the save.
#include "pages/desktop/machine_status/views/desktop_shelf_layout_group_dialog.h"

#include "app/model/machine_status/machine_status_dao_fixture.h"
#include "components/desktop/common/dialog_chrome.h"
#include "test_wait.h"
#include "utils/detached_task.h"
#include "utils/json_writer.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QWheelEvent>
#include <cmath>

namespace {

ShelfVo groupShelf(const char* id, const char* name, std::optional<qint64> column, std::optional<qint64> row,
                   const char* groupId = nullptr, const char* areaId = "fa-1") {
    ShelfVo shelf;
    shelf.id = QString::fromUtf8(id);
    shelf.name = QString::fromUtf8(name);
    shelf.layoutColumn = column;
    shelf.layoutRow = row;
    if (groupId)
        shelf.layoutGroupId = QString::fromUtf8(groupId);
    if (areaId)
        shelf.factoryAreaId = QString::fromUtf8(areaId);
    return shelf;
}

QStringList codesOf(const ShelfLayoutGroupPreview& preview) {
    QStringList codes;
    for (const ShelfLayoutResolvedCell& cell : preview.cells())
        codes << cell.cell.name;
    return codes;
}

// An edited 3 × 2 group "g1" with prefix "B" whose six shelves sit at their cells.
ShelfLayoutGroupDialogInputs editedGroup() {
    ShelfLayoutGroupDialogInputs in;
    in.areaId = u"fa-1"_qs;
    in.canvasWidth = 2000;
    in.canvasHeight = 1200;
    ShelfLayoutGroupVo group;
    group.id = u"g1"_qs;
    group.tenantId = 7;
    group.factoryAreaId = u"fa-1"_qs;
    group.prefix = u"B"_qs;
    group.columnCount = 3;
    group.rowCount = 2;
    group.layoutX = 900;  // moved on the board, not saved
    group.layoutY = 500;
    group.orderby = 4;
    ShelfLayoutGroupVo persisted = group;
    persisted.layoutX = 300;
    persisted.layoutY = 200;
    in.group = group;
    in.persistedGroup = persisted;
    in.groupIndex = 1;
    const char* ids[] = {"s11", "s12", "s21", "s22", "s31", "s32"};
    int n = 0;
    for (qint64 c = 1; c <= 3; ++c) {
        for (qint64 r = 1; r <= 2; ++r) {
            const QByteArray name = QStringLiteral("B%1-%2").arg(c).arg(r).toUtf8();
            in.shelves.push_back(groupShelf(ids[n++], name.constData(), c, r, "g1"));
        }
    }
    in.factoryAreas = {{u"fa-1"_qs, u"一车间"_qs}, {u"fa-2"_qs, u"二车间"_qs}};
    in.managedAreas = {{u"w1"_qs, u"原料仓"_qs}};
    return in;
}

}  // namespace

TEST(ShelfLayoutGroupPreviewTest, CodesOfNewGroups) {
    struct Case {
        const char* name;
        std::function<void(ShelfLayoutGroupForm&)> change;
        QStringList codes;
    };
    const Case cases[] = {
        {"the defaults", [](ShelfLayoutGroupForm&) {},
         {u"D1-1"_qs, u"D1-2"_qs, u"D2-1"_qs, u"D2-2"_qs}},
        {"one row from column 3",
         [](ShelfLayoutGroupForm& f) {
             f.prefix = u"A"_qs;
             f.columnCount = 5;
             f.rowCount = 1;
             f.startColumn = 3;
         },
         {u"A3"_qs, u"A4"_qs, u"A5"_qs, u"A6"_qs, u"A7"_qs}},
        {"one row reversed",
         [](ShelfLayoutGroupForm& f) {
             f.prefix = u"A"_qs;
             f.columnCount = 5;
             f.rowCount = 1;
             f.startColumn = 3;
             f.reverseColumns = true;
         },
         {u"A7"_qs, u"A6"_qs, u"A5"_qs, u"A4"_qs, u"A3"_qs}},
        {"a blank prefix", [](ShelfLayoutGroupForm& f) { f.prefix = u"   "_qs; },
         {u"D1-1"_qs, u"D1-2"_qs, u"D2-1"_qs, u"D2-2"_qs}},
    };
    ShelfLayoutGroupDialogInputs in;
    in.areaId = u"fa-1"_qs;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShelfLayoutGroupForm form = ShelfLayoutGroupForm::of(in);
        c.change(form);
        const ShelfLayoutGroupPreview preview = ShelfLayoutGroupPreview::of(in, form);
        EXPECT_EQ(codesOf(preview), c.codes);
        EXPECT_TRUE(preview.canSave(form));
        EXPECT_EQ(preview.summary().first,
                  u"共 "_qs + QString::number(c.codes.size()) + u" 个库位，预览编码均为新库位"_qs);
    }
}

TEST(ShelfLayoutGroupPreviewTest, TheCellCapAndTheArea) {
    ShelfLayoutGroupDialogInputs in;
    ShelfLayoutGroupForm form = ShelfLayoutGroupForm::of(in);
    form.factoryAreaId = u"fa-1"_qs;
    form.columnCount = 20;
    form.rowCount = 21;
    ShelfLayoutGroupPreview preview = ShelfLayoutGroupPreview::of(in, form);
    EXPECT_FALSE(preview.canSave(form));
    EXPECT_TRUE(preview.cells().empty());
    EXPECT_EQ(preview.summary().first, u"共 420 个库位，超过 400 个上限，不能保存"_qs);
    EXPECT_EQ(preview.summary().second, QColor(0xB4, 0x23, 0x18));
    form.rowCount = 20;
    preview = ShelfLayoutGroupPreview::of(in, form);
    EXPECT_TRUE(preview.canSave(form));
    EXPECT_EQ(preview.cells().size(), 400u);
    form.factoryAreaId = u"  "_qs;
    EXPECT_FALSE(ShelfLayoutGroupPreview::of(in, form).canSave(form));
}

TEST(ShelfLayoutGroupPreviewTest, AnEditedGroupKeepsReusesDetachesAndConflicts) {
    ShelfLayoutGroupDialogInputs in = editedGroup();
    // A standalone shelf of the area with the code of a new cell, and one of another area.
    in.shelves.push_back(groupShelf("free", "B4-1", std::nullopt, std::nullopt));
    in.shelves.push_back(groupShelf("far", "B4-2", std::nullopt, std::nullopt, nullptr, "fa-9"));
    ShelfLayoutGroupForm form = ShelfLayoutGroupForm::of(in);
    EXPECT_EQ(form.prefix, u"B"_qs);
    EXPECT_EQ(form.width, 420);
    EXPECT_EQ(form.cellGap, 8);

    // Shrunk to 2 columns: the third column is given up.
    form.columnCount = 2;
    ShelfLayoutGroupPreview preview = ShelfLayoutGroupPreview::of(in, form);
    EXPECT_EQ(preview.kept(), 4);
    EXPECT_EQ(preview.detachedShelfIds(in), (QStringList{u"s31"_qs, u"s32"_qs}));
    EXPECT_EQ(preview.summary().first, u"共 4 个库位，保留 4 个组内库位"_qs);

    // Grown to 4 columns: the standalone "B4-1" joins, "B4-2" of another area is not seen.
    form.columnCount = 4;
    preview = ShelfLayoutGroupPreview::of(in, form);
    EXPECT_EQ(preview.kept(), 6);
    EXPECT_EQ(preview.reused(), 1);
    EXPECT_EQ(preview.summary().first, u"共 8 个库位，保留 6 个组内库位，复用 1 个已有独立库位"_qs);
    EXPECT_EQ(preview.summary().second, QColor(0x17, 0x6B, 0x52));
    const JsonObject body = preview.payload(in, form);
    QStringList keys;
    for (const auto& member : body)
        keys << member.first;
    EXPECT_EQ(keys, (QStringList{u"id"_qs, u"tenantId"_qs, u"factoryAreaId"_qs, u"warehsId"_qs, u"name"_qs,
                                 u"prefix"_qs, u"layoutX"_qs, u"layoutY"_qs, u"layoutWidth"_qs, u"layoutHeight"_qs,
                                 u"columnCount"_qs, u"rowCount"_qs, u"startColumn"_qs, u"startRow"_qs,
                                 u"reverseColumns"_qs, u"reverseRows"_qs, u"rowFirst"_qs, u"cellGap"_qs,
                                 u"orderby"_qs, u"shelves"_qs, u"detachedShelfIds"_qs}));
    // The persisted position, not the unsaved move.
    EXPECT_EQ(JsonWriter::write(body.value(u"layoutX")), u"300"_qs);
    EXPECT_EQ(body.value(u"name").toString(), u"B区"_qs);
    EXPECT_TRUE(body.value(u"warehsId").isNull());
    const JsonArray shelves = body.value(u"shelves").toArray();
    ASSERT_EQ(shelves.size(), 8);
    EXPECT_EQ(JsonWriter::write(shelves[6]),
              uR"({"id":"free","name":"B4-1","warehsId":null,"factoryAreaId":"fa-1","layoutColumn":4,"layoutRow":1,"layoutOrderby":7})"_qs);
    EXPECT_EQ(JsonWriter::write(shelves[7]),
              uR"({"id":null,"name":"B4-2","warehsId":null,"factoryAreaId":"fa-1","layoutColumn":4,"layoutRow":2,"layoutOrderby":8})"_qs);
    EXPECT_EQ(JsonWriter::write(body.value(u"detachedShelfIds")), u"[]"_qs);

    // A shelf of the group named like a new cell but placed outside the grid clashes.
    in.shelves.push_back(groupShelf("stray", "B4-2", 6, 1, "g1"));
    preview = ShelfLayoutGroupPreview::of(in, form);
    EXPECT_EQ(preview.conflicts(), 1);
    EXPECT_EQ(preview.cells()[7].status, ShelfLayoutPreviewStatus::unavailableNameConflict);
    EXPECT_FALSE(preview.canSave(form));
    EXPECT_EQ(preview.summary().first, u"共 8 个库位，1 个编码与其他库位冲突，不能保存"_qs);
}

TEST(ShelfLayoutGroupPreviewTest, ANewGroupTakesTheDefaultPlaceOfItsIndex) {
    ShelfLayoutGroupDialogInputs in;
    in.areaId = u"fa-1"_qs;
    in.groupIndex = 3;
    const ShelfLayoutGroupForm form = ShelfLayoutGroupForm::of(in);
    const JsonObject body = ShelfLayoutGroupPreview::of(in, form).payload(in, form);
    EXPECT_TRUE(body.value(u"id").isNull());
    EXPECT_EQ(JsonWriter::write(body.value(u"layoutX")), u"96"_qs);
    EXPECT_EQ(JsonWriter::write(body.value(u"layoutY")), u"352"_qs);
    EXPECT_EQ(JsonWriter::write(body.value(u"detachedShelfIds")), u"[]"_qs);
}

class ShelfLayoutGroupDialogTest : public MachineStatusDaoFixture {};

TEST_F(ShelfLayoutGroupDialogTest, EditsPreviewsAndSavesTheGroup) {
    server.route(u"basic/shelf/w/update_group.do"_qs,
                 [](const RecordedRequest&) { return FakeReply::success(JsonValue(u"g1"_qs), u"保存成功"_qs); });
    ShelfLayoutGroupDialogInputs in = editedGroup();
    in.shelves.push_back(groupShelf("free", "B4-1", std::nullopt, std::nullopt));
    // A shelf of another group holding the code of the new cell B4-2.
    in.shelves.push_back(groupShelf("other", "B4-2", 1, 1, "g2"));
    QString savedArea;
    in.onSaved = [&](const QString& area) { savedArea = area; };
    DesktopShelfLayoutGroupDialog dialog(std::move(in));
    dialog.resize(1280, 720);
    dialog.show();
    auto* submit = dialog.buttons()->submitButton();
    EXPECT_TRUE(submit->isEnabled());
    dialog.findChild<QSpinBox*>(u"shelfGroupColumns"_qs)->setValue(4);
    EXPECT_EQ(dialog.preview().conflicts(), 1);
    EXPECT_FALSE(submit->isEnabled());
    EXPECT_EQ(dialog.summaryLabel()->text(), u"共 8 个库位，1 个编码与其他库位冲突，不能保存"_qs);
    QCoreApplication::processEvents();
    const QString folder = QCoreApplication::applicationDirPath() + u"/../screenshots"_qs;
    QDir().mkpath(folder);
    EXPECT_TRUE(dialog.grab().save(folder + u"/machine_shelf_group_dialog.png"_qs));

    dialog.findChild<QLineEdit*>(u"shelfGroupPrefix"_qs)->setText(u"C"_qs);
    EXPECT_EQ(dialog.preview().conflicts(), 0);
    ASSERT_TRUE(submit->isEnabled());
    submit->click();
    ASSERT_TRUE(waitUntil([&] { return !savedArea.isEmpty(); }));
    EXPECT_EQ(savedArea, u"fa-1"_qs);
    const JsonValue body = server.lastRequest(u"basic/shelf/w/update_group.do"_qs)->json();
    EXPECT_EQ(body[u"name"].toString(), u"C区"_qs);
    EXPECT_EQ(body[u"shelves"].toArray().size(), 8);
}

TEST(ShelfLayoutPreviewViewTest, FitsTheDrawingWithItsMarginWithinTheScaleLimits) {
    struct Case {
        const char* what;
        QSizeF drawing;
        QSizeF viewport;
        double scale;
        QPointF offset;
    };
    // The margin box of a w × h drawing is (w + 320) × (h + 320), centred in the viewport.
    const Case cases[] = {
        {"default group", {420, 220}, {400, 300}, 400.0 / 740, {200 - 210 * 400.0 / 740, 150 - 110 * 400.0 / 740}},
        {"small group in a large panel", {120, 72}, {800, 600}, 600.0 / 392, {400 - 60 * 600.0 / 392, 300 - 36 * 600.0 / 392}},
        {"huge group stops at 0.2", {6000, 4000}, {360, 300}, 0.2, {180 - 3000 * 0.2, 150 - 2000 * 0.2}},
        {"tiny drawing stops at 4", {120, 72}, {4000, 4000}, 4, {2000 - 60 * 4, 2000 - 36 * 4}},
        {"no viewport yet", {420, 220}, {0, 0}, 1, {-210, -110}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ShelfLayoutPreviewView view = ShelfLayoutPreviewView::fitted(QRectF(QPointF(0, 0), c.drawing), c.viewport);
        EXPECT_NEAR(view.scale, c.scale, 1e-9);
        EXPECT_NEAR(view.offset.x(), c.offset.x(), 1e-9);
        EXPECT_NEAR(view.offset.y(), c.offset.y(), 1e-9);
    }
}

TEST(ShelfLayoutPreviewViewTest, ZoomKeepsThePointUnderThePointerAndPanningStopsAtTheMargin) {
    const QRectF drawing(0, 0, 420, 220);
    const QSizeF viewport(400, 300);
    const ShelfLayoutPreviewView fit = ShelfLayoutPreviewView::fitted(drawing, viewport);
    const QPointF pointer(250, 120);
    const ShelfLayoutPreviewView in = fit.zoomed(2, pointer, drawing, viewport);
    EXPECT_NEAR(in.scale, fit.scale * 2, 1e-9);
    const QPointF held = fit.toDrawing(pointer);
    EXPECT_NEAR(in.toDrawing(pointer).x(), held.x(), 1e-9);
    EXPECT_NEAR(in.toDrawing(pointer).y(), held.y(), 1e-9);
    // Far in and far out stop at the limits.
    EXPECT_EQ(in.zoomed(100, pointer, drawing, viewport).scale, ShelfLayoutPreviewView::maxScale);
    EXPECT_EQ(in.zoomed(0.001, pointer, drawing, viewport).scale, ShelfLayoutPreviewView::minScale);
    EXPECT_EQ(in.zoomed(0, pointer, drawing, viewport).scale, in.scale);

    // Dragged far right and down, the margin's top-left corner stops at the viewport's.
    const ShelfLayoutPreviewView dragged = in.panned(QPointF(5000, 5000), drawing, viewport);
    EXPECT_NEAR(dragged.offset.x(), 160 * in.scale, 1e-9);
    EXPECT_NEAR(dragged.offset.y(), 160 * in.scale, 1e-9);
    // Dragged the other way, the bottom-right corner stops at the viewport's.
    const ShelfLayoutPreviewView back = in.panned(QPointF(-5000, -5000), drawing, viewport);
    EXPECT_NEAR(back.offset.x() + 580 * in.scale, viewport.width(), 1e-9);
    EXPECT_NEAR(back.offset.y() + 380 * in.scale, viewport.height(), 1e-9);
    // Smaller than the viewport along both axes: centred, it does not move.
    const ShelfLayoutPreviewView out = fit.zoomed(0.5, pointer, drawing, viewport);
    EXPECT_EQ(out.panned(QPointF(80, -60), drawing, viewport).offset, out.offset);
    EXPECT_NEAR(out.offset.x(), 200 - 210 * out.scale, 1e-9);
}

TEST_F(ShelfLayoutGroupDialogTest, ThePreviewZoomsAboutThePointerPansAndKeepsTheViewWhileEditing) {
    DesktopShelfLayoutGroupDialog dialog(editedGroup());
    dialog.resize(1280, 720);
    dialog.show();
    QCoreApplication::processEvents();
    QWidget* canvas = dialog.previewCanvas();
    ASSERT_TRUE(canvas);
    const QRectF drawing(0, 0, 420, 220);
    const ShelfLayoutPreviewView fit = ShelfLayoutPreviewView::fitted(drawing, canvas->size());
    EXPECT_NEAR(dialog.previewView().scale, fit.scale, 1e-9);

    // Three wheel notches in over a cell: the cell stays under the pointer.
    const QPointF pointer = fit.offset + QPointF(100, 60) * fit.scale;
    QWheelEvent wheel(pointer, canvas->mapToGlobal(pointer), QPoint(), QPoint(0, 360), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(canvas, &wheel);
    const ShelfLayoutPreviewView zoomed = dialog.previewView();
    EXPECT_NEAR(zoomed.scale, std::min(fit.scale * std::pow(1.15, 3), 4.0), 1e-9);
    EXPECT_NEAR(zoomed.toDrawing(pointer).x(), 100, 1e-6);
    EXPECT_NEAR(zoomed.toDrawing(pointer).y(), 60, 1e-6);
    const QString folder = QCoreApplication::applicationDirPath() + u"/../screenshots"_qs;
    QDir().mkpath(folder);
    EXPECT_TRUE(dialog.grab().save(folder + u"/machine_shelf_group_preview_zoomed.png"_qs));

    // A drag pans by the pointer's way.
    QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, QPoint(200, 200));
    QTest::mouseMove(canvas, QPoint(170, 180));
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, QPoint(170, 180));
    const ShelfLayoutPreviewView panned = dialog.previewView();
    EXPECT_EQ(panned.scale, zoomed.scale);
    EXPECT_NEAR(panned.offset.x(), zoomed.offset.x() - 30, 1e-6);
    EXPECT_NEAR(panned.offset.y(), zoomed.offset.y() - 20, 1e-6);

    // Another column keeps the user's view instead of fitting again.
    dialog.findChild<QSpinBox*>(u"shelfGroupColumns"_qs)->setValue(4);
    EXPECT_EQ(dialog.previewView().scale, panned.scale);
    EXPECT_EQ(dialog.previewView().offset, panned.offset);
}
