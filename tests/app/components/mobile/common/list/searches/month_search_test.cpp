#include "components/mobile/common/list/searches/month_search.h"
#include "components/mobile/common/list/searches/search_widget.h"
#include "components/mobile/common/my_modal_bottom_sheet.h"
#include "utils/detached_task.h"

#include "app/components/mobile/common/list/mobile_list_test_support.h"
#include "fake_clock.h"

#include <QScrollArea>
#include <QScrollBar>

TEST(MonthSheet, TextsAndInitialMonths) {
    EXPECT_EQ(SheetMonthNum::monthText(202503), QStringLiteral("2025-03"));
    EXPECT_EQ(SheetMonthNum::monthText(199812), QStringLiteral("1998-12"));
    struct Case {
        std::optional<QString> value;
        std::optional<int> month;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {QString(), std::nullopt},
        {QStringLiteral("2025-03"), 202503},
        {QStringLiteral("2024-11-30"), 202411},
        {QStringLiteral("2025-"), std::nullopt},
        {QStringLiteral("-"), std::nullopt},
        {QStringLiteral("20x5-03"), std::nullopt},
        {QStringLiteral("202503"), 202503},
        {QStringLiteral("三月"), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SheetMonthNumWrap::initialMonthOf(c.value), c.month)
            << c.value.value_or("<none>").toStdString();
    EXPECT_EQ(ScrollUtils::jumpOffset(11, 50, 10000), 400) << "December fourth from the top";
    EXPECT_EQ(ScrollUtils::jumpOffset(11, 50, 250), 250) << "or as far as the list goes";
    EXPECT_EQ(ScrollUtils::jumpOffset(1, 50, 1000), 0);
    // Any year can be picked: the list reaches the selection and today.
    EXPECT_EQ(SheetMonthNum::yearsAround(1998, 2026).first(), 1998);
    EXPECT_EQ(SheetMonthNum::yearsAround(2131, 2026).last(), 2131);
    EXPECT_EQ(SheetMonthNum::yearsAround(std::nullopt, 2026).first(), 2000);
    EXPECT_TRUE(SheetMonthNum::yearsAround(std::nullopt, 2026).contains(2050));
}

class MonthSearchTest : public MobileListTest {
protected:
    FakeClock clock{QDateTime(QDate(2026, 7, 15), QTime(9, 0), QTimeZone::utc())};

    SheetMonthNumWrap* openSheet(WeekNumSearch* search) {
        startDetached(search->tap());
        SheetMonthNumWrap* wrap = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            wrap = nullptr;
            for (auto* candidate : window->findChildren<SheetMonthNumWrap*>())
                if (auto* route = ModalBottomSheetRoute::of(candidate); route && !route->isPopped())
                    wrap = candidate;
            return wrap && ModalBottomSheetRoute::of(wrap)->progress() == 1.0;
        }));
        return wrap;
    }
    bool sheetsGone() {
        return waitUntil([&] { return window->findChildren<ModalBottomSheetRoute*>().isEmpty(); });
    }
};

TEST_F(MonthSearchTest, PickAMonthKeepItAcrossYearsAndReset) {
    server.route(listPath, [](const RecordedRequest&) { return FakeReply::json(mobileListPage({"一"})); });
    MonthNumSearchWrap* search = nullptr;
    AppListScaffoldConfig config;
    config.searchBuilder = [&](AppListScaffold& state) {
        search = new MonthNumSearchWrap(state, clock);
        return new SearchWidget(nullptr, {search}, true, state);
    };
    AppListScaffold* s = scaffold(std::move(config));
    ASSERT_TRUE(waitUntil([&] { return server.requestCount(listPath) == 1 && !s->loading(); }));
    EXPECT_EQ(search->labelText(), QStringLiteral("月 份"));

    SheetMonthNumWrap* wrap = openSheet(search);
    ASSERT_TRUE(wrap);
    SheetMonthNum* sheet = wrap->sheet();
    EXPECT_EQ(sheet->headerText(), QStringLiteral("选中月份：<b>2026-07</b>"));
    EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("sheetMonthNow"))->text(),
              QStringLiteral("当前：2026-07"));
    EXPECT_EQ(sheet->highlightedYear(), std::optional<int>(2026));
    EXPECT_EQ(sheet->markedMonth(), std::optional<int>(7));
    EXPECT_TRUE(sheet->findChild<QLabel*>(QStringLiteral("sheetMonthCheck")));
    clock.advance(std::chrono::milliseconds(100));
    processEventsFor(std::chrono::milliseconds(10));
    const int yearIndex = static_cast<int>(sheet->years().indexOf(2026));
    EXPECT_EQ(sheet->yearList()->verticalScrollBar()->value(),
              std::min((yearIndex - 3) * 50, sheet->yearList()->verticalScrollBar()->maximum()));
    shoot(window.get(), QStringLiteral("month_sheet"));

    // 2027, then confirm: the month stays across the year change.
    sheet->tapYear(2027);
    EXPECT_EQ(sheet->markedMonth(), std::nullopt) << "the marker belongs to the current year";
    sheet->confirm();
    ASSERT_TRUE(waitUntil([&] { return server.requestCount(listPath) == 2; }));
    EXPECT_EQ(listBodies().last().value(u"simple#months").toString(), QStringLiteral("2027-07"));
    EXPECT_FALSE((*s->searchDataHolder())["simple#months"]->isSider());
    ASSERT_TRUE(waitUntil([&] { return search->labelText() == u"2027-07"; }));

    // A month tap picks and closes at once.
    ASSERT_TRUE(sheetsGone());
    wrap = openSheet(search);
    ASSERT_TRUE(wrap);
    EXPECT_EQ(wrap->sheet()->highlightedYear(), std::optional<int>(2027));
    wrap->sheet()->tapMonth(3);
    ASSERT_TRUE(waitUntil([&] { return server.requestCount(listPath) == 3; }));
    EXPECT_EQ(listBodies().last().value(u"simple#months").toString(), QStringLiteral("2027-03"));

    // Reset removes the condition.
    ASSERT_TRUE(sheetsGone());
    wrap = openSheet(search);
    ASSERT_TRUE(wrap);
    wrap->sheet()->reset();
    ASSERT_TRUE(waitUntil([&] { return server.requestCount(listPath) == 4; }));
    EXPECT_FALSE(listBodies().last().contains(u"simple#months"));
    ASSERT_TRUE(waitUntil([&] { return search->labelText() == u"月 份"; }));

    // Dismissed: nothing changes.
    ASSERT_TRUE(sheetsGone());
    wrap = openSheet(search);
    ASSERT_TRUE(wrap);
    ModalBottomSheetRoute::of(wrap)->pop();
    processEventsFor(std::chrono::milliseconds(50));
    EXPECT_EQ(server.requestCount(listPath), 4);
}

TEST_F(MonthSearchTest, AMonthBeforeTwoThousandAndTwentyFiveCanBeKept) {
    server.route(listPath, [](const RecordedRequest&) { return FakeReply::json(mobileListPage({"一"})); });
    WeekNumSearch* search = nullptr;
    AppListScaffoldConfig config;
    config.initialConditions = {
        std::make_shared<SearchVo>("simple#months", "月 份", "1998-11", JsonValue("1998-11"))};
    config.searchBuilder = [&](AppListScaffold& state) {
        search = new WeekNumSearch(QStringLiteral("月 份"), QStringLiteral("simple#months"), state, clock);
        return search;
    };
    AppListScaffold* s = scaffold(std::move(config));
    ASSERT_TRUE(waitUntil([&] { return server.requestCount(listPath) == 1 && !s->loading(); }));
    EXPECT_EQ(search->currentMonth(), std::nullopt) << "a text that is not an integer reads as no month";
    EXPECT_EQ(search->labelText(), QStringLiteral("月 份"));
    s->searchDataHolder()->add(std::make_shared<ValueSearchVo>("simple#months", "月 份", "1998-11", false));
    s->emitConditionKey("simple#months");
    EXPECT_EQ(search->labelText(), QStringLiteral("1998-11"));
    SheetMonthNumWrap* wrap = openSheet(search);
    ASSERT_TRUE(wrap);
    EXPECT_EQ(wrap->sheet()->highlightedYear(), std::optional<int>(1998));
    EXPECT_EQ(wrap->sheet()->month(), std::optional<int>(11));
    wrap->sheet()->confirm();
    ASSERT_TRUE(waitUntil([&] { return server.requestCount(listPath) == 2; }));
    EXPECT_EQ(listBodies().last().value(u"simple#months").toString(), QStringLiteral("1998-11"));
}

TEST_F(MonthSearchTest, DecemberIsScrolledFourthFromTheTop) {
    SheetMonthNum sheet(202612, {}, clock);
    sheet.resize(390, 300);
    sheet.show();
    processEventsFor(std::chrono::milliseconds(10));
    EXPECT_EQ(sheet.monthList()->verticalScrollBar()->value(), 0) << "not before 100 ms";
    clock.advance(std::chrono::milliseconds(100));
    const QScrollBar* bar = sheet.monthList()->verticalScrollBar();
    EXPECT_EQ(bar->value(), std::min(8 * 50, bar->maximum()));
    EXPECT_GT(bar->value(), 0);
}
