#include "components/desktop/data_table/conditions/condition_builder.h"

#include "components/desktop/basic/select_local.h"
#include "model/sys/basic_local_vo.h"
#include "state/local_bloc.h"
#include "utils/errors.h"
#include "utils/json_writer.h"

#include <gtest/gtest.h>
#include <QTest>
#include <memory>

namespace {

class ConditionTestRecord final : public BasicLocalVo {
public:
    JsonValue toJson() const override { return JsonObject{}; }
    static std::shared_ptr<BasicLocalVo> make(QString id, QString name) {
        auto r = std::make_shared<ConditionTestRecord>();
        r->id = std::move(id);
        r->name = std::move(name);
        return r;
    }
};

DictionaryVo conditionEntry(const char* value, const char* text) {
    DictionaryVo e;
    e.value = QString::fromUtf8(value);
    e.text = QString::fromUtf8(text);
    return e;
}

}  // namespace

TEST(ConditionPropTest, KindsCarryTheirKeysInOrderAndTheirDefaultBuilder) {
    struct Case {
        ConditionPropPtr prop;
        QStringList keys;
        QString defaultLabel;
    };
    const std::vector<Case> cases{
        {makeTextConditionProp("节点名称", "nodeName"), {"like#nodeName#3", "simple#nodeName"}, "包含"},
        {makeDecimalConditionProp("不良数", "badAmount"),
         {"simple#badAmount#GT", "simple#badAmount#GTE", "simple#badAmount#LT", "simple#badAmount#LTE",
          "simple#badAmount#EQ"},
         ">"},
        {makeDateConditionProp("创建日期", "createDate"),
         {"date#createDate", "date#createDate#>=", "date#createDate#<=", "dateBetween#createDate"},
         "等于"},
        {makeDateConditionProp("创建日期", "createDate", true),
         {"date#createDate", "date#createDate#>=", "date#createDate#<=", "dateBetween#createDate"},
         "区间"},
        {makeDictionaryConditionFixedProp("common_associated", "派工单", "hasTask"), {"hasTask"}, "单选"},
        {makeFieldOptionConditionProp(), {"groupFields"}, "多选"},
        {makeLocalVoConditionProp("series", "系列", "typeId"), {"simple#typeId", "in#typeId"}, "单选"},
        {makeDictionaryConditionProp("basic_node_type", "类型", "type"),
         {"simple#type", "eqin#type"},
         "单选"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.prop->searchKeys(), c.keys) << c.prop->name().toStdString();
        EXPECT_EQ(c.prop->currentBuilder()->label(), c.defaultLabel) << c.prop->name().toStdString();
    }
}

TEST(ConditionBuilderTest, ValuesBecomeRecordsOrNothing) {
    const auto text = makeTextConditionProp("名称", "name");
    const auto date = makeDateConditionProp("日期", "d");
    const auto local = makeLocalVoConditionProp("series", "系列", "s");
    const auto dict = makeDictionaryConditionProp("t", "类型", "t");
    const auto boolean = makeBooleanConditionProp("标记", "f");
    const auto a = ConditionTestRecord::make("1", "甲");
    const auto b = ConditionTestRecord::make("2", "乙");
    struct Case {
        const char* what;
        const ConditionProp& prop;
        int builder;
        std::any value;
        std::optional<QString> json;  // key=value of the record, none for no condition
    };
    const std::vector<Case> cases{
        {"empty text", *text, 0, QString(), std::nullopt},
        {"spaces kept", *text, 1, QString("  "), R"(simple#name="  ")"},
        {"cleared date", *date, 0, std::any(), std::nullopt},
        {"date from a list", *date, 2, QStringList{"2024-01-02"}, R"(date#d#<=="2024-01-02")"},
        {"between from one text", *date, 3, QString("2024-01-02"), std::nullopt},
        {"between", *date, 3, QStringList{"2024-01-02", "2024-02-03"},
         R"(dateBetween#d=["2024-01-02","2024-02-03"])"},
        {"local from a list", *local, 0, QList<std::shared_ptr<BasicLocalVo>>{a, b}, R"(simple#s="1")"},
        {"local from an empty list", *local, 0, QList<std::shared_ptr<BasicLocalVo>>{}, std::nullopt},
        {"local multi from one", *local, 1, a, R"(in#s=["1"])"},
        {"dictionary from a list", *dict, 0, QList<DictionaryVo>{conditionEntry("B", "乙")},
         R"(simple#t="B")"},
        {"dictionary from an empty list", *dict, 0, QList<DictionaryVo>{}, std::nullopt},
        {"boolean none", *boolean, 0, std::any(), std::nullopt},
        {"boolean false", *boolean, 0, false, R"(simple#f=false)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SearchVoPtr vo = c.prop.builders()[c.builder]->toSearchVo(c.prop, c.value);
        if (!c.json) {
            EXPECT_TRUE(!vo || !vo->isActive());
            continue;
        }
        ASSERT_TRUE(vo);
        EXPECT_EQ(QString(vo->key() + u'=' + JsonWriter::write(vo->value())), *c.json);
        EXPECT_EQ(vo->name(), c.prop.name());
    }
    EXPECT_THROW(boolean->builders()[0]->toSearchVo(*boolean, QString("Y")), ArgumentError);
    // Switching keeps what the next builder can take from the raw value.
    const SearchVoPtr between = date->builders()[3]->toSearchVo(*date, QStringList{"2024-01-02", ""});
    EXPECT_EQ(date->builders()[0]->toSearchVo(*date, between->rawValue())->value().toString(),
              QStringLiteral("2024-01-02"));
    const SearchVoPtr day = date->builders()[0]->toSearchVo(*date, QString("2024-01-02"));
    EXPECT_FALSE(date->builders()[3]->toSearchVo(*date, day->rawValue()));
}

TEST(ConditionBuilderTest, LocalConditionIsTheLocalPickerOverItsDictionary) {
    LocalBLoC series;
    auto a = ConditionTestRecord::make("1", "甲");
    auto b = ConditionTestRecord::make("2", "乙");
    for (const auto& r : {a, b}) {
        r->sts = QStringLiteral("Y");
        series.add(r);
    }
    ConditionInputContext context;
    context.locals = [&series](const QString& key) { return key == u"series" ? &series : nullptr; };
    const auto local = makeLocalVoConditionProp("series", "系列", "s");
    const ConditionBuilder& builder = *local->builders()[0];
    QList<SearchVoPtr> reports;
    QWidget window;
    window.resize(300, 80);
    QWidget* input = builder.build([&](const SearchVoPtr& vo) { reports.append(vo); }, *local,
                                   builder.toSearchVo(*local, std::any(b)), context, &window);
    auto* picker = qobject_cast<SelectLocal*>(input);
    ASSERT_TRUE(picker);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(picker->selected());
    EXPECT_EQ(picker->selected()->id, QStringLiteral("2")) << "the current condition is preselected";
    auto* clear = picker->findChild<QWidget*>(QStringLiteral("selectLocalClear"));
    ASSERT_TRUE(clear);
    QTest::mouseClick(clear, Qt::LeftButton);
    ASSERT_EQ(reports.size(), 1);
    EXPECT_FALSE(reports[0]) << "clearing drops the condition";
}
