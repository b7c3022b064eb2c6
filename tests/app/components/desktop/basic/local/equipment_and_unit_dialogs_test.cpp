#include "master_data_dialog_fixture.h"

#include "components/desktop/basic/local/equipment_dialogs.h"
#include "components/desktop/basic/local/unit_tooling_dialogs.h"
#include "model/basic/local/managed_area_vo.h"

#include <QLabel>
#include <QPushButton>
#include <limits>

namespace {

TEST(ShelfDialogRulesTest, DimensionsReadShowAndRefuseByTheirMinimum) {
    struct Case {
        const char* text;
        double minimum;
        std::optional<QString> error;
    };
    const Case cases[] = {
        {"80", 80, std::nullopt},
        {"79.5", 80, QStringLiteral("不能小于80")},
        {" 44 ", 44, std::nullopt},
        {"43", 44, QStringLiteral("不能小于44")},
        {"", 80, QStringLiteral("请输入有效尺寸")},
        {"abc", 80, QStringLiteral("请输入有效尺寸")},
        {"1e999", 80, QStringLiteral("请输入有效尺寸")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shelf_dialog_rules::dimensionError(QString::fromUtf8(c.text), c.minimum), c.error)
            << c.text;
    EXPECT_EQ(shelf_dialog_rules::dimensionText(120.25), QStringLiteral("120.25"));
    EXPECT_EQ(shelf_dialog_rules::dimensionText(120.0), QStringLiteral("120"));
    EXPECT_EQ(shelf_dialog_rules::dimensionText(std::nullopt), QStringLiteral("0"));
    EXPECT_EQ(shelf_dialog_rules::dimensionValue(QStringLiteral(" 160.5 ")), 160.5);
    EXPECT_FALSE(shelf_dialog_rules::dimensionValue(QStringLiteral("x")));
}

TEST(UnitDialogRulesTest, NamesRefuseBlanksAndBracketsAndLoseBracketedParts) {
    struct Case {
        const char* name;
        std::optional<QString> error;
    };
    const Case cases[] = {
        {"箱", std::nullopt},
        {"", QStringLiteral("此字段为必填项")},
        {"   ", QStringLiteral("此字段为必填项")},
        {"箱（大）", QStringLiteral("此字段不能包含（）")},
        {"箱(12个)", QStringLiteral("此字段不能包含（）")},
        {"箱)", QStringLiteral("此字段不能包含（）")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(unit_dialog_rules::nameError(QString::fromUtf8(c.name)), c.error) << c.name;
    EXPECT_EQ(unit_dialog_rules::strippedName(QStringLiteral("箱(12个)")), QStringLiteral("箱"));
    EXPECT_EQ(unit_dialog_rules::strippedName(QStringLiteral("a(b)c(d)")), QStringLiteral("ac"));
    // The stripped name passes the name rule (a rebuilt "箱(12个)" would not).
    EXPECT_FALSE(unit_dialog_rules::nameError(unit_dialog_rules::strippedName(QStringLiteral("箱(12个)"))));
}

using EquipmentDialogTest = MasterDataDialogTest;

TEST_F(EquipmentDialogTest, AMachineTypeAlwaysSendsItsSizeHeldToThePlansLimits) {
    routeStore(QStringLiteral("machine_type"));
    struct Case {
        std::optional<double> width;
        double sentWidth;
        double sentHeight;
    };
    for (const Case& c : {Case{std::nullopt, 180, 96}, Case{500, 420, 96}}) {
        widgets.clear();
        server.clearRequests();
        JsonObject given{{"id", "mt1"}, {"name", "切割机"}};
        if (c.width)
            given.insert(QStringLiteral("layoutWidth"), JsonValue(*c.width));
        server.route(QStringLiteral("basic/machine_type/r/load.ajax"),
                     [given](const RecordedRequest&) { return FakeReply::json(JsonValue(given)); });
        const auto record =
            BasicLocalVo::fromJsonByNamespace(QStringLiteral("machineType"), JsonValue(given));
        auto& dialog = open(std::make_unique<AddMachineTypeDialog>(record.get()), QSize(450, 380));
        ASSERT_TRUE(waitUntil([&] { return !dialog.loading(); }));
        EXPECT_NE(dialog.findChild<QLabel*>(QStringLiteral("machineTypeSizeNotice")), nullptr);
        if (!c.width)
            shoot(&dialog, QStringLiteral("master_data_machine_type_edit"));
        save(dialog);
        const JsonValue body = server.lastRequest(QStringLiteral("basic/machine_type/w/update.do"))->json();
        EXPECT_EQ(body[u"layoutWidth"].toNumber().toDouble(), c.sentWidth);
        EXPECT_EQ(body[u"layoutHeight"].toNumber().toDouble(), c.sentHeight);
    }
    widgets.clear();
    auto& fresh = open(std::make_unique<AddMachineTypeDialog>());
    EXPECT_EQ(fresh.findChild<QLabel*>(QStringLiteral("machineTypeSizeNotice")), nullptr);
}

TEST_F(EquipmentDialogTest, AMachineNeedsItsAreasAndTypeAndStartsInTheGivenFactoryArea) {
    routeStore(QStringLiteral("machine"));
    auto& dialog = open(std::make_unique<AddMachineDialog>(nullptr, QStringLiteral("fa1")), QSize(500, 620));
    EXPECT_EQ(dialog.working().value(u"factoryAreaId"), JsonValue("fa1"));
    typeInto(dialog, QStringLiteral("masterDataField-name"), QStringLiteral("CNC-09"));
    save(dialog);
    EXPECT_EQ(server.requestCount(QStringLiteral("basic/machine/w/insert.do")), 0);
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("masterDataError-factoryAreaId"))->text(), QString());
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("masterDataError-managedAreaId"))->text(),
              QStringLiteral("此字段为必填项"));
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("masterDataError-machineTypeId"))->text(),
              QStringLiteral("此字段为必填项"));
    shoot(&dialog, QStringLiteral("master_data_machine_add"));
}

TEST_F(EquipmentDialogTest, AShelfFromTheBoardKeepsTheBoardsSizeAndSendsTheSavedPosition) {
    routeStore(QStringLiteral("shelf"));
    const JsonObject stored{{"id", "s1"},           {"name", "A-01"},       {"factoryAreaId", "fa1"},
                            {"layoutWidth", 160.0}, {"layoutHeight", 96.0}, {"layoutX", 10.0},
                            {"layoutY", 20.0}};
    server.route(QStringLiteral("basic/shelf/r/load.ajax"),
                 [stored](const RecordedRequest&) { return FakeReply::json(JsonValue(stored)); });
    JsonObject onBoard = stored;
    onBoard.insert(QStringLiteral("layoutWidth"), JsonValue(200.0));
    onBoard.insert(QStringLiteral("layoutHeight"), JsonValue(120.0));
    onBoard.insert(QStringLiteral("layoutX"), JsonValue(300.0));  // dragged, not saved
    JsonObject persisted = stored;
    persisted.insert(QStringLiteral("layoutX"), JsonValue(15.0));
    persisted.insert(QStringLiteral("layoutY"), JsonValue(25.0));
    for (bool fromBoard : {true, false}) {
        SCOPED_TRACE(fromBoard);
        widgets.clear();
        server.clearRequests();
        const auto shelf = BasicLocalVo::fromJsonByNamespace(QStringLiteral("shelf"),
                                                             JsonValue(fromBoard ? onBoard : stored));
        const auto saved = BasicLocalVo::fromJsonByNamespace(QStringLiteral("shelf"), JsonValue(persisted));
        auto& dialog = open(
            std::make_unique<AddShelfDialog>(shelf.get(), std::nullopt, fromBoard ? saved.get() : nullptr));
        ASSERT_TRUE(waitUntil([&] { return !dialog.loading(); }));
        EXPECT_EQ(shownText(&dialog, QStringLiteral("masterDataField-layoutWidth")),
                  fromBoard ? QStringLiteral("200") : QStringLiteral("160"));
        if (fromBoard)
            shoot(&dialog, QStringLiteral("master_data_shelf_edit"));
        typeInto(dialog, QStringLiteral("masterDataField-layoutHeight"), QStringLiteral("43"));
        save(dialog);
        EXPECT_TRUE(errors(&dialog).contains(QStringLiteral("不能小于44")));
        typeInto(dialog, QStringLiteral("masterDataField-layoutHeight"), QStringLiteral("44"));
        save(dialog);
        ASSERT_EQ(server.requestCount(QStringLiteral("basic/shelf/w/update.do")), 1);
        const JsonValue body = server.lastRequest(QStringLiteral("basic/shelf/w/update.do"))->json();
        EXPECT_EQ(body[u"layoutX"].toNumber().toDouble(), fromBoard ? 15.0 : 10.0);
        EXPECT_EQ(body[u"layoutY"].toNumber().toDouble(), fromBoard ? 25.0 : 20.0);
        EXPECT_EQ(body[u"layoutHeight"].toNumber().toDouble(), 44.0);
    }
    widgets.clear();
    auto& fresh = open(std::make_unique<AddShelfDialog>(nullptr, QStringLiteral("fa2")));
    EXPECT_EQ(shownText(&fresh, QStringLiteral("masterDataField-layoutWidth")), QStringLiteral("160"));
    EXPECT_EQ(shownText(&fresh, QStringLiteral("masterDataField-layoutHeight")), QStringLiteral("96"));
    EXPECT_EQ(fresh.working().value(u"factoryAreaId"), JsonValue("fa2"));
}

TEST_F(EquipmentDialogTest, AFailedToolingReadOffersARetryAndNoSave) {
    int answers = 0;
    server.route(QStringLiteral("basic/tooling/r/load.ajax"), [&answers](const RecordedRequest&) {
        return ++answers == 1 ? FakeReply::text(500, "down")
                              : FakeReply::json(JsonValue(JsonObject{{"id", "t1"}, {"name", "夹具"}}));
    });
    routeStore(QStringLiteral("tooling"));
    const auto tooling = BasicLocalVo::fromJsonByNamespace(
        QStringLiteral("tooling"), JsonValue(JsonObject{{"id", "t1"}, {"name", "夹具"}}));
    auto& dialog = open(std::make_unique<AddToolingDialog>(tooling.get()), QSize(560, 460));
    ASSERT_TRUE(waitUntil([&] { return dialog.loadFailed(); }));
    ASSERT_NE(dialog.retryButton(), nullptr);
    EXPECT_FALSE(dialog.saveButton()->isEnabled());
    save(dialog);
    EXPECT_EQ(server.requestCount(QStringLiteral("basic/tooling/w/update.do")), 0);
    dialog.retryButton()->click();
    EXPECT_TRUE(dialog.loading());
    ASSERT_TRUE(waitUntil([&] { return !dialog.loading(); }));
    EXPECT_FALSE(dialog.loadFailed());
    EXPECT_TRUE(dialog.saveButton()->isEnabled());
    shoot(&dialog, QStringLiteral("master_data_tooling_edit"));
    save(dialog);
    ASSERT_EQ(server.requestCount(QStringLiteral("basic/tooling/w/update.do")), 1);
    EXPECT_TRUE(server.lastRequest(QStringLiteral("basic/tooling/w/update.do"))
                    ->json()[u"compatibleMachineTypes"]
                    .isArray());
    // The stored tooling carries a tenant: it joins the local dictionary.
    EXPECT_EQ(provider->local(QStringLiteral("tooling"))->getVoName(QStringLiteral("t1")),
              QStringLiteral("夹具"));
}

TEST_F(EquipmentDialogTest, ANewUnitStartsAsACountUnitAndAStoredOneKeepsItsType) {
    routeStore(QStringLiteral("unit"));
    auto& dialog = open(std::make_unique<AddUnitDialog>());
    EXPECT_EQ(dialog.working().value(u"unitType"), JsonValue("B"));
    typeInto(dialog, QStringLiteral("masterDataField-name"), QStringLiteral("箱(12个)"));
    save(dialog);
    EXPECT_TRUE(errors(&dialog).contains(QStringLiteral("此字段不能包含（）")));
    dialog.chooseType(QStringLiteral("W"));
    processEventsFor(std::chrono::milliseconds(0));
    EXPECT_EQ(shownText(&dialog, QStringLiteral("masterDataField-name")), QStringLiteral("箱"));
    shoot(&dialog, QStringLiteral("master_data_unit_add"));
    save(dialog);
    ASSERT_EQ(server.requestCount(QStringLiteral("basic/unit/w/insert.do")), 1);
    const JsonValue body = server.lastRequest(QStringLiteral("basic/unit/w/insert.do"))->json();
    EXPECT_EQ(body[u"unitType"], JsonValue("W"));
    EXPECT_EQ(body[u"name"], JsonValue("箱"));
}

}  // namespace
