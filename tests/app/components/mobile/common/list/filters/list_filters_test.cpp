#include "components/mobile/common/list/filter_drawer.h"
#include "components/mobile/common/list/filters/date_between_filter.h"
#include "components/mobile/common/list/filters/dictionary_filter.h"
#include "components/mobile/common/list/filters/summary_field_filter.h"
#include "components/mobile/common/list/filters/text_full_filter.h"
#include "components/mobile/common/list/searches/search_widget.h"
#include "utils/detached_task.h"

#include "app/components/mobile/common/list/mobile_list_test_support.h"
#include "fake_clock.h"

#include <QLineEdit>
#include <QPushButton>

TEST(DateBetweenFilterBounds, StartAndEndPickers) {
    const QDate today(2026, 7, 15);
    using B = DateBetweenFilter::PickerBounds;
    const QDate first(2000, 1, 1);
    const QDate last(2101, 1, 1);
    EXPECT_EQ(DateBetweenFilter::startBounds(std::nullopt, std::nullopt, today), (B{today, first, last}));
    EXPECT_EQ(DateBetweenFilter::startBounds(std::nullopt, QDate(2026, 3, 1), today),
              (B{QDate(2026, 3, 1), first, QDate(2026, 3, 1)}))
        << "no start after the end";
    EXPECT_EQ(DateBetweenFilter::startBounds(QDate(2026, 2, 1), QDate(2026, 3, 1), today),
              (B{QDate(2026, 2, 1), first, QDate(2026, 3, 1)}));
    EXPECT_EQ(DateBetweenFilter::endBounds(std::nullopt, std::nullopt, today), (B{today, first, last}));
    EXPECT_EQ(DateBetweenFilter::endBounds(QDate(2026, 9, 1), std::nullopt, today),
              (B{QDate(2026, 9, 1), QDate(2026, 9, 1), last}));
}

class ListFiltersTest : public MobileListTest {
protected:
    FakeClock clock{QDateTime(QDate(2026, 7, 15), QTime(9, 0), QTimeZone::utc())};
    QList<std::tuple<QDate, QDate, QDate>> pickerCalls;
    std::optional<QDate> pickerAnswer;

    AppListScaffold* drawerList() {
        server.route(listPath,
                     [](const RecordedRequest&) { return FakeReply::json(mobileListPage({"一"})); });
        holdDictionary("biz_stock_type", {{"0", "合格"}, {"1", "不良"}});
        holdDictionary("common_yon", {{"Y", "是"}, {"N", "否"}});
        AppListScaffoldConfig config;
        config.searchBuilder = [](AppListScaffold& state) {
            return new SearchWidget(nullptr, {}, true, state);
        };
        config.filterBuilder = [this](QWidget* drawer, AppListScaffold& state) {
            auto picker = [this](QWidget*, QDate initial, QDate first,
                                 QDate last) -> QCoro::Task<std::optional<QDate>> {
                pickerCalls << std::tuple(initial, first, last);
                co_return pickerAnswer;
            };
            return QList<QWidget*>{
                new QLabel(QStringLiteral("工序名称"), drawer),
                new TextFullFilter("工序名称", "like#name#3", "工序名称查询", state, std::nullopt, drawer),
                new QLabel(QStringLiteral("合格/不良"), drawer),
                new DictionaryFilter("biz_stock_type", "simple#type", "合格/不良", {}, {}, nullptr, drawer),
                new BooleanFilter("simple#createByAi", "AI 创建", state, drawer),
                new QLabel(QStringLiteral("报工日期"), drawer),
                new DateBetweenFilter("报工日期", "dateBetween#filledDate", state, clock, picker, drawer),
                new QLabel(QStringLiteral("汇总字段"), drawer),
                new SummaryFieldFilter("groupFields", "汇总字段",
                                       {FieldOption{"employe_id", "员工"}, FieldOption{"type", "类型"}},
                                       state, drawer)};
        };
        AppListScaffold* s = scaffold(std::move(config));
        EXPECT_TRUE(waitUntil([&] { return server.requestCount(listPath) == 1 && !s->loading(); }));
        s->openEndDrawer();
        return s;
    }
    template <class T>
    T* inDrawer(AppListScaffold* s) {
        return s->filterDrawer()->findChild<T*>();
    }
};

TEST_F(ListFiltersTest, TextFilterWritesWhileTypingAndSearchesWhenDone) {
    AppListScaffold* s = drawerList();
    auto* text = inDrawer<TextFullFilter>(s);
    ASSERT_TRUE(text);
    QTest::keyClicks(text->field(), "abc");
    const SearchVoPtr held = (*s->searchDataHolder())["like#name#3"];
    ASSERT_TRUE(held);
    EXPECT_EQ(held->value().toString(), QStringLiteral("abc"));
    EXPECT_TRUE(held->isSider());
    processEventsFor(std::chrono::milliseconds(30));
    EXPECT_EQ(server.requestCount(listPath), 1) << "typing does not search";
    QTest::keyClick(text->field(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return server.requestCount(listPath) == 2; }));
    EXPECT_EQ(listBodies().last().value(u"like#name#3").toString(), QStringLiteral("abc"));
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(text->field(), Qt::Key_Backspace);
    EXPECT_FALSE((*s->searchDataHolder())["like#name#3"]);
    // A change behind the field's back: any emitted key makes it re-read its own.
    s->searchDataHolder()->add(std::make_shared<ValueSearchVo>("like#name#3", "工序名称", "车"));
    s->emitConditionKey("simple#whatever");
    EXPECT_EQ(text->field()->text(), QStringLiteral("车"));
}

TEST_F(ListFiltersTest, DictionaryAndBooleanFiltersPickOneAndToggle) {
    AppListScaffold* s = drawerList();
    auto* dictionary = inDrawer<DictionaryFilter>(s);
    ASSERT_TRUE(dictionary);
    EXPECT_EQ(dictionary->buttonTexts(), (QStringList{"合格", "不良"}));
    ASSERT_TRUE(dictionary->tap("0"));
    ASSERT_TRUE(waitUntil([&] { return server.requestCount(listPath) == 2; }));
    EXPECT_EQ(listBodies().last().value(u"simple#type").toString(), QStringLiteral("0"));
    ASSERT_TRUE(dictionary->tap("1"));
    EXPECT_EQ(dictionary->pickedValue(), std::optional<QString>("1")) << "never two picks";
    ASSERT_TRUE(waitUntil([&] { return server.requestCount(listPath) == 3 && !s->loading(); }));
    ASSERT_TRUE(dictionary->tap("1"));
    ASSERT_TRUE(waitUntil([&] { return server.requestCount(listPath) == 4; }));
    EXPECT_FALSE(listBodies().last().contains(u"simple#type"));
    EXPECT_EQ(dictionary->pickedValue(), std::nullopt);

    auto* flag = inDrawer<BooleanFilter>(s);
    ASSERT_TRUE(flag);
    ASSERT_TRUE(flag->buttons()->tap("Y"));
    ASSERT_TRUE(waitUntil([&] { return server.requestCount(listPath) == 5; }));
    const SearchVoPtr held = (*s->searchDataHolder())["simple#createByAi"];
    ASSERT_TRUE(held);
    EXPECT_EQ(held->value(), JsonValue(true));
    EXPECT_EQ(held->text(), std::optional<QString>("是"));
    EXPECT_FALSE(held->isSider());
    EXPECT_EQ(flag->buttons()->pickedValue(), std::optional<QString>("Y"));
    ASSERT_TRUE(flag->buttons()->tap("Y"));
    ASSERT_TRUE(waitUntil([&] { return server.requestCount(listPath) == 6; }));
    EXPECT_FALSE((*s->searchDataHolder())["simple#createByAi"]);
    EXPECT_EQ(flag->value(), std::nullopt);
}

TEST_F(ListFiltersTest, DateRangeAndSummaryFieldsSearchAtOnce) {
    AppListScaffold* s = drawerList();
    auto* dates = inDrawer<DateBetweenFilter>(s);
    ASSERT_TRUE(dates);
    pickerAnswer = QDate(2026, 7, 1);
    awaitTask(dates->pickStart());
    ASSERT_EQ(pickerCalls.size(), 1);
    EXPECT_EQ(std::get<0>(pickerCalls[0]), QDate(2026, 7, 15)) << "no end: today";
    ASSERT_TRUE(waitUntil([&] { return server.requestCount(listPath) == 2; }));
    EXPECT_EQ(listBodies().last().value(u"dateBetween#filledDate").toArray().at(0).toString(),
              QStringLiteral("2026-07-01"));
    EXPECT_EQ(dates->startField()->text(), QStringLiteral("2026-07-01"));
    pickerAnswer = QDate(2026, 7, 10);
    awaitTask(dates->pickEnd());
    EXPECT_EQ(std::get<1>(pickerCalls[1]), QDate(2026, 7, 1)) << "the end picker starts at the start";
    ASSERT_TRUE(waitUntil([&] { return server.requestCount(listPath) == 3; }));
    EXPECT_EQ(dates->endField()->text(), QStringLiteral("2026-07-10"));
    pickerAnswer.reset();
    awaitTask(dates->pickStart());
    EXPECT_EQ(std::get<2>(pickerCalls[2]), QDate(2026, 7, 10)) << "the start picker ends at the end";
    processEventsFor(std::chrono::milliseconds(30));
    EXPECT_EQ(server.requestCount(listPath), 3) << "a cancelled picker changes nothing";

    auto* summary = inDrawer<SummaryFieldFilter>(s);
    ASSERT_TRUE(summary);
    summary->tap("type");
    summary->tap("employe_id");
    ASSERT_TRUE(waitUntil([&] { return server.requestCount(listPath) == 5; }));
    const SearchVoPtr held = (*s->searchDataHolder())["groupFields"];
    ASSERT_TRUE(held);
    EXPECT_EQ(held->value(), JsonValue(JsonArray{JsonValue("employe_id"), JsonValue("type")}));
    EXPECT_EQ(held->text(), std::optional<QString>("员工;类型"));
    shoot(window.get(), QStringLiteral("filter_drawer_filters"));
    summary->tap("type");
    summary->tap("employe_id");
    EXPECT_FALSE((*s->searchDataHolder())["groupFields"]);

    // Side conditions light the filter entry; "重    置" clears them all.
    auto* bar = s->findChild<SearchWidget*>();
    EXPECT_TRUE(bar->sideActive());
    QTest::mouseClick(s->filterDrawer()->resetButton(), Qt::LeftButton);
    EXPECT_FALSE(bar->sideActive());
}
