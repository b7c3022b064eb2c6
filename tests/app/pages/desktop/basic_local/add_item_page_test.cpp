#include "app/pages/desktop/config/config_test_fixture.h"

#include "components/desktop/common/form_label.h"
#include "components/desktop/common/simple_inputs.h"
#include "pages/desktop/basic_local/add_item_page.h"

#include <QLineEdit>
#include <QTableView>
#include <QTableWidget>

namespace {

QString addItemPageValueName(const QString& id) {
    static const QHash<QString, QString> names{
        {"red", "红"}, {"blue", "蓝"}, {"L", "大"}, {"M", "中"}, {"S", "小"}};
    return names.value(id);
}

// The ids of every variant the save would send, each joined by "+".
QStringList addItemPageSentIds(const JsonObject& body) {
    QStringList out;
    for (const JsonValue& v : body.value(u"itemList").toArray()) {
        QStringList ids;
        for (const JsonValue& id : v[u"attriValIds"].toArray())
            ids << id.toString();
        out << ids.join(u'+') + QLatin1Char('/') + v[u"sts"].toString();
    }
    return out;
}

ItemEditor addItemPageTwoAttributes() {
    ItemEditor e(&addItemPageValueName);
    e.setVariantsOn(true);
    e.setName(QStringLiteral("衬衫"));
    e.setRowAttribute(0, QStringLiteral("colour"));
    e.setRowValues(0, QStringList{"red", "blue"});
    e.insertRowBelow(0);
    e.setRowAttribute(1, QStringLiteral("size"));
    e.setRowValues(1, QStringList{"L", "M", "S"});
    return e;
}

TEST(ItemEditorTest, EveryEditKeepsTheSentVariantsInStepWithTheAttributeRows) {
    // Each case edits the two-attribute product, then reads what a save would send.
    struct Case {
        const char* label;
        std::function<void(ItemEditor&)> edit;
        QStringList attributes;  // the "attriList" ids sent
        QStringList variants;    // the "itemList" ids and states sent
        std::optional<QString> refused;
    };
    std::optional<QString> refused;
    const Case cases[] = {
        {"as chosen",
         [](ItemEditor&) {},
         {"colour", "size"},
         {"red+L/Y", "red+M/Y", "red+S/Y", "blue+L/Y", "blue+M/Y", "blue+S/Y"},
         std::nullopt},
        {"removing the size row drops its values from the variants",
         [&](ItemEditor& e) { refused = e.removeRow(1); },
         {"colour"},
         {"red/Y", "blue/Y"},
         std::nullopt},
        {"removing the colour row",
         [&](ItemEditor& e) { refused = e.removeRow(0); },
         {"size"},
         {"L/Y", "M/Y", "S/Y"},
         std::nullopt},
        {"the last row is refused",
         [&](ItemEditor& e) {
             e.removeRow(1);
             refused = e.removeRow(0);
         },
         {"colour"},
         {"red/Y", "blue/Y"},
         QStringLiteral("请勿删除最后一行")},
        {"a row without attribute is not sent",
         [&](ItemEditor& e) { e.insertRowBelow(1); },
         {"colour", "size"},
         {"red+L/Y", "red+M/Y", "red+S/Y", "blue+L/Y", "blue+M/Y", "blue+S/Y"},
         std::nullopt},
        {"an empty name leaves the variants as they were",
         [&](ItemEditor& e) {
             e.setName(QString());
             e.setRowValues(1, QStringList{"L"});
         },
         {"colour", "size"},
         {"red+L/Y", "red+M/Y", "red+S/Y", "blue+L/Y", "blue+M/Y", "blue+S/Y"},
         std::nullopt},
    };
    for (const Case& c : cases) {
        refused.reset();
        ItemEditor e = addItemPageTwoAttributes();
        c.edit(e);
        const JsonObject body = e.saveBody();
        QStringList attributes;
        for (const JsonValue& row : body.value(u"attriList").toArray())
            attributes << row[u"id"].toString();
        EXPECT_EQ(attributes, c.attributes) << c.label;
        EXPECT_EQ(addItemPageSentIds(body), c.variants) << c.label;
        EXPECT_EQ(refused, c.refused) << c.label;
    }
    ItemEditor e = addItemPageTwoAttributes();
    ASSERT_EQ(e.variants.size(), 6);
    EXPECT_EQ(e.variants[1].name, QStringLiteral("衬衫[红,中]"));
    EXPECT_EQ(item_variants::stateText(e.variants[1]), QStringLiteral("启用(新增)"));
    EXPECT_TRUE(e.showsVariantTable());
}

TEST(ItemEditorTest, LoadedVariantsKeepTheirIdsAndSwitchingOffDisablesAllButTheProduct) {
    ItemEditor e(&addItemPageValueName);
    const JsonObject body{
        {"itemVo", JsonValue(JsonObject{{"id", "p1"}, {"name", "衬衫"}, {"typeId", "s1"}})},
        {"attriList", JsonValue(JsonArray{JsonValue(JsonObject{
                          {"id", "colour"}, {"attriValIds", JsonValue(JsonArray{"red", "blue"})}})})},
        {"itemList",
         JsonValue(JsonArray{JsonValue(JsonObject{{"id", "v-red"},
                                                  {"name", "衬衫[红]"},
                                                  {"sts", "Y"},
                                                  {"attriValIds", JsonValue(JsonArray{"red"})}}),
                             JsonValue(JsonObject{{"id", "v-old"},
                                                  {"name", "衬衫[绿]"},
                                                  {"sts", "N"},
                                                  {"attriValIds", JsonValue(JsonArray{"green"})}})})}};
    e.applyLoaded(body);
    EXPECT_TRUE(e.variantsOn);
    ASSERT_EQ(e.variants.size(), 3);
    EXPECT_EQ(e.variants[0].id, QStringLiteral("v-red"));
    EXPECT_EQ(item_variants::stateText(e.variants[0]), QStringLiteral("启用"));
    EXPECT_EQ(item_variants::stateText(e.variants[1]), QStringLiteral("启用(新增)"));
    // Left over: the already disabled one stays plain "禁用".
    EXPECT_EQ(item_variants::stateText(e.variants[2]), QStringLiteral("禁用"));

    // Switching off: every saved variant is disabled, except the product itself.
    ItemVariant self;
    self.id = QStringLiteral("p1");
    self.name = QStringLiteral("衬衫");
    e.saved.append(self);
    e.setVariantsOn(false);
    EXPECT_FALSE(e.showsVariantTable());
    const JsonObject sent = e.saveBody();
    EXPECT_TRUE(sent.value(u"attriList").isNull());
    QStringList states;
    for (const JsonValue& v : sent.value(u"itemList").toArray())
        states << v[u"id"].toString() + QLatin1Char('/') + v[u"sts"].toString();
    EXPECT_EQ(states, (QStringList{"v-red/N", "v-old/N", "p1/Y"}));
    EXPECT_EQ(sent.value(u"itemVo")[u"typeId"], JsonValue("s1"));
    EXPECT_EQ(ItemEditor::savePath(true), QStringLiteral("basic/item/w/update.do"));
    EXPECT_EQ(ItemEditor::savePath(false), QStringLiteral("basic/item/w/insert.do"));
    EXPECT_EQ(ItemEditor::loadPath(QStringLiteral("a&b")),
              QStringLiteral("basic/item/r/load_detail.ajax?itemId=a%26b"));
}

class AddItemPageTest : public ConfigPagesTest {
protected:
    void SetUp() override {
        ConfigPagesTest::SetUp();
        startWith({QStringLiteral("basic_item_r"), QStringLiteral("basic_item_w")});
        const auto add = [this](const char* ns, JsonObject record) {
            record.insert(QStringLiteral("sts"), JsonValue("Y"));
            provider->local(QString::fromUtf8(ns))
                ->add(BasicLocalVo::fromJsonByNamespace(QString::fromUtf8(ns), JsonValue(record)));
        };
        add("series", {{"id", "s1"}, {"name", "上衣"}});
        add("attribute", {{"id", "colour"}, {"name", "颜色"}});
        add("attribute", {{"id", "size"}, {"name", "尺码"}});
        for (const auto& [id, name, attr] :
             {std::tuple{"red", "红色", "colour"}, std::tuple{"blue", "蓝色", "colour"},
              std::tuple{"L", "大号", "size"}, std::tuple{"M", "中号", "size"},
              std::tuple{"S", "小号", "size"}})
            add("attriVal", {{"id", id}, {"name", name}, {"attriId", attr}});
        for (const char* path : {"basic/item/w/insert.do", "basic/item/w/update.do"})
            server.route(QString::fromUtf8(path), [](const RecordedRequest&) {
                return FakeReply::success(JsonValue(), QStringLiteral("保存成功"));
            });
    }
    AddItemPage& openPage(std::optional<ItemVo> item) {
        AddItemPage::Options options;
        options.close = [this](const QVariant& result) { closed << result; };
        return show(std::make_unique<AddItemPage>(std::move(item), options), QSize(1180, 900));
    }
    QList<QVariant> closed;
};

TEST_F(AddItemPageTest, ANewProductWithTwoAttributesSendsSixNewVariants) {
    AddItemPage& page = openPage(std::nullopt);
    EXPECT_FALSE(page.attributeTable()->isVisibleTo(&page));
    // Nothing sent without name and series.
    awaitTask(page.saveButton()->save());
    EXPECT_EQ(server.requestCount(QStringLiteral("basic/item/w/insert.do")), 0);
    EXPECT_EQ(page.nameInput()->errorText(), QStringLiteral("此字段为必填项"));

    page.nameInput()->lineEdit()->setFocus();
    page.nameInput()->lineEdit()->insert(QStringLiteral("衬衫"));
    page.editor().item.typeId = QStringLiteral("s1");
    page.setVariantsOn(true);
    EXPECT_TRUE(page.attributeTable()->isVisibleTo(&page));
    EXPECT_EQ(page.attributeTable()->rowCount(), 1);
    EXPECT_FALSE(page.variantTable()->isVisibleTo(&page));
    page.setRowAttribute(0, QStringLiteral("colour"));
    page.setRowValues(0, QStringList{"red", "blue"});
    page.insertRowBelow(0);
    page.setRowAttribute(1, QStringLiteral("size"));
    page.setRowValues(1, QStringList{"L", "M", "S"});
    processEventsFor(std::chrono::milliseconds(10));
    ASSERT_TRUE(page.variantTable()->isVisibleTo(&page));
    ItemVariantModel* model = page.variantModel();
    ASSERT_EQ(model->rowCount(), 6);
    EXPECT_EQ(model->index(0, 0).data().toString(), QStringLiteral("衬衫[红色,大号]"));
    EXPECT_EQ(model->index(0, 1).data(ItemVariantModel::chipsRole).toStringList(),
              (QStringList{"红色", "大号"}));
    EXPECT_EQ(model->index(5, 2).data().toString(), QStringLiteral("启用(新增)"));
    EXPECT_TRUE(page.validate());
    EXPECT_TRUE(page.variantSwitch()->keptValue());
    shoot(&page, QStringLiteral("add_item_page_variants"));

    awaitTask(page.saveButton()->save());
    ASSERT_EQ(server.requestCount(QStringLiteral("basic/item/w/insert.do")), 1);
    const JsonObject body = server.lastRequest(QStringLiteral("basic/item/w/insert.do"))->json().toObject();
    EXPECT_EQ(body.value(u"itemList").toArray().size(), 6u);
    EXPECT_EQ(body.value(u"itemVo")[u"name"], JsonValue("衬衫"));
    ASSERT_EQ(closed.size(), 1);
    EXPECT_EQ(closed.first(), QVariant(true));

    // Removing the size row takes its values out of the listed variants at once.
    page.removeRow(1);
    processEventsFor(std::chrono::milliseconds(10));
    EXPECT_EQ(page.attributeTable()->rowCount(), 1);
    EXPECT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->index(1, 0).data().toString(), QStringLiteral("衬衫[蓝色]"));
}

TEST_F(AddItemPageTest, AnOpenedProductLoadsItsVariantsAndSavesToUpdate) {
    server.route(QStringLiteral("basic/item/r/load_detail.ajax"), [](const RecordedRequest& r) {
        EXPECT_EQ(r.queryValue(QStringLiteral("itemId")), QStringLiteral("p1"));
        return FakeReply::json(JsonValue(JsonObject{
            {"itemVo", JsonValue(JsonObject{{"id", "p1"}, {"name", "衬衫"}, {"typeId", "s1"}, {"sts", "Y"}})},
            {"attriList", JsonValue(JsonArray{JsonValue(JsonObject{
                              {"id", "colour"}, {"attriValIds", JsonValue(JsonArray{"red", "blue"})}})})},
            {"itemList",
             JsonValue(JsonArray{JsonValue(JsonObject{{"id", "v-red"},
                                                      {"name", "衬衫[红色]"},
                                                      {"sts", "Y"},
                                                      {"attriValIds", JsonValue(JsonArray{"red"})}})})}}));
    });
    ItemVo given;
    given.id = QStringLiteral("p1");
    given.name = QStringLiteral("衬");
    AddItemPage& page = openPage(given);
    ASSERT_TRUE(waitUntil([&] { return page.variantModel()->rowCount() == 2; }));
    EXPECT_TRUE(page.variantSwitch()->keptValue());
    EXPECT_EQ(page.nameInput()->lineEdit()->text(), QStringLiteral("衬衫"));
    EXPECT_EQ(page.variantModel()->index(0, 2).data().toString(), QStringLiteral("启用"));
    EXPECT_EQ(page.variantModel()->index(1, 2).data().toString(), QStringLiteral("启用(新增)"));
    awaitTask(page.saveButton()->save());
    EXPECT_EQ(server.requestCount(QStringLiteral("basic/item/w/insert.do")), 0);
    ASSERT_EQ(server.requestCount(QStringLiteral("basic/item/w/update.do")), 1);
    const JsonObject body = server.lastRequest(QStringLiteral("basic/item/w/update.do"))->json().toObject();
    const QStringList sent = addItemPageSentIds(body);
    EXPECT_EQ(sent, (QStringList{"red/Y", "blue/Y"}));
    EXPECT_EQ(page.editor().saveBody().value(u"itemList").toArray().begin()->operator[](u"id"),
              JsonValue("v-red"));
}

}  // namespace
