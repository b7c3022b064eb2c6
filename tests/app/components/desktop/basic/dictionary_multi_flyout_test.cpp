#include "components/desktop/basic/dictionary/dictionary_flyout.h"
#include "components/desktop/basic/dictionary/dictionary_multi_combo_box.h"

#include "app/components/desktop/basic/picker_test_support.h"
#include "components/common/search_data/search_data_holder.h"

#include <QMenu>
#include <QToolButton>

class DictionaryMultiFlyoutTest : public PickerWindowTest {
protected:
    void SetUp() override {
        PickerWindowTest::SetUp();
        routeDictionary(QStringLiteral("basic_node_type"),
                        {{"1", "原料", ""}, {"2", "半成品", ""}, {"3", "成品", ""}});
    }
    static QStringList values(const QList<DictionaryVo>& entries) {
        QStringList out;
        for (const DictionaryVo& e : entries)
            out.append(e.value);
        return out;
    }
    static QStringList tags(SelectBox* box) {
        QStringList out;
        for (const QVariant& v : box->config().values)
            out.append(box->config().tagLabel(v));
        return out;
    }
};

TEST_F(DictionaryMultiFlyoutTest, MultiBoxTogglesPicksAndReportsEntriesInPickOrder) {
    QList<QStringList> reports;
    DictionaryMultiComboBoxConfig config;
    config.type = QStringLiteral("basic_node_type");
    config.values = QStringList{QStringLiteral("3"), QStringLiteral("9")};
    config.onChanged = [&](const QList<DictionaryVo>& e) { reports.append(values(e)); };
    auto* box = new DictionaryMultiComboBox(config, clock, window.get());
    place(box);
    ASSERT_TRUE(waitUntil([&] { return box->selectBox()->config().itemsBuilder().size() == 3; }));
    // A value the dictionary lacks gets no tag and is never reported.
    EXPECT_EQ(tags(box->selectBox()), QStringList{"成品"});
    EXPECT_FALSE(box->selectBox()->config().editable);
    const QList<SelectBoxItem> items = box->selectBox()->config().itemsBuilder();
    EXPECT_TRUE(items[2].selected);
    EXPECT_FALSE(items[0].selected);

    box->pick(QStringLiteral("1"));
    box->pick(QStringLiteral("3"));
    box->pick(QStringLiteral("2"));
    box->removeTag(QStringLiteral("1"));
    EXPECT_EQ(reports, (QList<QStringList>{{"3", "1"}, {"1"}, {"1", "2"}, {"2"}}));
    EXPECT_EQ(tags(box->selectBox()), QStringList{"半成品"});

    // The same list from the owner keeps the picks; another list replaces them.
    box->setConfig(config);
    EXPECT_EQ(box->selectedValues(), (QStringList{"9", "2"}));
    config.values = QStringList{QStringLiteral("1")};
    box->setConfig(config);
    EXPECT_EQ(box->selectedValues(), QStringList{"1"});
    EXPECT_EQ(reports.size(), 4);
}

TEST_F(DictionaryMultiFlyoutTest, FlyoutIsHiddenUntilEntriesArriveAndTitlesTheChoice) {
    QList<std::optional<QString>> reports;
    DictionaryFlyoutConfig config;
    config.type = QStringLiteral("basic_node_type");
    config.value = QStringLiteral("2");
    config.onChanged = [&](const std::optional<DictionaryVo>& e) {
        reports.append(e ? std::optional(e->value) : std::nullopt);
    };
    auto* flyout = new DictionaryFlyout(config, window.get());
    place(flyout);
    EXPECT_TRUE(flyout->isHidden());
    ASSERT_TRUE(waitUntil([&] { return flyout->isVisible(); }));
    EXPECT_EQ(flyout->title(), QStringLiteral("半成品"));
    QStringList menu;
    for (QAction* a : flyout->menu()->actions())
        menu.append(a->text());
    EXPECT_EQ(menu, (QStringList{"全部", "原料", "半成品", "成品"}));

    flyout->menu()->actions()[3]->trigger();
    EXPECT_EQ(flyout->title(), QStringLiteral("成品"));
    flyout->menu()->actions()[0]->trigger();
    EXPECT_EQ(flyout->title(), QStringLiteral("全部"));
    EXPECT_EQ(reports, (QList<std::optional<QString>>{QStringLiteral("3"), std::nullopt}));

    // A value the dictionary lacks reads as the "all" choice.
    config.value = QStringLiteral("7");
    flyout->setConfig(config);
    EXPECT_EQ(flyout->title(), QStringLiteral("全部"));
}

TEST_F(DictionaryMultiFlyoutTest, FlyoutDictionaryStoresTheConditionAndFollowsTheHolder) {
    auto holder = SearchDataHolder::create();
    int reloads = 0;
    FlyoutDictionaryConfig config;
    config.holder = holder.get();
    config.onChanged = [&] { ++reloads; };
    auto* bound = new FlyoutDictionary(config, window.get());
    place(bound);
    DictionaryFlyout* flyout = bound->flyout();
    ASSERT_TRUE(waitUntil([&] { return flyout->isVisible(); }));

    // "全部" without a condition changes nothing and reloads nothing.
    flyout->choose(std::nullopt);
    EXPECT_EQ(reloads, 0);

    flyout->choose(QStringLiteral("1"));
    EXPECT_EQ(reloads, 1);
    ASSERT_NE((*holder)[QStringLiteral("simple#type")], nullptr);
    EXPECT_EQ((*holder)[QStringLiteral("simple#type")]->value(), JsonValue(QStringLiteral("1")));
    EXPECT_EQ((*holder)[QStringLiteral("simple#type")]->name(), QStringLiteral("类型"));
    EXPECT_EQ(holder->toJson().value(QStringLiteral("simple#type")), JsonValue(QStringLiteral("1")));

    // The page clears its conditions: the flyout shows "全部" again.
    holder->removeAll();
    EXPECT_EQ(flyout->title(), QStringLiteral("全部"));
    flyout->choose(QStringLiteral("3"));
    flyout->choose(std::nullopt);
    EXPECT_EQ(reloads, 3);
    EXPECT_EQ((*holder)[QStringLiteral("simple#type")], nullptr);
}
