#include "components/common/search_data/search_data_holder.h"
#include "components/common/search_data/search_vo.h"
#include "model/search_data_snapshot.h"
#include "model/sys/basic_local_vo.h"
#include "model/sys/common_page.h"
#include "utils/errors.h"
#include "utils/json_writer.h"

#include <gtest/gtest.h>
#include <QSignalSpy>

namespace {

class SearchTestRecord final : public BasicLocalVo {
public:
    JsonValue toJson() const override {
        return JsonObject{{QStringLiteral("id"), id ? JsonValue(*id) : JsonValue()}};
    }
    static std::shared_ptr<BasicLocalVo> make(std::optional<QString> id, QString name) {
        auto r = std::make_shared<SearchTestRecord>();
        r->id = std::move(id);
        r->name = std::move(name);
        return r;
    }
};

QString compact(const JsonValue& v) {
    return JsonWriter::write(v);
}

DictionaryVo dictEntry(const QString& value, const QString& text) {
    DictionaryVo e;
    e.value = value;
    e.text = text;
    return e;
}

}  // namespace

TEST(SearchVoTest, KindsComputeValueTextAndActivity) {
    struct Case {
        const char* what;
        SearchVoPtr vo;
        const char* value;
        std::optional<QString> text;
        bool active;
        bool isSider;
    };
    const auto item = SearchTestRecord::make(std::nullopt, QString());
    const std::vector<Case> cases{
        {"value", std::make_shared<ValueSearchVo>("like#name#3", "名称", "螺丝"), R"("螺丝")", "螺丝", true,
         true},
        {"empty value", std::make_shared<ValueSearchVo>("like#name#3", "名称", ""), "null", "", false, true},
        {"spaces kept", std::make_shared<ValueSearchVo>("simple#name", "名称", "  "), R"("  ")", "  ", true,
         true},
        {"date", std::make_shared<DateStrSearchVo>("date#d", "日期", "2024-03-05", true), R"("2024-03-05")",
         "2024-03-05", true, true},
        {"empty date", std::make_shared<DateStrSearchVo>("date#d", "日期", "", true), R"("")", "", false,
         true},
        {"between text", std::make_shared<DateStrBetweenSearchVo>("", "2024-03-05", "dateBetween#d", "日期"),
         R"(["","2024-03-05"])", " - 2024-03-05", true, true},
        {"between dates, end only",
         std::make_shared<DateBetweenSearchVo>(std::nullopt, QDate(2024, 3, 5), "dateBetween#d", "日期"),
         R"([null,"2024-03-05"])", "未选取 - 2024-03-05", true, true},
        {"decimal LTE", std::make_shared<DecimalSearchVo>("simple#bad#LTE", "不良", Decimal(10)), R"("10")",
         "<= 10", true, true},
        {"decimal GT", std::make_shared<DecimalSearchVo>("simple#badAmount#GT", "不良", Decimal(5)), R"("5")",
         "> 5", true, true},
        {"decimal unknown suffix",
         std::make_shared<DecimalSearchVo>("simple#bad", "不良", Decimal::parse(u"2.5")), R"("2.5")", "2.5",
         true, true},
        {"boolean false", std::make_shared<BooleanSearchVo>("simple#f", "标记", false), "false", "否", true,
         false},
        {"boolean none", std::make_shared<BooleanSearchVo>("simple#f", "标记", std::nullopt), "null",
         std::nullopt, false, false},
        {"switch on", std::make_shared<SwitchSearchVo>("showStockEnabled", "显示", true), R"("Y")", "是",
         true, true},
        {"switch off", std::make_shared<SwitchSearchVo>("showStockEnabled", "显示", false), R"("Y")", "否",
         false, true},
        {"switch own parame", std::make_shared<SwitchSearchVo>("k", "显示", true, QStringLiteral("1")),
         R"("1")", "是", true, true},
        {"local", std::make_shared<LocalSearchVo>("simple#s", SearchTestRecord::make("7", "甲"), "系列"),
         R"("7")", "甲", true, true},
        {"local none", std::make_shared<LocalSearchVo>("simple#s", nullptr, "系列"), "null", std::nullopt,
         false, true},
        {"item without id", std::make_shared<LocalItemSearchVo>("simple#itemId", item), R"("")", "", true,
         false},
        {"local multi",
         std::make_shared<LocalMultiSearchVo>(
             "in#s", QList{SearchTestRecord::make("1", "甲"), SearchTestRecord::make("2", "乙")}, "系列"),
         R"(["1","2"])", "甲;乙", true, true},
        {"local multi empty",
         std::make_shared<LocalMultiSearchVo>("in#s", QList<std::shared_ptr<BasicLocalVo>>{}, "系列"), "[]",
         "", false, true},
        {"dictionary", std::make_shared<DictionarySearchVo>(dictEntry("A", "甲"), "simple#t", "类型"),
         R"("A")", "甲", true, true},
        {"dictionary multi",
         std::make_shared<DictionaryMultiSearchVo>("eqin#t", "类型",
                                                   QList{dictEntry("A", "甲"), dictEntry("B", "乙")}),
         R"(["A","B"])", "甲;乙", true, true},
        {"field options", std::make_shared<FieldOptionSearchVo>("groupFields", "汇总", QList<FieldOption>{}),
         "[]", "", false, true},
        {"summary",
         std::make_shared<SummaryFieldSearchVo>(QList<FieldOption>{{"sts", "状态"}, {"type", "类型"}}),
         R"(["sts","type"])", "状态;类型", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(compact(c.vo->value()), QString::fromUtf8(c.value));
        EXPECT_EQ(c.vo->text(), c.text);
        EXPECT_EQ(c.vo->isActive(), c.active);
        EXPECT_EQ(c.vo->isSider(), c.isSider);
    }
    const auto item2 = std::make_shared<LocalItemSearchVo>("simple#itemId", item);
    EXPECT_EQ(item2->name(), QStringLiteral("物件"));
    EXPECT_EQ(SummaryFieldSearchVo::valuesOf(cases.back().vo), (QSet<QString>{"sts", "type"}));
    EXPECT_TRUE(SummaryFieldSearchVo::valuesOf(nullptr).isEmpty());
}

TEST(SearchVoTest, JsonRoundTripKeepsTheFiveFieldsAndComparesByKey) {
    const DecimalSearchVo vo("simple#a#GT", "数", Decimal(3));
    const SearchVoPtr back = SearchVo::formJson(vo.toJson());
    EXPECT_EQ(compact(JsonValue(back->toJson())), compact(JsonValue(vo.toJson())));
    EXPECT_FALSE(back->rawValue().has_value());
    EXPECT_TRUE(*back == vo);
    EXPECT_TRUE(SearchVo("simple#a#GT", "other") == vo);

    const std::vector<JsonObject> bad{
        JsonObject{{"key", "k"}},
        JsonObject{{"key", "k"}, {"isSider", "true"}},
        JsonObject{{"key", 1}, {"isSider", true}},
        JsonObject{{"key", "k"}, {"name", 3}, {"isSider", true}},
        JsonObject{{"key", "k"}, {"text", false}, {"isSider", true}},
    };
    for (const JsonObject& b : bad)
        EXPECT_THROW(SearchVo::formJson(b), FormatException) << compact(JsonValue(b)).toStdString();
}

TEST(SearchDataHolderTest, AddSetRemoveFollowTheActivityRules) {
    auto holder = SearchDataHolder::create();
    QSignalSpy spy(holder.get(), &SearchDataHolder::notified);
    holder->clearChanged();
    holder->add(std::make_shared<ValueSearchVo>("like#a#3", "A", "x"));
    EXPECT_TRUE(holder->isChanged());
    EXPECT_EQ(spy.count(), 1);

    // An inactive record leaves the older one in place; set removes it.
    holder->add(std::make_shared<ValueSearchVo>("like#a#3", "A", ""));
    ASSERT_TRUE((*holder)[QStringLiteral("like#a#3")]);
    EXPECT_TRUE(holder->set(std::make_shared<ValueSearchVo>("like#a#3", "A", "")));
    EXPECT_FALSE((*holder)[QStringLiteral("like#a#3")]);

    holder->clearChanged();
    const int before = static_cast<int>(spy.count());
    EXPECT_FALSE(holder->remove(QStringLiteral("missing")));
    EXPECT_TRUE(holder->isChanged());
    EXPECT_EQ(spy.count(), before + 1);

    // Empty multi-value records and a switch that is off are never stored; set removes.
    holder->add(std::make_shared<SwitchSearchVo>("showStockEnabled", "开", true));
    EXPECT_TRUE(holder->set(std::make_shared<SwitchSearchVo>("showStockEnabled", "开", false)));
    EXPECT_FALSE(holder->toJson().contains(u"showStockEnabled"));
    holder->add(std::make_shared<LocalMultiSearchVo>("in#s", QList<std::shared_ptr<BasicLocalVo>>{}, "系列"));
    EXPECT_TRUE(holder->searchData().isEmpty());

    // Replacing keeps the key's place; removeKey goes.
    holder->add(std::make_shared<ValueSearchVo>("a", "A", "1"));
    holder->add(std::make_shared<ValueSearchVo>("b", "B", "2"));
    holder->add(std::make_shared<ValueSearchVo>("a", "A", "3"), QStringLiteral("b"));
    EXPECT_EQ(compact(JsonValue(holder->toJson())), QStringLiteral(R"({"a":"3"})"));
}

TEST(SearchDataHolderTest, RequestMapPutsRawParametersLastAndPagingOnlyWhenNotZero) {
    auto holder = SearchDataHolder::create(JsonObject{{"sortProp", "code"}, {"simple#k", "raw"}});
    holder->add(std::make_shared<ValueSearchVo>("simple#k", "K", "cond"));
    holder->add(std::make_shared<BooleanSearchVo>("simple#b", "B", true));
    CommonPage page;
    page.currentPage = 0;
    page.begin = 0;
    page.pageSize = 20;
    EXPECT_EQ(compact(JsonValue(holder->toJson(page))),
              QStringLiteral(R"({"simple#k":"raw","simple#b":true,"sortProp":"code","pageSize":20})"));
    page.currentPage = 3;
    page.begin = 40;
    EXPECT_EQ(
        compact(JsonValue(holder->toJson(page))),
        QStringLiteral(
            R"({"simple#k":"raw","simple#b":true,"sortProp":"code","currentPage":3,"pageSize":20,"begin":40})"));
}

TEST(SearchDataHolderTest, SnapshotRoundTripSortsByKeyNotifiesOnceAndRejectsPagingKeys) {
    auto holder = SearchDataHolder::create(JsonObject{{"sortType", "asc"}});
    holder->add(std::make_shared<ValueSearchVo>("z#k", "Z", "1"));
    holder->add(std::make_shared<DecimalSearchVo>("a#k#GT", "A", Decimal(2)));
    const SearchDataSnapshot snapshot = holder->toSnapshot();
    holder->clearChanged();
    QSignalSpy spy(holder.get(), &SearchDataHolder::notified);
    holder->replaceFromSnapshot(snapshot);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_TRUE(holder->isChanged());
    EXPECT_EQ(holder->searchData().keys(), (QList<QString>{"a#k#GT", "z#k"}));
    EXPECT_EQ(compact(JsonValue(holder->toJson())),
              QStringLiteral(R"({"a#k#GT":"2","z#k":"1","sortType":"asc"})"));
    EXPECT_EQ((*holder)[QStringLiteral("a#k#GT")]->text(), QStringLiteral("> 2"));
    EXPECT_TRUE((*holder)[QStringLiteral("a#k#GT")]->isSider());

    auto restored = SearchDataHolder::fromSnapshot(snapshot);
    EXPECT_TRUE(restored->isChanged());
    EXPECT_EQ(compact(JsonValue(restored->toJson())), compact(JsonValue(holder->toJson())));

    holder->searchParames().insert(QStringLiteral("pageSize"), 20);
    EXPECT_THROW(holder->toSnapshot(), FormatException);
}

TEST(SearchDataHolderTest, ConditionSourcesClearEveryKeyOfTheirBuilders) {
    struct Prop : SearchConditionSource {
        QStringList keys;
        SearchVoPtr current;
        QStringList searchKeys() const override { return keys; }
        SearchVoPtr currentSearchVo() const override { return current; }
    };
    auto holder = SearchDataHolder::create();
    holder->add(std::make_shared<ValueSearchVo>("simple#n", "N", "old"));
    holder->add(std::make_shared<ValueSearchVo>("other", "O", "keep"));
    Prop p;
    p.keys = {"like#n#3", "simple#n"};
    p.current = std::make_shared<ValueSearchVo>("like#n#3", "N", "new");
    Prop empty;
    empty.keys = {"other"};
    QSignalSpy spy(holder.get(), &SearchDataHolder::notified);
    holder->addByConditionPropList({&p, &empty});
    EXPECT_EQ(compact(JsonValue(holder->toJson())), QStringLiteral(R"({"like#n#3":"new"})"));
    // add and the closing notice per property, then one for the list.
    EXPECT_EQ(spy.count(), 4);
}
