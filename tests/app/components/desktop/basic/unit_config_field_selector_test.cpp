#include "components/desktop/basic/dictionary/dictionary_combo_box.h"
#include "components/desktop/basic/input_unit_number.h"
#include "components/desktop/basic/multi_field_selector.h"
#include "components/desktop/basic/select_unit_config.h"

#include "app/components/desktop/basic/picker_test_support.h"
#include "components/desktop/common/simple_inputs.h"
#include "components/desktop/common/vm_date_picker.h"
#include "components/desktop/navigation/workspace_controls.h"

class UnitConfigFieldSelectorTest : public PickerWindowTest {
protected:
    void SetUp() override {
        PickerWindowTest::SetUp();
        routeDictionary(QStringLiteral("basic_unit_type"), {{"B", "计数", ""}, {"W", "重量", ""}});
        addUnits();
    }
    static QStringList offered(SelectUnit* unit) {
        QStringList out;
        for (const SelectBoxItem& item : unit->picker()->selectBox()->config().itemsBuilder())
            if (item.value)
                out.append(item.label);
        return out;
    }
    static QList<FieldOption> fields() {
        return {{QStringLiteral("belong_item_id"), QStringLiteral("产品")},
                {QStringLiteral("node_id"), QStringLiteral("工序节点")},
                {QStringLiteral("batch_code"), QStringLiteral("批次号")},
                {QStringLiteral("item_code"), QStringLiteral("产品编码")}};
    }
    static QStringList labels(const QList<SelectBoxItem>& items) {
        QStringList out;
        for (const SelectBoxItem& item : items)
            out.append(item.label);
        return out;
    }
};

TEST_F(UnitConfigFieldSelectorTest, UnitConfigOffersNothingUntilATypeIsPickedAndClearingPicksCounted) {
    std::vector<std::optional<QString>> reported;
    SelectUnitConfigOptions options;
    options.onChanged = [&](const std::shared_ptr<UnitVo>& u) {
        reported.push_back(u ? u->id : std::nullopt);
    };
    auto* config = new SelectUnitConfig(options, window.get());
    place(config);
    ASSERT_TRUE(waitUntil([&] { return config->typeBox()->comboBox()->comboBox()->count() == 2; }));
    EXPECT_EQ(config->typeBox()->keptValue(), std::nullopt);
    EXPECT_TRUE(offered(config->unitPicker()).isEmpty());

    Q_EMIT config->typeBox()->comboBox()->comboBox()->activated(1);
    EXPECT_EQ(config->chosenType(), QStringLiteral("W"));
    EXPECT_EQ(offered(config->unitPicker()), (QStringList{"kg", "吨"}));

    // Clearing the type box means counted units.
    config->typeBox()->comboBox()->clearButton()->click();
    EXPECT_EQ(config->chosenType(), QStringLiteral("B"));
    EXPECT_EQ(offered(config->unitPicker()).size(), 3);

    config->unitPicker()->picker()->config().onChanged(provider->unitBloc().get(QStringLiteral("he")));
    EXPECT_EQ(config->chosenId(), QStringLiteral("he"));
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0], QStringLiteral("he"));
}

TEST_F(UnitConfigFieldSelectorTest, UnitConfigWithAValueShowsItsTypeAndItsKindOfUnits) {
    SelectUnitConfigOptions options;
    options.value = QStringLiteral("t");
    auto* config = new SelectUnitConfig(options, window.get());
    place(config);
    EXPECT_EQ(config->typeBox()->keptValue(), QStringLiteral("W"));
    EXPECT_EQ(config->offeredType(), QStringLiteral("W"));
    EXPECT_EQ(offered(config->unitPicker()), (QStringList{"kg", "吨"}));
    EXPECT_EQ(config->unitPicker()->picker()->selected()->id, QStringLiteral("t"));

    // The owner's other value is taken; a unit from history fills the type in.
    options.value = QStringLiteral("late");
    config->setOptions(options);
    EXPECT_EQ(config->chosenId(), QStringLiteral("late"));
    provider->unitBloc().add(pickerUnit("late", "袋"));
    processEventsFor(std::chrono::milliseconds(0));
    EXPECT_EQ(config->typeBox()->keptValue(), QStringLiteral("B"));
}

TEST_F(UnitConfigFieldSelectorTest, FieldSelectorSearchesByEveryWordAndNarrowsThePreviousResult) {
    MultiFieldSelectorConfig config;
    config.options = fields();
    auto* selector = new MultiFieldSelector(config, clock, window.get());
    place(selector);
    const QList<SelectBoxItem> all = selector->selectBox()->config().itemsBuilder();

    // The list opens showing everything, whatever the text.
    selector->selectBox()->config().onOverlayVisibilityChanged(true);
    EXPECT_EQ(selector->search(QStringLiteral("批次"), all).size(), 4);
    EXPECT_EQ(labels(selector->search(QStringLiteral("产品"), all)), (QStringList{"产品", "产品编码"}));
    // Two words in any order and case.
    EXPECT_EQ(labels(selector->search(QStringLiteral("编码 产品"), all)), QStringList{"产品编码"});
    // A longer text filters the previous result only.
    EXPECT_EQ(labels(selector->search(QStringLiteral("编码 产品 码"), all)), QStringList{"产品编码"});
    EXPECT_TRUE(selector->search(QStringLiteral("工序"), all).size() == 1);
    EXPECT_EQ(selector->search(QStringLiteral("   "), all).size(), 4);

    // Closing forgets the search.
    selector->selectBox()->config().onOverlayVisibilityChanged(false);
    selector->selectBox()->config().onOverlayVisibilityChanged(true);
    EXPECT_EQ(selector->search(QStringLiteral("zzz"), all).size(), 4);
    EXPECT_TRUE(selector->search(QStringLiteral("zzz"), all).isEmpty());
}

TEST_F(UnitConfigFieldSelectorTest, FieldSelectorTogglesTagsAndTheOwnersListReplacesOnlyWhenOther) {
    QList<QStringList> reports;
    MultiFieldSelectorConfig config;
    config.options = fields();
    config.values = {fields()[1]};
    config.maxTags = 1;
    config.onChanged = [&](const QList<FieldOption>& chosen) {
        QStringList keys;
        for (const FieldOption& o : chosen)
            keys.append(o.field);
        reports.append(keys);
    };
    auto* selector = new MultiFieldSelector(config, clock, window.get());
    place(selector);
    EXPECT_EQ(selector->selectBox()->config().maxTags, 1);
    EXPECT_TRUE(selector->selectBox()->config().itemsBuilder()[1].selected);
    selector->toggle(QStringLiteral("batch_code"));
    selector->toggle(QStringLiteral("node_id"));
    selector->removeTag(QStringLiteral("batch_code"));
    EXPECT_EQ(reports, (QList<QStringList>{{"node_id", "batch_code"}, {"batch_code"}, {}}));

    selector->toggle(QStringLiteral("item_code"));
    selector->setConfig(config);
    EXPECT_EQ(selector->chosen().size(), 1);
    EXPECT_EQ(selector->chosen()[0].field, QStringLiteral("item_code"));
    config.values = {};
    selector->setConfig(config);
    EXPECT_TRUE(selector->chosen().isEmpty());
}
