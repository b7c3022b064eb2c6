#include "components/mobile/common/list/filter_drawer.h"
#include "components/mobile/common/list/searches/dictionary_search.h"
#include "components/mobile/common/list/searches/local_searches.h"
#include "components/mobile/common/list/searches/search_widget.h"
#include "components/mobile/common/list/searches/sheet_local_vo.h"
#include "components/mobile/common/list/searches/unified_local_search.h"
#include "components/mobile/common/my_modal_bottom_sheet.h"
#include "utils/detached_task.h"

#include "app/components/mobile/common/list/mobile_list_test_support.h"

#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

namespace {
// Records of `ns` named as given, ids "<ns>-<index>".
QList<BasicLocalVoPtr> localSearchRecords(BlocProvider& provider, const QString& ns,
                                          const QStringList& names) {
    QList<BasicLocalVoPtr> out;
    for (int i = 0; i < names.size(); ++i) {
        BasicLocalVoPtr record = mobileListRecord(ns + u'-' + QString::number(i), names[i]);
        provider.local(ns)->add(record);
        out << record;
    }
    return out;
}
}  // namespace

class LocalSearchTest : public MobileListTest {
protected:
    template <class T>
    T* waitForSheet() {
        T* sheet = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            sheet = nullptr;
            for (T* candidate : window->findChildren<T*>())
                if (auto* route = ModalBottomSheetRoute::of(candidate);
                    route && !route->isPopped() && route->progress() == 1.0)
                    sheet = candidate;
            return sheet != nullptr;
        }));
        return sheet;
    }
    bool sheetsGone() {
        return waitUntil([&] { return window->findChildren<ModalBottomSheetRoute*>().isEmpty(); });
    }
    AppListScaffold* listWith(std::function<QWidget*(AppListScaffold&)> searchBuilder) {
        server.route(listPath,
                     [](const RecordedRequest&) { return FakeReply::json(mobileListPage({"一"})); });
        AppListScaffoldConfig config;
        config.searchBuilder = std::move(searchBuilder);
        config.filterBuilder = [](QWidget*, AppListScaffold&) { return QList<QWidget*>{new TeamSearch}; };
        AppListScaffold* s = scaffold(std::move(config));
        EXPECT_TRUE(waitUntil([&] { return !s->loading() && server.requestCount(listPath) == 1; }));
        return s;
    }
};

TEST(SheetLocalVoFilter, IsACaseSensitiveSubstringOfTheName) {
    QList<BasicLocalVoPtr> records{mobileListRecord("1", "Gear A"), mobileListRecord("2", "gear b"),
                                   mobileListRecord("3", "轴承")};
    auto names = [](const QList<BasicLocalVoPtr>& list) {
        QStringList out;
        for (const auto& r : list)
            out << *r->name;
        return out;
    };
    EXPECT_EQ(names(SheetLocalVo::filterByName(records, std::nullopt)).size(), 3);
    EXPECT_EQ(names(SheetLocalVo::filterByName(records, QString())).size(), 3);
    EXPECT_EQ(names(SheetLocalVo::filterByName(records, QStringLiteral("gear"))), QStringList{"gear b"});
    EXPECT_EQ(names(SheetLocalVo::filterByName(records, QStringLiteral("轴"))), QStringList{"轴承"});
    EXPECT_TRUE(SheetLocalVo::filterByName(records, QStringLiteral("GEAR")).isEmpty());
    EXPECT_EQ(names(SheetLocalVo::filterByName(records, QStringLiteral(" A"))), QStringList{"Gear A"})
        << "no trimming";
}

TEST_F(LocalSearchTest, TheSheetBuildsTenRowsAtATimeAndFiltersByName) {
    QStringList names;
    for (int i = 0; i < 25; ++i)
        names << QStringLiteral("班组%1").arg(i, 2, 10, QLatin1Char('0'));
    localSearchRecords(*provider, "team", names);
    provider->local("team")->add(CoreStateTestRecord::make("off", "停用班组"));
    std::static_pointer_cast<CoreStateTestRecord>(provider->local("team")->get(QStringLiteral("off")))->sts =
        "N";
    window->show();
    SheetLocalVoConfig config;
    config.title = QStringLiteral("工作组");
    config.ns = QStringLiteral("team");
    config.multiple = true;
    config.voTest = [](const BasicLocalVoPtr& r) { return *r->name != u"班组24"; };
    auto* sheet = new SheetLocalVo(config, window.get());
    sheet->setFixedHeight(360);
    layout->addWidget(sheet);
    processEventsFor(std::chrono::milliseconds(20));
    EXPECT_EQ(sheet->filterField()->placeholderText(), QStringLiteral("输入工作组名称"));
    EXPECT_EQ(sheet->filteredValues().size(), 24) << "enabled records that pass the test";
    EXPECT_EQ(sheet->rowNames().size(), 10);
    QScrollBar* bar = sheet->listArea()->verticalScrollBar();
    // The user scrolls to the end (again, once the grown list is laid out).
    auto scrollToEnd = [&] {
        bar->setValue(bar->maximum());
        return sheet->shownCount();
    };
    ASSERT_TRUE(waitUntil([&] { return scrollToEnd() >= 20; }));
    EXPECT_EQ(sheet->shownCount(), 20);
    ASSERT_TRUE(waitUntil([&] { return scrollToEnd() == 30; }));
    EXPECT_EQ(sheet->rowNames().size(), 24);
    sheet->filterField()->setText(QStringLiteral("班组1"));
    EXPECT_EQ(sheet->rowNames().size(), 10);
    EXPECT_EQ(sheet->shownCount(), 30) << "filtering keeps the grown count";
    sheet->filterField()->setText(QStringLiteral("xyz"));
    EXPECT_TRUE(sheet->rowNames().isEmpty());
    ASSERT_TRUE(sheet->findChild<QLabel*>(QStringLiteral("sheetEmptyText")));
    EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("sheetEmptyText"))->text(),
              QStringLiteral("暂无数据"));
}

TEST_F(LocalSearchTest, SheetPicksChipsAndAnswers) {
    const QList<BasicLocalVoPtr> records = localSearchRecords(*provider, "team", {"一组", "二组", "三组"});
    // Several: a tap picks, a second unpicks, a chip's delete unpicks; confirm answers the picks.
    SheetLocalVoConfig several;
    several.ns = QStringLiteral("team");
    several.multiple = true;
    several.values = QList<BasicLocalVoPtr>{records[2]};
    SheetLocalVo multi(several);
    ASSERT_TRUE(multi.tapRow(QStringLiteral("team-0")));
    ASSERT_TRUE(multi.tapRow(QStringLiteral("team-1")));
    ASSERT_TRUE(multi.tapRow(QStringLiteral("team-0")));
    EXPECT_EQ(multi.selectedList().size(), 2);
    multi.removePick(QStringLiteral("team-2"));
    EXPECT_FALSE(multi.isSelected(records[2]));
    multi.confirm();
    const auto* picks = std::any_cast<QList<BasicLocalVoPtr>>(&multi.answer());
    ASSERT_TRUE(picks);
    ASSERT_EQ(picks->size(), 1);
    EXPECT_EQ(*picks->first()->id, QStringLiteral("team-1"));
    EXPECT_EQ(several.values->size(), 1) << "the caller's list is not touched";
    SheetLocalVo multiReset(several);
    multiReset.reset();
    ASSERT_TRUE(std::any_cast<QList<BasicLocalVoPtr>>(&multiReset.answer()));
    EXPECT_TRUE(std::any_cast<QList<BasicLocalVoPtr>>(multiReset.answer()).isEmpty());

    // One: confirm without a tap answers the value it opened with, or nothing.
    SheetLocalVoConfig one;
    one.ns = QStringLiteral("team");
    one.value = records[1];
    SheetLocalVo single(one);
    single.confirm();
    ASSERT_TRUE(std::any_cast<VoWrap<BasicLocalVoPtr>>(&single.answer()));
    EXPECT_EQ(*(*std::any_cast<VoWrap<BasicLocalVoPtr>>(single.answer()).vo)->id, QStringLiteral("team-1"));
    one.value = std::make_shared<CoreStateTestRecord>();  // no id: no pick
    SheetLocalVo empty(one);
    EXPECT_TRUE(empty.selectedList().isEmpty());
    empty.confirm();
    EXPECT_FALSE(std::any_cast<VoWrap<BasicLocalVoPtr>>(empty.answer()).vo.has_value());
    SheetLocalVo tapped(one);
    ASSERT_TRUE(tapped.tapRow(QStringLiteral("team-2")));
    EXPECT_EQ(*(*std::any_cast<VoWrap<BasicLocalVoPtr>>(tapped.answer()).vo)->id, QStringLiteral("team-2"));
}

TEST_F(LocalSearchTest, SearchModeSinglePickWritesALocalConditionAndReloads) {
    localSearchRecords(*provider, "partner", {"华东精密机械", "四海"});
    PartnerSearch* search = nullptr;
    AppListScaffold* s = listWith([&](AppListScaffold& state) {
        search = new PartnerSearch(&state);
        return new SearchWidget(
            nullptr,
            {search, new ManagedAreaSearch(&state, true, "关联节点辖区", "relatedNodeStock.managedAreaId")},
            true, state);
    });
    EXPECT_EQ(search->shownLabel(), QStringLiteral("加工商"));
    startDetached(search->tap());
    SheetLocalVo* sheet = waitForSheet<SheetLocalVo>();
    ASSERT_TRUE(sheet);
    shoot(window.get(), QStringLiteral("local_search_sheet"));
    ASSERT_TRUE(sheet->tapRow(QStringLiteral("partner-1")));  // sorted by name: 华东…, 四海
    ASSERT_TRUE(waitUntil([&] { return server.requestCount(listPath) == 2; }));
    const SearchVoPtr held = (*s->searchDataHolder())[QStringLiteral("simple#partnerId")];
    ASSERT_TRUE(held);
    EXPECT_EQ(held->value().toString(), QStringLiteral("partner-1"));
    EXPECT_EQ(held->text(), std::optional<QString>(QStringLiteral("四海")));
    EXPECT_FALSE(held->isSider());
    EXPECT_EQ(listBodies().last().value(u"simple#partnerId").toString(), QStringLiteral("partner-1"));
    ASSERT_TRUE(waitUntil([&] { return search->shownLabel() == u"四海"; }));

    // A five-character name shows its first four.
    ASSERT_TRUE(sheetsGone());
    startDetached(search->tap());
    sheet = waitForSheet<SheetLocalVo>();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(sheet->tapRow(QStringLiteral("partner-0")));
    ASSERT_TRUE(waitUntil([&] { return search->shownLabel() == u"华东精密"; }));
    EXPECT_TRUE(search->display().hasValue);

    // The managed-area search's keys follow its property.
    EXPECT_EQ(ManagedAreaSearch(s, false, "辖区", "relatedNodeStock.managedAreaId").config().searchKey,
              std::optional<QString>("simple#relatedNodeStock.managedAreaId"));
    EXPECT_EQ(ManagedAreaSearch(s, true, "辖区", "relatedNodeStock.managedAreaId").config().multiSearchKey,
              std::optional<QString>("in#relatedNodeStock.managedAreaId"));
    shoot(window.get(), QStringLiteral("search_bar"));
}

TEST_F(LocalSearchTest, SearchModeSeveralResetRemovesAndDismissKeeps) {
    localSearchRecords(*provider, "processTemplate", {"车削", "铣削"});
    AppListScaffold* s =
        listWith([](AppListScaffold& state) { return new SearchWidget(nullptr, {}, true, state); });
    s->openEndDrawer();
    auto* search = s->filterDrawer()->findChild<BaseLocalSearch*>();
    ASSERT_TRUE(search);
    EXPECT_EQ(search->config().name, QStringLiteral("工作组"));
    auto* templates = new TemplateSearch(s->filterDrawer()->panel());
    templates->show();
    startDetached(templates->tap());
    SheetLocalVo* sheet = waitForSheet<SheetLocalVo>();
    ASSERT_TRUE(sheet);
    sheet->tapRow(QStringLiteral("processTemplate-0"));
    sheet->tapRow(QStringLiteral("processTemplate-1"));
    sheet->confirm();
    ASSERT_TRUE(waitUntil([&] { return server.requestCount(listPath) == 2; }));
    EXPECT_EQ(listBodies().last().value(u"in#templateId").toArray().size(), 2);
    ASSERT_TRUE(waitUntil([&] { return templates->shownLabel() == u"车削,铣削"; }));
    EXPECT_FALSE(s->searchDataHolder()->searchData().contains(QStringLiteral("simple#templateId")));
    shoot(window.get(), QStringLiteral("filter_drawer_row_cells"));

    // Dismissed: nothing changes, no reload.
    ASSERT_TRUE(sheetsGone());
    startDetached(templates->tap());
    sheet = waitForSheet<SheetLocalVo>();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->selectedList().size(), 2) << "the sheet starts with the held picks";
    ModalBottomSheetRoute::of(sheet)->pop();
    processEventsFor(std::chrono::milliseconds(50));
    EXPECT_EQ(server.requestCount(listPath), 2);
    EXPECT_TRUE(s->searchDataHolder()->searchData().contains(QStringLiteral("in#templateId")));

    // Reset: the condition goes and the list reloads.
    ASSERT_TRUE(sheetsGone());
    startDetached(templates->tap());
    sheet = waitForSheet<SheetLocalVo>();
    ASSERT_TRUE(sheet);
    sheet->reset();
    ASSERT_TRUE(waitUntil([&] { return server.requestCount(listPath) == 3; }));
    EXPECT_FALSE(s->searchDataHolder()->searchData().contains(QStringLiteral("in#templateId")));
    ASSERT_TRUE(waitUntil([&] { return templates->shownLabel() == u"请选择"; }));
}

TEST_F(LocalSearchTest, ValueModeShowsTheOwnersValueAndValidatesOnlyWhenRequired) {
    localSearchRecords(*provider, "employe", {"张三", "李四"});
    auto make = [](std::optional<QString> value, std::optional<bool> required) {
        UnifiedLocalSearchConfig c;
        c.name = QStringLiteral("员工");
        c.ns = QStringLiteral("employe");
        c.style = SearchDisplayStyle::formCell;
        c.value = std::move(value);
        c.isRequired = required;
        c.validator = [](const QString& text) {
            return text.isEmpty() ? QStringLiteral("请选择") : QString();
        };
        return c;
    };
    UnifiedLocalSearch empty(make(QString(), false));
    EXPECT_FALSE(empty.display().hasValue);
    EXPECT_EQ(empty.shownLabel(), QStringLiteral("请选择员工"));
    EXPECT_TRUE(empty.validate()) << "not required: never an error";
    UnifiedLocalSearch required(make(QString(), true));
    EXPECT_FALSE(required.validate());
    EXPECT_EQ(required.errorText(), QStringLiteral("请选择"));
    UnifiedLocalSearch unknown(make(QStringLiteral("gone"), true));
    EXPECT_TRUE(unknown.display().hasValue);
    EXPECT_EQ(unknown.display().shownText, QString());
    EXPECT_EQ(unknown.display().fieldValue, QStringLiteral("gone"));
    UnifiedLocalSearch known(make(QStringLiteral("employe-1"), true));
    EXPECT_EQ(known.shownLabel(), QStringLiteral("李四"));

    // A pick reaches the owner through the callback.
    BasicLocalVoPtr picked;
    UnifiedLocalSearchConfig c = make(std::nullopt, true);
    c.onChanged = [&](const BasicLocalVoPtr& r) { picked = r; };
    c.openSheet = [](QWidget*, SheetLocalVoConfig config) -> QCoro::Task<std::optional<std::any>> {
        EXPECT_FALSE(config.multiple);
        co_return std::any(VoWrap<BasicLocalVoPtr>{mobileListRecord("employe-0", "张三")});
    };
    UnifiedLocalSearch picker(c);
    awaitTask(picker.tap());
    ASSERT_TRUE(picked);
    EXPECT_EQ(*picked->id, QStringLiteral("employe-0"));
    EXPECT_TRUE(picker.errorText().isEmpty());
}

TEST_F(LocalSearchTest, TheFilterEntryLightsOnlyForSideConditions) {
    SearchWidget* bar = nullptr;
    AppListScaffold* s = listWith([&](AppListScaffold& state) {
        bar = new SearchWidget(nullptr, {new EmployeSearch(&state)}, true, state);
        return bar;
    });
    EXPECT_FALSE(bar->sideActive());
    s->searchDataHolder()->add(std::make_shared<ValueSearchVo>("simple#months", "月 份", "2025-03", false));
    EXPECT_FALSE(bar->sideActive());
    EXPECT_FALSE(bar->filterLabel()->styleSheet().contains("2B85E4"));
    s->searchDataHolder()->add(std::make_shared<ValueSearchVo>("like#name#3", "工序名称", "车"));
    EXPECT_TRUE(bar->sideActive());
    EXPECT_TRUE(bar->filterLabel()->styleSheet().contains("2B85E4"));
    s->searchDataHolder()->remove("like#name#3");
    EXPECT_FALSE(bar->filterLabel()->styleSheet().contains("2B85E4"));
    QTest::mouseClick(bar->filterEntry(), Qt::LeftButton);
    EXPECT_NE(s->filterDrawer(), nullptr);
}

TEST_F(LocalSearchTest, DictionarySearchOffersAllowedEntriesAndWritesThePick) {
    routeDictionary("biz_alloc_type", {{"CW", "出库"}, {"RG", "入库"}, {"CGT", "采购退货"}, {"RW", "退库"}});
    DictionarySearch* search = nullptr;
    AppListScaffold* s = listWith([&](AppListScaffold& state) {
        search = new DictionarySearch("出入类型", "biz_alloc_type", "simple#allocType", &state,
                                      QSet<QString>{"RG", "CGT"});
        return new SearchWidget(nullptr, {search}, true, state);
    });
    // A condition restored without its entry shows the entry's text once the dictionary is there.
    auto restored = std::make_shared<SearchVo>("simple#allocType", "出入类型", std::nullopt, JsonValue("CW"));
    s->searchDataHolder()->add(restored);
    s->emitConditionKey("simple#allocType");
    ASSERT_TRUE(waitUntil([&] { return search->labelText() == u"出库"; }));
    EXPECT_TRUE(search->labelIsBlue());

    startDetached(search->tap());
    SheetDictionary* sheet = waitForSheet<SheetDictionary>();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->rowTexts(), (QStringList{"入库", "采购退货"}));
    shoot(window.get(), QStringLiteral("dictionary_sheet"));
    ASSERT_TRUE(sheet->tapRow("CGT"));
    ASSERT_TRUE(waitUntil([&] { return server.requestCount(listPath) == 2; }));
    EXPECT_EQ(listBodies().last().value(u"simple#allocType").toString(), QStringLiteral("CGT"));
    EXPECT_FALSE((*s->searchDataHolder())["simple#allocType"]->isSider());
    ASSERT_TRUE(waitUntil([&] { return search->labelText() == u"采购退货"; }));

    // Picking the picked entry again stores it again and reloads.
    ASSERT_TRUE(sheetsGone());
    startDetached(search->tap());
    sheet = waitForSheet<SheetDictionary>();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(sheet->tapRow("CGT"));
    ASSERT_TRUE(waitUntil([&] { return server.requestCount(listPath) == 3; }));

    // Reset removes the condition.
    ASSERT_TRUE(sheetsGone());
    startDetached(search->tap());
    sheet = waitForSheet<SheetDictionary>();
    ASSERT_TRUE(sheet);
    sheet->reset();
    ASSERT_TRUE(waitUntil([&] { return server.requestCount(listPath) == 4; }));
    EXPECT_FALSE(listBodies().last().contains(u"simple#allocType"));
    ASSERT_TRUE(waitUntil([&] { return search->labelText() == u"出入类型"; }));
    EXPECT_FALSE(search->labelIsBlue());
}

TEST(DictionarySearchValue, HeldEntryThenDictionaryThenNothing) {
    DictionaryEntries dictionary;
    DictionaryVo cw;
    cw.value = "CW";
    cw.text = "出库";
    dictionary.insert("CW", cw);
    DictionaryVo held;
    held.value = "XX";
    held.text = "保留";
    EXPECT_EQ(
        DictionarySearch::getValue(std::make_shared<DictionarySearchVo>(held, "k", "n", false), std::nullopt)
            ->text,
        std::optional<QString>("保留"));
    EXPECT_EQ(DictionarySearch::getValue(std::make_shared<SearchVo>("k", "n", std::nullopt, JsonValue("CW")),
                                         dictionary)
                  ->text,
              std::optional<QString>("出库"));
    EXPECT_FALSE(DictionarySearch::getValue(
        std::make_shared<SearchVo>("k", "n", std::nullopt, JsonValue("ZZ")), dictionary));
    EXPECT_FALSE(DictionarySearch::getValue(nullptr, dictionary));
}
