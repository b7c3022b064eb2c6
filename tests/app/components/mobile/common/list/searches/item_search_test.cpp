#include "components/mobile/common/list/searches/item_search_re.h"
#include "components/mobile/common/list/searches/search_widget.h"
#include "model/biz/item_vo.h"
#include "state/user_detail_bloc.h"
#include "utils/app_preferences.h"

#include "app/components/mobile/common/list/mobile_list_test_support.h"
#include "fake_clock.h"

#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

TEST(ItemSearchHighlight, SectionsAreFoundAndMerged) {
    struct Case {
        QString name;
        QStringList keywords;
        QList<Section> sections;
    };
    const QList<Case> cases = {
        {"Steel Gear Box", {"gear", "box"}, {{6, 10}, {11, 14}}},
        {"Steel Gear Box", {"GEAR"}, {{6, 10}}},
        {"aaaa", {"aa"}, {{0, 4}}},                   // non-overlapping matches that touch join
        {"abcabc", {"bc", "ab"}, {{0, 6}}},           // overlapping stretches merge
        {"齿轮箱 齿轮", {"齿轮"}, {{0, 2}, {4, 6}}},  // every occurrence
        {"轴承", {"齿轮"}, {}},
        {"ab cd", {"b c"}, {{1, 4}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SelectItemRe::highlightSections(c.name, c.keywords), c.sections) << c.name.toStdString();
    EXPECT_EQ((Section{3, 7}).toString(), QStringLiteral("Section{start: 3, end: 7}"));
}

TEST(ItemSearchFilter, KeywordsMatchInAnyOrderIgnoringCase) {
    EXPECT_EQ(SelectItemRe::keywordsOf(QString()), std::nullopt);
    EXPECT_EQ(SelectItemRe::keywordsOf(QStringLiteral("  齿轮  A ")), (QStringList{"齿轮", "A"}));
    EXPECT_TRUE(SelectItemRe::matches(QStringLiteral("A型 齿轮箱"), {"齿轮", "a"}));
    EXPECT_TRUE(SelectItemRe::matches(QStringLiteral("gearbox"), {"BOX", "gear"}));
    EXPECT_FALSE(SelectItemRe::matches(QStringLiteral("gearbox"), {"gear", "shaft"}));
    EXPECT_TRUE(SelectItemRe::matches(QStringLiteral("anything"), {"\t"})) << "blank words are skipped";
}

TEST(ItemSearchHistoryTest, NewestLastAtMostThreeAndStoredAsJson) {
    QList<HistoryObj> historys;
    ItemSearchHistory::record(historys, QStringLiteral("齿轮"), QStringLiteral("I1"), nullptr);
    ItemSearchHistory::record(historys, QStringLiteral("轴"), std::nullopt, nullptr);
    ItemSearchHistory::record(historys, QStringLiteral("齿轮"), QStringLiteral("I1"), nullptr);
    EXPECT_EQ(historys, (QList<HistoryObj>{{"轴", std::nullopt}, {"齿轮", "I1"}}))
        << "no second entry for the item";
    ItemSearchHistory::record(historys, QString(), std::nullopt, nullptr);
    EXPECT_EQ(historys.size(), 2) << "an empty text records nothing";
    ItemSearchHistory::record(historys, QStringLiteral("轴"), QStringLiteral("I2"), nullptr);
    ItemSearchHistory::record(historys, QStringLiteral("法兰"), std::nullopt, nullptr);
    EXPECT_EQ(historys, (QList<HistoryObj>{{"齿轮", "I1"}, {"轴", "I2"}, {"法兰", std::nullopt}}));
    EXPECT_EQ(ItemSearchHistory::encode({"轴", std::nullopt}),
              QStringLiteral(R"({"text":"轴","itemId":null})"));
    EXPECT_EQ(ItemSearchHistory::encode({"齿轮", "I1"}), QStringLiteral(R"({"text":"齿轮","itemId":"I1"})"));
}

class ItemSearchTest : public MobileListTest {
protected:
    FakeClock clock;
    ItemSearchRe* box = nullptr;
    AppListScaffold* list = nullptr;

    void addItems(int count, const QString& prefix) {
        for (int i = 0; i < count; ++i) {
            auto item = std::make_shared<ItemVo>();
            item->id = QStringLiteral("%1-%2").arg(prefix).arg(i);
            item->name = QStringLiteral("%1 %2").arg(prefix).arg(i, 2, 10, QLatin1Char('0'));
            item->sts = QStringLiteral("Y");
            provider->local(QStringLiteral("item"))->add(item);
        }
    }
    void openList() {
        server.route(listPath,
                     [](const RecordedRequest&) { return FakeReply::json(mobileListPage({"一"})); });
        AppListScaffoldConfig config;
        config.searchBuilder = [this](AppListScaffold& state) {
            box = new ItemSearchRe("simple#itemId", "itemId#itemName", "物件", state, clock);
            return new SearchWidget(box, {}, true, state);
        };
        list = scaffold(std::move(config));
        ASSERT_TRUE(waitUntil([&] { return server.requestCount(listPath) == 1 && !list->loading(); }));
    }
    void type(SelectItemRe* page, const QString& text) {
        page->field()->setText(text);
        clock.advance(std::chrono::milliseconds(300));
    }
};

TEST_F(ItemSearchTest, FilteringExpandingAndPickingAnItem) {
    addItems(60, QStringLiteral("齿轮"));
    addItems(2, QStringLiteral("轴承"));
    openList();
    SelectItemRe* page = box->openPage();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->matchedItems().size(), 62);
    type(page, QStringLiteral("齿"));
    clock.advance(std::chrono::milliseconds(0));
    type(page, QStringLiteral("齿轮"));
    EXPECT_EQ(page->matchedItems().size(), 60);
    EXPECT_EQ(page->rowTexts().size(), 3);
    EXPECT_EQ(page->rowTexts().first(), QStringLiteral("<b style=\"color:#2B85E4\">齿轮</b> 00"));
    EXPECT_EQ(page->expandText(), QStringLiteral("展开更多(57) ▾"));
    page->expandMore();
    EXPECT_EQ(page->rowTexts().size(), 53);
    EXPECT_EQ(page->expandText(), QStringLiteral("展开更多(7) ▾"));
    page->expandMore();
    EXPECT_EQ(page->rowTexts().size(), 60);
    EXPECT_EQ(page->expandText(), QString());
    QTest::mousePress(page->field(), Qt::LeftButton);
    EXPECT_EQ(page->maxLen(), 3) << "a tap on the field shows three again";
    // A pause shorter than 300 ms filters nothing; a word in another order still matches.
    page->field()->setText(QStringLiteral("05 齿轮"));
    clock.advance(std::chrono::milliseconds(299));
    EXPECT_EQ(page->matchedItems().size(), 60);
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(page->matchedItems().size(), 1);
    shoot(window.get(), QStringLiteral("item_picker"));

    QPointer<SelectItemRe> guard(page);
    ASSERT_TRUE(page->tapItem(QStringLiteral("齿轮-5")));
    ASSERT_TRUE(waitUntil([&] { return server.requestCount(listPath) == 2; }));
    EXPECT_TRUE(waitUntil([&] { return guard.isNull(); })) << "picking closes the page";
    const JsonObject body = listBodies().last();
    EXPECT_EQ(body.value(u"simple#itemId").toString(), QStringLiteral("齿轮-5"));
    EXPECT_FALSE(body.contains(u"itemId#itemName"));
    EXPECT_EQ(box->field()->text(), QStringLiteral("齿轮 05"));
    EXPECT_FALSE((*list->searchDataHolder())["simple#itemId"]->isSider());
    shoot(window.get(), QStringLiteral("item_search_box"));
}

TEST_F(ItemSearchTest, FreeTextHistoryChipsAndClear) {
    addItems(3, QStringLiteral("法兰"));
    openList();
    // Item A, then free text B, then item A again: A, then B with its star.
    SelectItemRe* page = box->openPage();
    ASSERT_TRUE(page->tapItem(QStringLiteral("法兰-0")));
    ASSERT_TRUE(waitUntil([&] { return server.requestCount(listPath) == 2; }));
    // The picked item's search must have landed before the mask is judged below.
    ASSERT_TRUE(waitUntil([&] { return !list->loading(); }));
    page = box->openPage();
    EXPECT_EQ(page->field()->text(), QStringLiteral("法兰 00"));
    type(page, QStringLiteral("不锈钢"));
    EXPECT_TRUE(page->findChild<QLabel*>(QStringLiteral("selectItemNoMatch")));
    page->tapFreeText();
    EXPECT_FALSE(list->loading()) << "a free-text search shows no mask";
    ASSERT_TRUE(waitUntil([&] { return server.requestCount(listPath) == 3; }));
    EXPECT_EQ(listBodies().last().value(u"itemId#itemName").toString(), QStringLiteral("不锈钢"));
    EXPECT_FALSE(listBodies().last().contains(u"simple#itemId"));
    processEventsFor(std::chrono::milliseconds(0));
    page = box->openPage();
    EXPECT_EQ(page->field()->text(), QStringLiteral("不锈钢"));
    type(page, QString());
    ASSERT_TRUE(page->tapItem(QStringLiteral("法兰-0")));
    ASSERT_TRUE(waitUntil([&] { return server.requestCount(listPath) == 4; }));
    EXPECT_EQ(AppSp::presf().getStringList(ItemSearchHistory::key()),
              std::optional<QStringList>(
                  {R"({"text":"不锈钢","itemId":null})", R"({"text":"法兰 00","itemId":"法兰-0"})"}));
    processEventsFor(std::chrono::milliseconds(0));
    page = box->openPage();
    QStringList chips;
    for (QPushButton* chip : page->findChildren<QPushButton*>(QStringLiteral("selectItemHistoryChip")))
        chips << chip->text();
    EXPECT_EQ(chips, (QStringList{"法兰 00", "* 不锈钢"}));
    shoot(window.get(), QStringLiteral("item_picker_history"));
    // A free-text chip searches by its text and leaves the history as it is.
    page->tapHistory(1);
    ASSERT_TRUE(waitUntil([&] { return server.requestCount(listPath) == 5; }));
    EXPECT_EQ(listBodies().last().value(u"itemId#itemName").toString(), QStringLiteral("不锈钢"));
    EXPECT_EQ(ItemSearchHistory::load(&AppSp::presf()).size(), 2);

    // The clear button removes both conditions and reloads with the mask.
    QTest::mouseClick(box->clearButton(), Qt::LeftButton);
    EXPECT_TRUE(list->loading());
    ASSERT_TRUE(waitUntil([&] { return server.requestCount(listPath) == 6; }));
    EXPECT_FALSE(listBodies().last().contains(u"itemId#itemName"));
    EXPECT_FALSE(listBodies().last().contains(u"simple#itemId"));
    EXPECT_TRUE(box->field()->text().isEmpty());
}

TEST_F(ItemSearchTest, APartnerAccountSeesNoItemsButSearchesByText) {
    addItems(3, QStringLiteral("法兰"));
    UserDetailVo partner = provider->userDetailBLoC().value();
    partner.isPartnerAccount = true;
    provider->userDetailBLoC().update(partner);
    openList();
    SelectItemRe* page = box->openPage();
    EXPECT_TRUE(page->matchedItems().isEmpty());
    EXPECT_TRUE(page->findChild<QLabel*>(QStringLiteral("selectItemNoMatch")));
    type(page, QStringLiteral("法兰"));
    EXPECT_TRUE(page->matchedItems().isEmpty());
    page->tapFreeText();
    ASSERT_TRUE(waitUntil([&] { return server.requestCount(listPath) == 2; }));
    EXPECT_EQ(listBodies().last().value(u"itemId#itemName").toString(), QStringLiteral("法兰"));
}

TEST_F(ItemSearchTest, AHeldItemIdIsLookedUpOrKeptAsAPlaceholder) {
    addItems(1, QStringLiteral("法兰"));
    openList();
    auto condition = [](const QString& id) {
        return std::make_shared<SearchVo>("simple#itemId", "物件", std::nullopt, JsonValue(id));
    };
    EXPECT_EQ(box->getValue(condition("$$法兰-0"))->name, std::optional<QString>("法兰 00"));
    EXPECT_EQ(box->getValue(condition("法兰-0"))->name, std::optional<QString>("法兰 00"));
    const BasicLocalVoPtr missing = box->getValue(condition("$$gone"));
    EXPECT_EQ(missing->id, std::optional<QString>("$$gone"));
    EXPECT_FALSE(missing->name);
    EXPECT_EQ(box->getValue(nullptr), nullptr);
}
