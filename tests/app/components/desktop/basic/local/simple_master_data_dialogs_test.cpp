#include "master_data_dialog_fixture.h"

#include "components/desktop/basic/local/local_master_data_dialogs.h"
#include "components/desktop/basic/local/simple_master_data_dialogs.h"
#include "components/desktop/basic/show_basic.h"
#include "components/desktop/common/dialog_chrome.h"
#include "model/basic/local/attri_vo.h"
#include "model/basic/local/team_vo.h"

#include <QPushButton>
#include <QToolButton>

namespace {

struct SimpleDialogCase {
    const char* ns;
    const char* addTitle;
    const char* editTitle;
    const char* typePath;
    const char* nameLabel;
};

const SimpleDialogCase simpleDialogCases[] = {
    {"team", "添加工作组", "编辑工作组", "team", "工作组名称"},
    {"employe", "添加员工", "编辑员工", "employe", "员工名称"},
    {"employeType", "添加员工类型", "编辑员工类型", "employe_type", "类型名称"},
    {"managedArea", "添加辖区", "编辑辖区", "managed_area", "辖区名称"},
    {"factoryArea", "添加厂区", "编辑厂区", "factory_area", "厂区名称"},
    {"attribute", "添加变体", "编辑变体", "attribute", "属性名称"},
    {"attriVal", "添加变体值", "编辑变体值", "attriVal", "变体值名称"},
    {"series", "添加产品系列", "编辑产品系列", "series", "系列名称"},
    {"materialSeries", "添加物料材质", "编辑物料材质", "materialSeries", "材质名称"},
    {"materialType", "添加物料类型", "编辑物料类型", "materialType", "类型名称"},
};

TEST(SimpleMasterDataDefinitionTest, EveryMemberHasItsTitlePathsAndRequiredName) {
    EXPECT_EQ(simple_master_data::namespaces().size(), 10);
    for (const SimpleDialogCase& c : simpleDialogCases) {
        SCOPED_TRACE(c.ns);
        const auto definition = simple_master_data::definition(QString::fromUtf8(c.ns));
        ASSERT_TRUE(definition);
        EXPECT_EQ(master_data_dialog::title(definition->kind.noun, false), QString::fromUtf8(c.addTitle));
        EXPECT_EQ(master_data_dialog::title(definition->kind.noun, true), QString::fromUtf8(c.editTitle));
        const QString type = QString::fromUtf8(c.typePath);
        EXPECT_EQ(master_data_dialog::savePath(definition->kind.typePath, false),
                  "basic/" + type + "/w/insert.do");
        EXPECT_EQ(master_data_dialog::savePath(definition->kind.typePath, true),
                  "basic/" + type + "/w/update.do");
        EXPECT_EQ(master_data_dialog::loadPath(definition->kind.typePath, QStringLiteral("a b")),
                  "basic/" + type + "/r/load.ajax?id=a%20b");
        EXPECT_EQ(definition->kind.maxWidth, 500);
        // Every text field of the simple members is the required name.
        int names = 0;
        for (const SimpleMasterDataField& f : definition->fields) {
            if (f.input != SimpleMasterDataInput::text)
                continue;
            ++names;
            EXPECT_EQ(f.key, QStringLiteral("name"));
            EXPECT_EQ(f.label, QString::fromUtf8(c.nameLabel));
            EXPECT_TRUE(simple_master_data::checked(f, false));
            EXPECT_TRUE(simple_master_data::checked(f, true));
        }
        EXPECT_EQ(names, 1);
    }
    EXPECT_FALSE(simple_master_data::definition(QStringLiteral("unit")));
}

TEST(SimpleMasterDataDefinitionTest, MarksAndChecksFollowTheMode) {
    struct Row {
        const char* ns;
        const char* key;
        bool editing;
        bool marked;
        bool checked;
        bool editable;
    };
    const Row rows[] = {
        // The area type is marked but the server judges it; once stored it is only shown.
        {"managedArea", "type", false, true, false, true},
        {"managedArea", "type", true, true, false, false},
        // A value's attribute is required when adding and fixed afterwards.
        {"attriVal", "attriId", false, true, true, true},
        {"attriVal", "attriId", true, true, false, false},
        {"employe", "teamId", false, false, false, true},
        {"factoryArea", "orderby", true, false, false, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.ns) + "." + r.key + (r.editing ? " edit" : " add"));
        const auto definition = simple_master_data::definition(QString::fromUtf8(r.ns));
        ASSERT_TRUE(definition);
        const auto field =
            std::find_if(definition->fields.begin(), definition->fields.end(),
                         [&](const SimpleMasterDataField& f) { return f.key == QLatin1String(r.key); });
        ASSERT_NE(field, definition->fields.end());
        EXPECT_EQ(field->required, r.marked);
        EXPECT_EQ(simple_master_data::checked(*field, r.editing), r.checked);
        EXPECT_EQ(simple_master_data::editable(*field, r.editing), r.editable);
    }
}

using SimpleMasterDataDialogTest = MasterDataDialogTest;

TEST_F(SimpleMasterDataDialogTest, AddingRefusesAnEmptyNameThenInsertsAndCompletesWithTheStoredRecord) {
    for (const SimpleDialogCase& c : simpleDialogCases) {
        SCOPED_TRACE(c.ns);
        widgets.clear();
        server.clearRequests();
        const QString type = QString::fromUtf8(c.typePath);
        routeStore(type);
        auto& dialog = open(std::unique_ptr<MasterDataDialog>(static_cast<MasterDataDialog*>(
            createMasterDataDialog(QString::fromUtf8(c.ns), nullptr, nullptr, nullptr))));
        EXPECT_FALSE(dialog.editing());
        EXPECT_TRUE(dialog.titleBar()->findChild<QLabel*>() != nullptr);
        EXPECT_TRUE(dialog.findChildren<QLabel*>().size() > 0);
        bool titled = false;
        for (QLabel* l : dialog.titleBar()->findChildren<QLabel*>())
            titled = titled || l->text() == QString::fromUtf8(c.addTitle);
        EXPECT_TRUE(titled);

        save(dialog);
        EXPECT_TRUE(errors(&dialog).contains(QStringLiteral("此字段为必填项")));
        EXPECT_EQ(server.requestCount("basic/" + type + "/w/insert.do"), 0);

        if (QString::fromUtf8(c.ns) == u"attriVal") {
            // The attribute is required as well.
            QLabel* attrError = dialog.findChild<QLabel*>(QStringLiteral("masterDataError-attriId"));
            ASSERT_NE(attrError, nullptr);
            EXPECT_EQ(attrError->text(), QStringLiteral("此字段为必填项"));
            typeInto(dialog, QStringLiteral("masterDataField-name"), QStringLiteral("红色"));
            save(dialog);
            EXPECT_EQ(server.requestCount("basic/" + type + "/w/insert.do"), 0);
            continue;
        }
        typeInto(dialog, QStringLiteral("masterDataField-name"), QStringLiteral("新名称"));
        save(dialog);
        ASSERT_EQ(server.requestCount("basic/" + type + "/w/insert.do"), 1);
        const JsonObject body = server.lastRequest("basic/" + type + "/w/insert.do")->json().toObject();
        EXPECT_EQ(body.value(u"name"), JsonValue("新名称"));
        // The whole record goes, its id empty.
        EXPECT_TRUE(body.contains(u"id"));
        EXPECT_TRUE(body.value(u"id").isNull());
        EXPECT_TRUE(body.contains(u"sts"));
        ASSERT_EQ(spy->size(), 1);
        ASSERT_TRUE(result());
        EXPECT_EQ(result()->id, QStringLiteral("new-1"));
        EXPECT_EQ(result()->tenantId, 101);
        EXPECT_EQ(result()->name, QStringLiteral("新名称"));
    }
}

TEST_F(SimpleMasterDataDialogTest, EditingReloadsReadOnlyThenSavesToTheUpdatePathEvenWhenTheReloadFails) {
    for (bool reloadFails : {false, true}) {
        SCOPED_TRACE(reloadFails);
        widgets.clear();
        server.clearRequests();
        routeStore(QStringLiteral("team"));
        auto gate = newGate();
        server.route(QStringLiteral("basic/team/r/load.ajax"), [gate,
                                                                reloadFails](const RecordedRequest& request) {
            gate->pass();
            if (reloadFails)
                return FakeReply::text(500, "down");
            EXPECT_EQ(request.queryValue(QStringLiteral("id")), QStringLiteral("t1"));
            return FakeReply::json(JsonValue(JsonObject{{"id", "t1"}, {"name", "服务器名"}, {"sts", "Y"}}));
        });
        const TeamVo given =
            TeamVo::fromJson(JsonValue(JsonObject{{"id", "t1"}, {"name", "列表名"}, {"sts", "Y"}}));
        auto& dialog = open(std::make_unique<AddTeamDialog>(&given));
        EXPECT_TRUE(dialog.editing());
        ASSERT_TRUE(waitUntil([&] { return gate->arrived() == 1; }));
        // Read-only and no save until the reload has answered.
        EXPECT_TRUE(dialog.loading());
        EXPECT_FALSE(dialog.form()->isEnabled());
        EXPECT_FALSE(dialog.saveButton()->isEnabled());
        EXPECT_EQ(shownText(&dialog, QStringLiteral("masterDataField-name")), QStringLiteral("列表名"));
        gate->release();
        ASSERT_TRUE(waitUntil([&] { return !dialog.loading(); }));
        EXPECT_TRUE(dialog.form()->isEnabled());
        EXPECT_EQ(shownText(&dialog, QStringLiteral("masterDataField-name")),
                  reloadFails ? QStringLiteral("列表名") : QStringLiteral("服务器名"));
        save(dialog);
        ASSERT_EQ(server.requestCount(QStringLiteral("basic/team/w/update.do")), 1);
        EXPECT_EQ(server.requestCount(QStringLiteral("basic/team/w/insert.do")), 0);
        EXPECT_EQ(server.lastRequest(QStringLiteral("basic/team/w/update.do"))->json()[u"id"],
                  JsonValue("t1"));
        ASSERT_TRUE(result());
        EXPECT_EQ(result()->id, QStringLiteral("t1"));
        // The opener's record never changed.
        EXPECT_EQ(given.name, QStringLiteral("列表名"));
    }
}

TEST_F(SimpleMasterDataDialogTest, ClosingWithoutSavingLeavesTheOpenersRecordAndYieldsNothing) {
    server.route(QStringLiteral("basic/team/r/load.ajax"), [](const RecordedRequest&) {
        return FakeReply::json(JsonValue(JsonObject{{"id", "t1"}, {"name", "组"}}));
    });
    for (bool byTitle : {false, true}) {
        SCOPED_TRACE(byTitle);
        widgets.clear();
        const TeamVo given = TeamVo::fromJson(JsonValue(JsonObject{{"id", "t1"}, {"name", "组"}}));
        auto& dialog = open(std::make_unique<AddTeamDialog>(&given));
        ASSERT_TRUE(waitUntil([&] { return !dialog.loading(); }));
        typeInto(dialog, QStringLiteral("masterDataField-name"), QStringLiteral("改过"));
        EXPECT_EQ(dialog.working().value(u"name"), JsonValue("改过"));
        if (byTitle)
            dialog.titleBar()->closeButton()->click();
        else
            dialog.cancelButton()->click();
        ASSERT_EQ(spy->size(), 1);
        EXPECT_FALSE(spy->last().at(0).isValid());
        EXPECT_EQ(given.name, QStringLiteral("组"));
    }
    EXPECT_EQ(server.requestCount(QStringLiteral("basic/team/w/update.do")), 0);
}

TEST_F(SimpleMasterDataDialogTest, ASaveInFlightTakesNoSecondPressAndALateReplyCompletesNothing) {
    auto gate = newGate();
    server.route(QStringLiteral("basic/team/w/insert.do"), [gate](const RecordedRequest&) {
        gate->pass();
        return FakeReply::success(JsonValue(JsonObject{{"id", "t9"}, {"name", "甲组"}}));
    });
    auto& dialog = open(std::make_unique<AddTeamDialog>());
    typeInto(dialog, QStringLiteral("masterDataField-name"), QStringLiteral("甲组"));
    dialog.saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return gate->arrived() == 1; }));
    EXPECT_TRUE(dialog.saving());
    EXPECT_FALSE(dialog.saveButton()->isEnabled());
    startDetached(dialog.save());
    EXPECT_TRUE(dialog.cancelButton()->isEnabled());
    dialog.cancelButton()->click();
    ASSERT_EQ(spy->size(), 1);
    // The dialog goes; its reply arrives afterwards and completes nothing.
    widgets.clear();
    gate->open();
    ASSERT_TRUE(
        waitUntil([&] { return server.requestCount(QStringLiteral("basic/team/w/insert.do")) == 1; }));
    processEventsFor(std::chrono::milliseconds(50));
    EXPECT_EQ(spy->size(), 1);
}

TEST_F(SimpleMasterDataDialogTest, RefusalsAndSuccessesWithoutARecordKeepTheDialogOpen) {
    struct Case {
        const char* label;
        FakeReply reply;
    };
    const Case cases[] = {
        {"refused", FakeReply::failure(QStringLiteral("名称重复"))},
        {"no record", FakeReply::success(JsonValue("ok"))},
        {"status 500", FakeReply::text(500, "down")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        widgets.clear();
        const FakeReply reply = c.reply;
        server.route(QStringLiteral("basic/series/w/insert.do"),
                     [reply](const RecordedRequest&) { return reply; });
        auto& dialog = open(std::make_unique<AddItemSeriesDialog>());
        typeInto(dialog, QStringLiteral("masterDataField-name"), QStringLiteral("系列A"));
        save(dialog);
        EXPECT_TRUE(spy->isEmpty());
        EXPECT_FALSE(dialog.saving());
        EXPECT_TRUE(dialog.saveButton()->isEnabled());
        EXPECT_EQ(shownText(&dialog, QStringLiteral("masterDataField-name")), QStringLiteral("系列A"));
    }
}

TEST_F(SimpleMasterDataDialogTest, StoredAttributeAndAreaTypeAreShownNotEditable) {
    provider->local(QStringLiteral("attribute"))
        ->add(std::make_shared<AttriVo>(
            AttriVo::fromJson(JsonValue(JsonObject{{"id", "a1"}, {"name", "颜色"}, {"sts", "Y"}}))));
    server.route(QStringLiteral("basic/attriVal/r/load.ajax"), [](const RecordedRequest&) {
        return FakeReply::json(JsonValue(JsonObject{{"id", "v1"}, {"name", "红色"}, {"attriId", "a1"}}));
    });
    const auto value = BasicLocalVo::fromJsonByNamespace(
        QStringLiteral("attriVal"), JsonValue(JsonObject{{"id", "v1"}, {"name", "红色"}, {"attriId", "a1"}}));
    auto& dialog = open(std::make_unique<AddAttrivalDialog>(value.get()));
    ASSERT_TRUE(waitUntil([&] { return !dialog.loading(); }));
    auto* shown = dialog.findChild<ShowAttri*>(QStringLiteral("masterDataShown-attriId"));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->shownText(), QStringLiteral("颜色"));
    EXPECT_EQ(dialog.findChild<QWidget*>(QStringLiteral("masterDataField-attriId")), nullptr);
    shoot(&dialog, QStringLiteral("master_data_attrival_edit"));
}

TEST_F(SimpleMasterDataDialogTest, ANewManagedAreaWithoutTypeIsSentAsTheServerShallJudge) {
    routeStore(QStringLiteral("managed_area"));
    auto& dialog = open(std::make_unique<AddManagedAreaDialog>(), QSize(520, 420));
    typeInto(dialog, QStringLiteral("masterDataField-name"), QStringLiteral("一车间"));
    shoot(&dialog, QStringLiteral("master_data_managed_area_add"));
    save(dialog);
    ASSERT_EQ(server.requestCount(QStringLiteral("basic/managed_area/w/insert.do")), 1);
    const JsonObject body =
        server.lastRequest(QStringLiteral("basic/managed_area/w/insert.do"))->json().toObject();
    EXPECT_TRUE(body.contains(u"type"));
    EXPECT_EQ(body.value(u"name"), JsonValue("一车间"));
}

}  // namespace
