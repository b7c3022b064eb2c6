#include "components/desktop/basic/search_item.h"
#include "components/desktop/basic/select_master_data.h"

#include "app/components/desktop/basic/picker_test_support.h"
#include "components/common/search_data/search_data_holder.h"
#include "model/sys/user_detail_vo.h"
#include "state/bloc_provider.h"
#include "state/user_detail_bloc.h"

#include <QLineEdit>

class SearchItemTest : public PickerWindowTest {
protected:
    void SetUp() override {
        PickerWindowTest::SetUp();
        LocalBLoC* items = provider->local(QStringLiteral("item"));
        items->add(pickerRecord("i1", "深沟球轴承"));
        items->add(pickerRecord("i2", "垫片"));
        processEventsFor(std::chrono::milliseconds(0));
        holder = SearchDataHolder::create();
    }
    SearchItem* make(bool textSearch = true) {
        SearchItemConfig config;
        config.idKey = QStringLiteral("simple#itemId");
        config.textKey = QStringLiteral("itemId#itemName");
        config.searchDataHolder = holder.get();
        config.onSearch = [this] { ++searches; };
        config.placeholder = QStringLiteral("所属产品查询");
        config.textSearch = textSearch;
        return new SearchItem(config, clock, window.get());
    }
    void becomePartner() {
        UserDetailVo detail = provider->userDetailBLoC().value();
        detail.isPartnerAccount = true;
        provider->updateUserDetail(detail, std::nullopt);
    }
    QStringList keys() const {
        QStringList out;
        for (const auto& [key, record] : holder->searchData())
            out.append(key);
        return out;
    }
    static QStringList offered(SelectLocal* picker) {
        QStringList out;
        for (const SelectBoxItem& item : picker->selectBox()->config().itemsBuilder())
            if (item.value)
                out.append(item.label);
        return out;
    }
    std::shared_ptr<SearchDataHolder> holder;
    int searches = 0;
};

TEST_F(SearchItemTest, AProductAndTypedTextReplaceEachOther) {
    SearchItem* search = make();
    place(search);
    // Clearing with nothing set asks for no reload.
    search->picker()->config().onChanged(nullptr);
    EXPECT_EQ(searches, 0);

    search->submitText(QStringLiteral("轴承"));
    EXPECT_EQ(keys(), QStringList{"itemId#itemName"});
    EXPECT_EQ(searches, 1);
    clock.advance(std::chrono::milliseconds(500));
    search->picker()->config().onChanged(provider->local(QStringLiteral("item"))->get(QStringLiteral("i1")));
    EXPECT_EQ(keys(), QStringList{"simple#itemId"});
    EXPECT_EQ(holder->toJson().value(QStringLiteral("simple#itemId")), JsonValue(QStringLiteral("i1")));
    EXPECT_EQ(searches, 2);
    search->submitText(QStringLiteral("垫"));
    EXPECT_EQ(keys(), QStringList{"itemId#itemName"});
    clock.advance(std::chrono::milliseconds(500));
    // An empty text removes both.
    search->submitText(QString());
    EXPECT_TRUE(keys().isEmpty());
    EXPECT_EQ(searches, 4);

    // A new view starts from the holder's conditions.
    clock.advance(std::chrono::milliseconds(500));
    search->submitText(QStringLiteral("轴"));
    SearchItem* again = make();
    EXPECT_EQ(again->picker()->text(), QStringLiteral("轴"));
}

TEST_F(SearchItemTest, ATextSearchWithin100MsOfTheLastAcceptedOneIsIgnored) {
    SearchItem* search = make();
    const struct {
        int afterMs;
        const char* text;
        bool taken;
    } steps[] = {{0, "a", true}, {100, "b", false}, {1, "c", true}, {101, "d", true}, {50, "e", false}};
    int expected = 0;
    for (const auto& step : steps) {
        clock.advance(std::chrono::milliseconds(step.afterMs));
        search->submitText(QString::fromLatin1(step.text));
        expected += step.taken ? 1 : 0;
        EXPECT_EQ(searches, expected) << step.text;
    }
    EXPECT_EQ(holder->toJson().value(QStringLiteral("itemId#itemName")), JsonValue(QStringLiteral("d")));
    // Without text search the picker takes no text.
    EXPECT_FALSE(static_cast<bool>(make(false)->picker()->config().onTextSubmit));
}

TEST_F(SearchItemTest, APartnerAccountIsOfferedNoItemsInEitherItemPicker) {
    EXPECT_EQ(offered(make()->picker()), (QStringList{"垫片", "深沟球轴承"}));
    SelectMasterDataConfig config;
    config.clock = &clock;
    config.value = QStringLiteral("i1");
    config.onChanged = [](const BasicLocalVoPtr&) {};
    EXPECT_EQ(offered(SelectItem(config, window.get()).picker()).size(), 2);

    becomePartner();
    SearchItem* search = make();
    EXPECT_TRUE(offered(search->picker()).isEmpty());
    // Text search still works.
    search->submitText(QStringLiteral("轴承"));
    EXPECT_EQ(searches, 1);
    SelectItem partnerItem(config, window.get());
    EXPECT_TRUE(offered(partnerItem.picker()).isEmpty());
    // A product already set still shows its name.
    ASSERT_NE(partnerItem.picker()->selected(), nullptr);
    EXPECT_EQ(partnerItem.picker()->selected()->id, QStringLiteral("i1"));
}
