#include "app/pages/desktop/config/config_test_fixture.h"

#include "components/common/search_data/search_data_holder.h"
#include "components/desktop/data_table/table_row_button.h"
#include "components/desktop/data_table/table_search_area.h"
#include "model/basic/local/factory_area_vo.h"
#include "model/basic/local/machine_type_vo.h"
#include "model/sys/user_node_vo.h"
#include "pages/desktop/basic_local/basic_local_page.h"
#include "pages/desktop/basic_local/master_data_list_page.h"

#include "components/desktop/basic/local/simple_master_data_dialogs.h"
#include "components/desktop/common/simple_inputs.h"
#include "demo_data_path.h"
#include "demo_master_data_routes.h"

#include <QLineEdit>

namespace {

QStringList masterDataListLabels(const QList<MasterDataListColumn>& columns) {
    QStringList labels;
    for (const MasterDataListColumn& c : columns)
        labels << c.label;
    return labels;
}

QStringList masterDataConditionNames(const QList<ConditionPropPtr>& conditions) {
    QStringList names;
    for (const ConditionPropPtr& c : conditions)
        names << c->name();
    return names;
}

TEST(MasterDataListDefinitionTest, EachPageHasItsRightColumnsAndConditions) {
    struct Page {
        const char* screen;
        const char* right;
        QStringList columns;  // without "操作"
        int conditions;
    };
    const QStringList common{"创建者", "创建日期", "状态"};
    const Page pages[] = {
        {"AttriListPage", "basic_attri_r", QStringList{"属性名称", "属性值"} + common, 4},
        {"EmployeListPage",
         "basic_employe_r",
         {"员工名称", "员工类型", "所属工作组", "关联用户", "创建信息", "状态"},
         4},
        {"EmployeTypeListPage", "basic_employe_type", QStringList{"员工类型名称"} + common, 4},
        {"FactoryAreaListPage", "basic_factory_area_r", QStringList{"厂区名称", "排序"} + common, 4},
        {"MachineListPage",
         "basic_machine_r",
         {"设备编码", "所在厂区", "所在辖区", "设备类型", "设备型号", "位置", "关联用户", "备注", "创建信息",
          "状态"},
         9},
        {"ManagedAreaListPage",
         "basic_manager_area_r",
         {"辖区名称", "辖区类型", "负责人", "协同管理人", "创建信息", "状态"},
         4},
        {"ProcessTemplateListPage",
         "basic_process_temp_r",
         {"模板名称", "版本号", "创建者", "修改日期", "状态"},
         4},
        {"ShelfListPage", "basic_shelf_r", QStringList{"所属厂区地段", "库位名称", "辖区"} + common, 4},
        {"ToolingListPage",
         "basic_tooling_r",
         {"工装名称", "兼容设备类型", "释放方式", "创建信息", "状态"},
         3},
        {"UnitListPage", "basic_unit_r",
         QStringList{"单位类型", "单位名称", "换算数量", "基准单位", "允许小数"} + common, 4},
        {"PartnerListPage", "basic_partner_r", QStringList{"加工商名称", "内部对接用户", "关联用户"} + common,
         4},
        {"CustomerListPage", "basic_customer_r", QStringList{"客户名称", "内部对接用户"} + common, 4},
    };
    EXPECT_EQ(master_data_list::screens().size(), 19);
    for (const QString& screen : master_data_list::screens())
        EXPECT_TRUE(master_data_list::definition(screen)) << screen.toStdString();
    for (const Page& p : pages) {
        SCOPED_TRACE(p.screen);
        const auto definition = master_data_list::definition(QString::fromUtf8(p.screen));
        ASSERT_TRUE(definition);
        EXPECT_EQ(definition->readRight, QString::fromUtf8(p.right));
        EXPECT_EQ(masterDataListLabels(definition->columns), p.columns);
        EXPECT_EQ(definition->conditions().size(), p.conditions);
        // "状态" is fixed wide (80 on the unit page, 100 elsewhere).
        EXPECT_EQ(definition->columns.last().fixedWidth,
                  QString::fromUtf8(p.screen) == u"UnitListPage" ? 80 : 100);
    }
    const auto unit = master_data_list::definition(QStringLiteral("UnitListPage"));
    EXPECT_EQ(unit->columns[6].fixedWidth, 120);
    EXPECT_EQ(unit->columns[0].fixedWidth, 0);
    const auto attri = master_data_list::definition(QStringLiteral("AttriListPage"));
    EXPECT_TRUE(attri->columns[1].large);
    EXPECT_FALSE(attri->columns[0].large);

    EXPECT_EQ(masterDataConditionNames(master_data_list::machineConditions()),
              (QStringList{"AI 创建", "所在厂区", "设备类型", "设备型号", "位置", "关联用户", "创建者",
                           "创建日期", "状态"}));
    EXPECT_EQ(masterDataConditionNames(
                  master_data_list::definition(QStringLiteral("ToolingListPage"))->conditions()),
              (QStringList{"创建者", "创建日期", "状态"}));
    // "设备型号" and "位置" start as "包含".
    const QList<ConditionPropPtr> machine = master_data_list::machineConditions();
    EXPECT_EQ(machine[3]->currentBuilder()->label(), QStringLiteral("包含"));
    EXPECT_EQ(machine[4]->currentBuilder()->label(), QStringLiteral("包含"));
}

TEST(MasterDataListDefinitionTest, RowActionsFollowStatusRightAndKind) {
    struct Case {
        const char* screen;
        std::optional<QString> sts;
        bool canWrite;
        QStringList enabled;
        QStringList all;
    };
    const QStringList three{"编辑", "禁用", "启用"};
    const Case cases[] = {
        {"TeamListPage", QStringLiteral("Y"), true, {"编辑", "禁用"}, three},
        {"TeamListPage", QStringLiteral("N"), true, {"编辑", "启用"}, three},
        {"TeamListPage", QStringLiteral("X"), true, {"编辑"}, three},
        {"TeamListPage", std::nullopt, true, {"编辑"}, three},
        {"ProcessTemplateListPage", QStringLiteral("N"), true, {"启用"}, three},
        {"ToolingListPage", QStringLiteral("Y"), false, {}, three},
        {"CustomerListPage",
         QStringLiteral("Y"),
         true,
         {"编辑", "变更记录", "禁用"},
         {"编辑", "变更记录", "禁用", "启用"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.screen) + " " + c.sts.value_or("none").toStdString());
        const auto definition = master_data_list::definition(QString::fromUtf8(c.screen));
        QStringList all;
        QStringList enabled;
        for (const auto& a : master_data_list::rowActions(*definition, c.sts, c.canWrite)) {
            all << a.label;
            if (a.enabled)
                enabled << a.label;
            EXPECT_EQ(a.inMore, a.label == u"变更记录");
        }
        EXPECT_EQ(all, c.all);
        EXPECT_EQ(enabled, c.enabled);
    }

    struct Right {
        const char* read;
        const char* write;
    };
    for (const Right& r :
         {Right{"basic_team_r", "basic_team_w"}, Right{"basic_manager_area_r", "basic_manager_area_w"},
          Right{"basic_employe_type", ""}}) {
        EXPECT_EQ(master_data_list::writeRight(QString::fromUtf8(r.read)), QString::fromUtf8(r.write));
    }
    EXPECT_EQ(master_data_list::disablePath(QStringLiteral("basic/team/r/list.ajax")),
              QStringLiteral("basic/team/w/disabled_list.do"));
    EXPECT_EQ(master_data_list::enablePath(QStringLiteral("basic/team/r/list.ajax")),
              QStringLiteral("basic/team/w/enabled_list.do"));
}

TEST(MasterDataListDefinitionTest, InternalContactAndChipsReadTheRawRow) {
    struct Case {
        JsonObject row;
        QString shown;
    };
    const Case cases[] = {
        {JsonObject{{"internalContactName", "李四"}, {"hasInternalAssignment", true}},
         QStringLiteral("李四")},
        {JsonObject{{"hasInternalAssignment", true}}, QStringLiteral("已指定用户暂不可用")},
        {JsonObject{{"hasInternalAssignment", false}}, QString()},
        {JsonObject{}, QStringLiteral("—")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(master_data_list::internalContactText(c.row), c.shown);
    const auto names = master_data_list::chipNames(
        JsonValue(JsonArray{JsonValue("u1"), JsonValue("gone")}),
        [](const QString& id) { return id == u"u1" ? QStringLiteral("张三") : QString(); });
    EXPECT_EQ(names, (QStringList{"张三", "未知"}));
    EXPECT_TRUE(master_data_list::chipNames(JsonValue(), [](const QString&) { return QString(); }).isEmpty());
}

TEST(BasicLocalPageTest, TheSelectionFollowsTheWholeLocation) {
    const QList<BasicLocalNavItem> items = BasicLocalPage::buildItems();
    EXPECT_EQ(
        std::count_if(items.begin(), items.end(), [](const BasicLocalNavItem& i) { return i.separator(); }),
        6);
    struct Case {
        const char* location;
        std::optional<int> selected;
    };
    for (const Case& c :
         {Case{"/basic_local", 0}, Case{"/basic_local/tooling", 20}, Case{"/basic_local/calendar", 10},
          Case{"/basic_local/tooling?x=1", std::nullopt}, Case{"/home", std::nullopt}}) {
        EXPECT_EQ(BasicLocalPage::calculateSelectedIndex(items, QString::fromUtf8(c.location)), c.selected)
            << c.location;
    }
    QString location = QStringLiteral("/basic_local");
    QStringList went;
    BasicLocalPage page(nullptr, {[&] { return location; },
                                  [&](const QString& r) {
                                      went << r;
                                      location = r;
                                  }});
    EXPECT_EQ(page.entryButtons().size(), 21);
    page.entryButtons()[20]->click();
    EXPECT_EQ(went, QStringList{"/basic_local/tooling"});
    EXPECT_TRUE(page.entryButtons()[20]->isChecked());
    page.entryButtons()[20]->click();
    EXPECT_EQ(went.size(), 1);
}

class MasterDataListPageTest : public ConfigPagesTest {
protected:
    void routeMachines() {
        server.route(QStringLiteral("basic/machine/r/list.ajax"), [](const RecordedRequest&) {
            JsonArray rows{
                JsonValue(
                    JsonObject{{"id", "m1"},
                               {"name", "CNC-01"},
                               {"factoryAreaId", "fa1"},
                               {"machineTypeId", "mt1"},
                               {"relationUsers", JsonValue(JsonArray{JsonValue("u-1"), JsonValue("gone")})},
                               {"sts", "Y"},
                               {"createUserId", "u-1"},
                               {"createByAi", true},
                               {"createDate", "2026-12-01 08:00:00"}}),
                JsonValue(JsonObject{{"id", "m2"}, {"name", "CNC-02"}, {"modelNumber", "X5"}, {"sts", "N"}})};
            return FakeReply::json(JsonValue(JsonObject{{"dataList", JsonValue(rows)}, {"total", 2}}));
        });
    }
    void seedDictionaries() {
        provider->local(QStringLiteral("factoryArea"))
            ->add(std::make_shared<FactoryAreaVo>(FactoryAreaVo::fromJson(
                JsonValue(JsonObject{{"id", "fa1"}, {"name", "一厂"}, {"sts", "Y"}}))));
        provider->local(QStringLiteral("machineType"))
            ->add(std::make_shared<MachineTypeVo>(MachineTypeVo::fromJson(
                JsonValue(JsonObject{{"id", "mt1"}, {"name", "铣床"}, {"sts", "Y"}}))));
        provider->local(QStringLiteral("user"))
            ->add(std::make_shared<UserNodeVo>(
                UserNodeVo::fromJson(JsonValue(JsonObject{{"id", "u-1"}, {"name", "张三"}, {"sts", "Y"}}))));
    }
    MasterDataListPage& openMachines() {
        return show(std::make_unique<MasterDataListPage>(
                        *master_data_list::definition(QStringLiteral("MachineListPage")), *provider, clock),
                    QSize(1400, 640));
    }
};

TEST_F(MasterDataListPageTest, TheMachineListShowsItsRowsSearchesAndDisablesAfterConfirmation) {
    startWith({QStringLiteral("basic_machine_r"), QStringLiteral("basic_machine_w")});
    seedDictionaries();
    routeMachines();
    server.routeSuccess(QStringLiteral("basic/machine/w/disabled_list.do"));
    auto& page = openMachines();
    ASSERT_TRUE(waitUntil([&] { return page.dataSource()->rows().size() == 2; }));
    processEventsFor(std::chrono::milliseconds(50));
    BasicDataTable* table = page.table();
    EXPECT_EQ(cellText(table, 0, 0), QStringLiteral("CNC-01"));
    EXPECT_EQ(cellText(table, 0, 1), QStringLiteral("一厂"));
    EXPECT_EQ(cellText(table, 0, 3), QStringLiteral("铣床"));
    EXPECT_EQ(cellText(table, 0, 4), QStringLiteral("-"));
    EXPECT_EQ(cellText(table, 1, 4), QStringLiteral("X5"));
    EXPECT_EQ(cellWidget(table, 0, 6)->toolTip(), QStringLiteral("张三 | 未知"));
    EXPECT_NE(page.createButton(), nullptr);
    EXPECT_EQ(page.createButton()->text(), QStringLiteral("创建设备"));
    shoot(&page, QStringLiteral("master_data_machine_list"));

    auto* actions = qobject_cast<TableRowButton*>(cellWidget(table, 0, 10));
    ASSERT_NE(actions, nullptr);
    ASSERT_EQ(actions->buttons().size(), 2);
    EXPECT_EQ(actions->buttons()[0]->text(), QStringLiteral("编辑"));
    EXPECT_EQ(actions->buttons()[1]->text(), QStringLiteral("禁用"));

    // A cancelled confirmation sends nothing; a confirmed one posts the id and reloads.
    confirmAnswer = false;
    awaitTask(page.setEnabledState(page.dataSource()->rows()[0].record, false));
    EXPECT_EQ(server.requestCount(QStringLiteral("basic/machine/w/disabled_list.do")), 0);
    confirmAnswer = true;
    const int lists = server.requestCount(QStringLiteral("basic/machine/r/list.ajax"));
    awaitTask(page.setEnabledState(page.dataSource()->rows()[0].record, false));
    EXPECT_EQ(confirmations.last(), QStringLiteral("是否禁用该设备？"));
    ASSERT_EQ(server.requestCount(QStringLiteral("basic/machine/w/disabled_list.do")), 1);
    EXPECT_EQ(server.lastRequest(QStringLiteral("basic/machine/w/disabled_list.do"))
                  ->queryValue(QStringLiteral("listid")),
              QStringLiteral("m1"));
    ASSERT_TRUE(
        waitUntil([&] { return server.requestCount(QStringLiteral("basic/machine/r/list.ajax")) > lists; }));

    // The name search stores "like#name#3" and reloads.
    auto* search = page.findChild<SearchText*>(QStringLiteral("masterDataQuick-like#name#3"));
    ASSERT_NE(search, nullptr);
    search->lineEdit()->setText(QStringLiteral("CNC"));
    search->search();
    ASSERT_TRUE(waitUntil([&] {
        const auto last = server.lastRequest(QStringLiteral("basic/machine/r/list.ajax"));
        return last && last->json()[u"like#name#3"] == JsonValue("CNC");
    }));
}

TEST_F(MasterDataListPageTest, WithoutTheReadRightNothingIsAskedAndWritesFollowTheWriteRight) {
    startWith({QStringLiteral("basic_tooling_r")});
    routeMachines();
    auto& machines = openMachines();
    processEventsFor(std::chrono::milliseconds(100));
    EXPECT_FALSE(machines.hasResource());
    EXPECT_EQ(server.requestCount(QStringLiteral("basic/machine/r/list.ajax")), 0);
    // The create button stays but needs the write right.
    ASSERT_NE(machines.createButton(), nullptr);
    EXPECT_FALSE(machines.createButton()->isEnabled());

    server.route(QStringLiteral("basic/tooling/r/list.ajax"), [](const RecordedRequest&) {
        JsonArray rows{JsonValue(JsonObject{{"id", "t1"}, {"name", "夹具"}, {"sts", "Y"}})};
        return FakeReply::json(JsonValue(JsonObject{{"dataList", JsonValue(rows)}, {"total", 1}}));
    });
    auto& tooling =
        show(std::make_unique<MasterDataListPage>(
                 *master_data_list::definition(QStringLiteral("ToolingListPage")), *provider, clock),
             QSize(1300, 500));
    ASSERT_TRUE(waitUntil([&] { return tooling.dataSource()->rows().size() == 1; }));
    processEventsFor(std::chrono::milliseconds(30));
    EXPECT_EQ(tooling.createButton(), nullptr);
    EXPECT_EQ(cellText(tooling.table(), 0, 1), QStringLiteral("无额外限制"));
    EXPECT_EQ(cellText(tooling.table(), 0, 2), QStringLiteral("完成释放（默认）"));
    auto* actions = qobject_cast<TableRowButton*>(cellWidget(tooling.table(), 0, 5));
    ASSERT_NE(actions, nullptr);
    EXPECT_TRUE(actions->buttons().isEmpty());
}

TEST_F(MasterDataListPageTest, TheDemoTeamsListAddDisableAndEnable) {
    startWith({QStringLiteral("basic_team_r"), QStringLiteral("basic_team_w")});
    installDemoMasterDataRoutes(server,
                                demoDataPath(QStringLiteral(TARNO_DEMO_DATA_DIR "/local_cache.json")));
    auto& page = show(std::make_unique<MasterDataListPage>(
                          *master_data_list::definition(QStringLiteral("TeamListPage")), *provider, clock),
                      QSize(1200, 500));
    ASSERT_TRUE(waitUntil([&] { return page.dataSource()->rows().size() == 2; }));

    // A team saved by its dialog is listed after the reload.
    auto dialog = std::make_unique<AddTeamDialog>();
    dialog->show();
    auto* name = dialog->findChild<TextInput*>(QStringLiteral("masterDataField-name"));
    ASSERT_NE(name, nullptr);
    name->lineEdit()->insert(QStringLiteral("夜班组"));
    awaitTask(dialog->save());
    page.dataSource()->refreshDatasource();
    ASSERT_TRUE(waitUntil([&] { return page.dataSource()->rows().size() == 3; }));
    const JsonObject added = page.dataSource()->rows().last().record;
    EXPECT_EQ(added.value(u"name"), JsonValue("夜班组"));
    EXPECT_EQ(added.value(u"sts"), JsonValue("Y"));

    awaitTask(page.setEnabledState(added, false));
    ASSERT_TRUE(
        waitUntil([&] { return page.dataSource()->rows().last().record.value(u"sts") == JsonValue("N"); }));
    awaitTask(page.setEnabledState(page.dataSource()->rows().last().record, true));
    ASSERT_TRUE(
        waitUntil([&] { return page.dataSource()->rows().last().record.value(u"sts") == JsonValue("Y"); }));
}

}  // namespace
