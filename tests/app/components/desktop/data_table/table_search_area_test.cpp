#include "components/desktop/data_table/table_search_area.h"

#include "components/common/search_data/search_data_holder.h"
#include "components/desktop/common/simple_inputs.h"
#include "state/dictionary_bloc.h"

#include "data_table_fixture.h"
#include "fake_clock.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {
const QString tableSearchPath = QStringLiteral("biz/stock/r/list.ajax");
}

class TableSearchAreaTest : public DataTableFixture {
protected:
    void SetUp() override {
        DataTableFixture::SetUp();
        routeList(tableSearchPath, 30);
        DictionaryEntries entries;
        DictionaryVo in;
        in.value = QStringLiteral("IN");
        in.text = QStringLiteral("入库");
        entries.insert(in.value, in);
        dictionaries.update(QStringLiteral("biz_alloc_type"), entries);
        context.dictionaries = &dictionaries;
        context.clock = &clock;
    }
    int listRequests() { return server.requestCount(tableSearchPath); }

    FakeClock clock;
    DictionaryBLoC dictionaries;
    ConditionInputContext context;
};

TEST_F(TableSearchAreaTest, FieldsTagsClearAndSearchReloadTheSource) {
    auto holder = SearchDataHolder::create(JsonObject{{"simple#nodeId", "N1"}});
    BasicDataSourceAsync source(true, tableSearchPath, rowsBuilder(), holder);
    int resets = 0;
    source.addDataChangedListener([] {}, [&] { ++resets; }, this);
    SearchText* text = nullptr;
    TableSearchAreaConfig config;
    config.dataSource = &source;
    config.searchDataHolder = holder;
    config.context = context;
    config.moreConditions = QList<ConditionPropPtr>{makeTextConditionProp("编码", "code")};
    config.itemsBuilder = [&](QWidget* parent) {
        text = new SearchText(
            holder, QStringLiteral("like#nodeName#3"), QStringLiteral("节点名称"),
            QStringLiteral("节点名称查询"), [&] { source.refreshDatasource(); }, {}, parent);
        return QList<QWidget*>{text,
                               makeSearchDictionary(
                                   holder, QStringLiteral("simple#allocType"), QStringLiteral("出入类型"),
                                   QStringLiteral("biz_alloc_type"), QStringLiteral("出入类型查询"),
                                   [&] { source.refreshDatasource(); }, context, std::nullopt, parent),
                               makeSearchCheckbox(
                                   holder, QStringLiteral("showStockEnabled"), QStringLiteral("显示启用"),
                                   QStringLiteral("Y"), [&] { source.refreshDatasource(); }, parent)};
    };
    config.actions = [](QWidget* parent) {
        return QList<QWidget*>{new QPushButton(QStringLiteral("导出"), parent)};
    };
    TableSearchArea area(config);
    area.resize(900, 80);
    area.show();
    EXPECT_FALSE(area.tagRow()->isVisible());
    ASSERT_TRUE(area.moreButton());
    EXPECT_EQ(area.moreButton()->text(), QStringLiteral(" 更多查询"));

    // Text searches when the field is left; leaving it unchanged and empty does nothing.
    text->search();
    EXPECT_EQ(resets, 0);
    text->lineEdit()->setText(QStringLiteral("车"));
    text->search();
    EXPECT_EQ(resets, 1);
    EXPECT_TRUE(area.tagRow()->isVisible());
    EXPECT_EQ(area.tagTexts(), (QStringList{"节点名称:车"}));

    auto* check = area.findChild<VMCheckBox*>(QStringLiteral("searchCheckbox"));
    ASSERT_TRUE(check);
    check->click();
    EXPECT_EQ(resets, 2);
    EXPECT_EQ(area.tagTexts(), (QStringList{"节点名称:车", "显示启用:是"}));
    shoot(&area, QStringLiteral("search_area"));

    area.closeTag(QStringLiteral("like#nodeName#3"));
    EXPECT_EQ(area.tagTexts(), (QStringList{"显示启用:是"}));
    EXPECT_TRUE(text->lineEdit()->text().isEmpty());  // the field follows the holder

    // " 清除" keeps the raw parameters and reloads.
    QTest::mouseClick(area.clearButton(), Qt::LeftButton);
    EXPECT_TRUE(holder->searchData().isEmpty());
    EXPECT_EQ(holder->searchParames().value(u"simple#nodeId").toString(), QStringLiteral("N1"));
    EXPECT_FALSE(area.tagRow()->isVisible());
    processEventsFor(std::chrono::milliseconds(50));
    EXPECT_EQ(listRequests(), 0);  // nothing shows the source: no table asked for a page
}

TEST_F(TableSearchAreaTest, MultiConditionEditorSwitchesBuildersAndAppliesEveryKey) {
    auto holder = SearchDataHolder::create();
    holder->add(std::make_shared<ValueSearchVo>("like#code#3", "编码", "A1"));
    holder->add(std::make_shared<ValueSearchVo>("simple#code", "编码", "stale"));
    const auto code = makeTextConditionProp("编码", "code");
    const auto when = makeDateConditionProp("日期", "d", true);
    QList<ConditionPropPtr> copies{
        std::make_shared<ConditionProp>(code->builders(), code->name(), code->field(), code->currentBuilder(),
                                        code->parame(), (*holder)[QStringLiteral("like#code#3")]),
        when};
    MultiCondtionEditor editor(copies, context);
    editor.resize(680, 300);
    editor.show();
    // The row starts from the holder's value; switching "包含" to "等于" keeps the text.
    editor.chooseBuilder(0, 1);
    EXPECT_EQ(copies[0]->searchVo()->key(), QStringLiteral("simple#code"));
    EXPECT_EQ(copies[0]->searchVo()->value().toString(), QStringLiteral("A1"));
    shoot(&editor, QStringLiteral("multi_condition_editor"));
    EXPECT_EQ(editor.conditions().size(), 1);

    holder->addByConditionPropList({copies[0].get(), copies[1].get()});
    EXPECT_EQ(JsonWriter::write(JsonValue(holder->toJson())), QStringLiteral(R"({"simple#code":"A1"})"));
}
