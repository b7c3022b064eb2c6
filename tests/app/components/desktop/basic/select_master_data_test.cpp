#include "components/desktop/basic/select_master_data.h"

#include "app/components/desktop/basic/picker_test_support.h"
#include "components/desktop/basic/master_data_dialogs.h"
#include "demo_routes.h"
#include "model/basic/local/machine_vo.h"
#include "model/basic/local/managed_area_vo.h"
#include "model/basic/local/process_template_vo.h"
#include "model/basic/local/shelf_vo.h"

#include <QLabel>

namespace {

// Dialogs that record what they were opened with and answer with a saved copy.
class SelectMasterDataTestDialogs final : public MasterDataDialogs {
public:
    QCoro::Task<BasicLocalVoPtr> openEditor(QWidget*, QString ns, BasicLocalVoPtr record) override {
        opened.append(ns + QLatin1Char(':') + JsonWriter::write(record->toJson()));
        if (!save)
            co_return BasicLocalVoPtr();
        JsonValue json = record->toJson();
        if (!record->id)
            json.mutableObject().insert(QStringLiteral("id"), QStringLiteral("saved-1"));
        co_return BasicLocalVo::fromJsonByNamespace(ns, json);
    }
    void openList(QWidget*, QString ns, double factor) override {
        lists.append(ns + QString::number(factor));
    }

    bool save = true;
    QStringList opened;
    QStringList lists;
};

}  // namespace

class SelectMasterDataTest : public PickerWindowTest {
protected:
    SelectMasterDataTest() {
        rights = {QStringLiteral("basic_team_w"),         QStringLiteral("basic_team_r"),
                  QStringLiteral("basic_manager_area_w"), QStringLiteral("basic_machine_w"),
                  QStringLiteral("basic_machine_r"),      QStringLiteral("basic_process_temp_w"),
                  QStringLiteral("basic_attri_val_w"),    QStringLiteral("basic_shelf_r")};
    }
    void SetUp() override {
        PickerWindowTest::SetUp();
        installDemoRoutes(server, QStringLiteral(TARNO_DEMO_DATA_DIR));
    }
    SelectMasterDataConfig config() {
        SelectMasterDataConfig c;
        c.dialogs = &dialogs;
        c.clock = &clock;
        c.onChanged = [this](const BasicLocalVoPtr& r) {
            reports.append(r ? *r->id : QStringLiteral("<none>"));
        };
        return c;
    }
    template <class Picker>
    Picker* make(SelectMasterDataConfig c) {
        auto* picker = new Picker(std::move(c), window.get());
        place(picker);
        return picker;
    }
    QStringList openAndType(SelectMasterData* picker, const QString& text) {
        SelectBox* box = picker->picker()->selectBox();
        open(box);
        typeText(box->lineEdit(), text);
        return shownLabels(box);
    }
    void chooseLast(SelectMasterData* picker) {
        SelectBox* box = picker->picker()->selectBox();
        box->clickRow(int(box->localItems().size()) - 1);
    }
    static std::shared_ptr<ManagedAreaVo> area(const QString& id, const QString& name, const QString& type) {
        auto a = std::make_shared<ManagedAreaVo>();
        a->id = id;
        a->name = name;
        a->type = type;
        a->sts = QStringLiteral("Y");
        return a;
    }

    SelectMasterDataTestDialogs dialogs;
    QStringList reports;
};

TEST_F(SelectMasterDataTest, QuickAddSavesTheTypedNameStoresItAndSelectsIt) {
    auto* picker = make<SelectTeam>(config());
    const QStringList rows = openAndType(picker, QStringLiteral("三班"));
    ASSERT_EQ(rows, (QStringList{"创建", "查看更多"}));
    picker->picker()->selectBox()->clickRow(0);
    ASSERT_TRUE(waitUntil([&] { return !reports.isEmpty(); }));
    EXPECT_TRUE(reports.first().startsWith(QStringLiteral("demo-new-")));
    const BasicLocalVoPtr stored = provider->local(QStringLiteral("team"))->get(reports.first());
    ASSERT_NE(stored, nullptr) << "every team picker offers it at once";
    EXPECT_EQ(stored->name, QStringLiteral("三班"));
    const auto posts = server.requests(QStringLiteral("basic/team/w/insert.do"));
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(posts[0].json()[u"name"].toString(), QStringLiteral("三班"));
}

TEST_F(SelectMasterDataTest, WritingRowsAndTheListShowOnlyWithTheKindsRights) {
    // The user holds no customer rights: no create, edit or "查看更多".
    auto* customer = make<SelectCustomer>(config());
    EXPECT_EQ(openAndType(customer, QStringLiteral("新客户")), QStringList{});
    // The team rights give the create row and the list.
    auto* team = make<SelectTeam>(config());
    const QStringList rows = openAndType(team, QStringLiteral("新班组"));
    EXPECT_EQ(rows, (QStringList{"创建", "查看更多"}));
    chooseLast(team);
    processEventsFor(std::chrono::milliseconds(0));
    EXPECT_EQ(dialogs.lists, QStringList{"team0.7"});
}

TEST_F(SelectMasterDataTest, ManagedAreaCreateNeedsCanCreateAndDefaultsToWarehouse) {
    SelectMasterDataConfig c = config();
    auto* closed = make<SelectManagedArea>(c);
    EXPECT_FALSE(openAndType(closed, QStringLiteral("新库")).contains(QStringLiteral("创建")));
    c.canCreate = true;
    auto* open = make<SelectManagedArea>(c);
    ASSERT_EQ(openAndType(open, QStringLiteral("新库")).last(), QStringLiteral("创建"));
    chooseLast(open);
    ASSERT_TRUE(waitUntil([&] { return !reports.isEmpty(); }));
    const auto posts = server.requests(QStringLiteral("basic/managed_area/w/insert.do"));
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(posts[0].json()[u"type"].toString(), QStringLiteral("H"));
}

TEST_F(SelectMasterDataTest, ManagedAreaFiltersByTypeAndAllowedIds) {
    LocalBLoC* areas = provider->local(QStringLiteral("managedArea"));
    areas->add(area("w1", "一车间", "W"));
    areas->add(area("h1", "成品库", "H"));
    processEventsFor(std::chrono::milliseconds(0));
    SelectMasterDataConfig c = config();
    c.areaType = QStringLiteral("W");
    EXPECT_EQ(openAndType(make<SelectManagedArea>(c), QString()), QStringList{"一车间"});
    SelectMasterDataConfig none = config();
    none.allowedIds = QStringList{};
    EXPECT_EQ(openAndType(make<SelectManagedArea>(none), QString()), QStringList{})
        << "an empty list offers none";
}

TEST_F(SelectMasterDataTest, AttributeValuesNeedAnAttributeToListOrCreate) {
    SelectMasterDataConfig c = config();
    c.attriIdGetter = [] { return std::optional<QString>(); };
    auto* picker = make<SelectAttrVal>(c);
    const QStringList rows = openAndType(picker, QStringLiteral("红"));
    ASSERT_EQ(rows, QStringList{"创建"});
    chooseLast(picker);
    processEventsFor(std::chrono::milliseconds(50));
    EXPECT_EQ(server.requestCount(QStringLiteral("basic/attriVal/w/insert.do")), 0);
    EXPECT_TRUE(reports.isEmpty());
}

TEST_F(SelectMasterDataTest, MachineCreateOpensTheDialogWithTypeAndAreaAndTheBadgeHighlightsTheArea) {
    LocalBLoC* machines = provider->local(QStringLiteral("machine"));
    auto machine = [](const QString& id, const QString& type, std::optional<QString> area) {
        auto m = std::make_shared<MachineVo>();
        m->id = id;
        m->name = QStringLiteral("机床") + id;
        m->machineTypeId = type;
        m->managedAreaId = area;
        m->sts = QStringLiteral("Y");
        return m;
    };
    machines->add(machine("1", "t1", QStringLiteral("w1")));
    machines->add(machine("2", "t2", std::nullopt));
    provider->local(QStringLiteral("managedArea"))->add(area("w1", "一车间", "W"));
    processEventsFor(std::chrono::milliseconds(0));
    SelectMasterDataConfig c = config();
    c.machineTypeGetter = [] { return std::optional<QString>(QStringLiteral("t1")); };
    c.managedAreaGetter = [] { return std::optional<QString>(QStringLiteral("w1")); };
    auto* picker = make<SelectMachine>(c);
    const QStringList rows = openAndType(picker, QStringLiteral("新机"));
    EXPECT_EQ(rows, (QStringList{"创建", "查看更多"})) << "only type t1 machines, none named so";
    picker->picker()->selectBox()->lineEdit()->clear();
    processEventsFor(std::chrono::milliseconds(0));
    auto* badge =
        picker->picker()->selectBox()->listPanel()->findChild<QLabel*>(QStringLiteral("machineAreaBadge"));
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->text(), QStringLiteral("一车间"));
    EXPECT_TRUE(badge->property("highlighted").toBool());
    typeText(picker->picker()->selectBox()->lineEdit(), QStringLiteral("新机"));
    shownLabels(picker->picker()->selectBox());
    picker->picker()->selectBox()->clickRow(0);
    ASSERT_TRUE(waitUntil([&] { return !reports.isEmpty(); }));
    ASSERT_EQ(dialogs.opened.size(), 1);
    EXPECT_TRUE(dialogs.opened[0].contains(QStringLiteral("\"machineTypeId\":\"t1\"")))
        << dialogs.opened[0].toStdString();
    EXPECT_TRUE(dialogs.opened[0].contains(QStringLiteral("\"managedAreaId\":\"w1\"")));
    EXPECT_EQ(reports, QStringList{"saved-1"});
    EXPECT_NE(machines->get(QStringLiteral("saved-1")), nullptr);
}

TEST_F(SelectMasterDataTest, SystemTemplatesOfferNoEditAndNoClearButton) {
    auto tmpl = std::make_shared<ProcessTemplateVo>();
    tmpl->id = QStringLiteral("p1");
    tmpl->name = QStringLiteral("系统工艺");
    tmpl->systemTmp = true;
    tmpl->sts = QStringLiteral("Y");
    provider->local(QStringLiteral("processTemplate"))->add(tmpl);
    processEventsFor(std::chrono::milliseconds(0));
    SelectMasterDataConfig c = config();
    c.value = QStringLiteral("p1");
    auto* picker = make<SelectProcessTemplate>(c);
    SelectBox* box = picker->picker()->selectBox();
    open(box);
    EXPECT_FALSE(shownLabels(box).contains(QStringLiteral("修改")));
    EXPECT_EQ(picker->findChild<QWidget*>(QStringLiteral("selectLocalClear")), nullptr);
}

TEST_F(SelectMasterDataTest, ShelvesOfAnotherWarehouseAreNeverListed) {
    auto shelf = [](const QString& id, std::optional<QString> warehs) {
        auto s = std::make_shared<ShelfVo>();
        s->id = id;
        s->name = QStringLiteral("库位") + id;
        s->warehsId = warehs;
        s->sts = QStringLiteral("Y");
        return s;
    };
    LocalBLoC* shelves = provider->local(QStringLiteral("shelf"));
    shelves->add(shelf("1", QStringLiteral("h1")));
    shelves->add(shelf("2", std::nullopt));
    shelves->add(shelf("3", QStringLiteral("h2")));
    processEventsFor(std::chrono::milliseconds(0));
    SelectMasterDataConfig c = config();
    EXPECT_EQ(openAndType(make<SelectShelf>(c), QString()), (QStringList{"库位2", "查看更多"}));
    c.warehsId = QStringLiteral("h1");
    EXPECT_EQ(openAndType(make<SelectShelf>(c), QString()), (QStringList{"库位1", "库位2", "查看更多"}));
}
