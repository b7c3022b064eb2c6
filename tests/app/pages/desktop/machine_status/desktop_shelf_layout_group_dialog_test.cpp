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
