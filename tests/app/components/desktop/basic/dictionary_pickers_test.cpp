#include "components/desktop/basic/dictionary/dictionary_combo_box.h"

#include "app/components/desktop/basic/picker_test_support.h"
#include "components/desktop/common/pagination.h"
#include "components/desktop/common/simple_inputs.h"
#include "components/desktop/common/vm_date_picker.h"
#include "components/desktop/navigation/workspace_controls.h"

#include <QRadioButton>

class DictionaryPickersTest : public PickerWindowTest {
protected:
    void SetUp() override {
        PickerWindowTest::SetUp();
        routeDictionary(QStringLiteral("biz_stock_type"),
                        {{"0", "合格", ""}, {"1", "次品", ""}, {"2", "废品", ""}});
    }
    static QStringList items(VMComboBox* combo) {
        QStringList out;
        for (int i = 0; i < combo->comboBox()->count(); ++i)
            out.append(combo->comboBox()->itemText(i));
        return out;
    }
};

TEST_F(DictionaryPickersTest, AllowedValuesWinOverTheFilter) {
    DictionaryEntries map;
    for (const char* v : {"a", "b", "c"}) {
        DictionaryVo e;
        e.value = QString::fromLatin1(v);
        map.insert(e.value, e);
    }
    const auto values = [](const QList<DictionaryVo>& list) {
        QStringList out;
        for (const auto& e : list)
            out.append(e.value);
        return out;
    };
    const auto notA = [](const DictionaryVo& e) { return e.value != u"a"; };
    EXPECT_EQ(values(dictionary_pickers::entries(map, QSet<QString>{"a"}, notA)), QStringList{"a"});
    EXPECT_EQ(values(dictionary_pickers::entries(map, std::nullopt, notA)), (QStringList{"b", "c"}));
    EXPECT_TRUE(dictionary_pickers::entries(std::nullopt, std::nullopt, {}).isEmpty());
}

TEST_F(DictionaryPickersTest, StockTypeBoxFillsInWithoutTypeZeroAndReportsWholeNumbers) {
    QList<qint64> picked;
    auto* box = new StockTypeCommboBox(
        1, [&](qint64 v) { picked.append(v); }, window.get());
    place(box);
    ASSERT_TRUE(waitUntil([&] { return items(box->comboBox()).size() == 2; }));
    EXPECT_EQ(items(box->comboBox()), (QStringList{"次品", "废品"}));
    EXPECT_EQ(box->comboBox()->comboBox()->currentText(), QStringLiteral("次品"));
    Q_EMIT box->comboBox()->comboBox()->activated(1);
    EXPECT_EQ(picked, QList<qint64>{2});
}

TEST_F(DictionaryPickersTest, StockTypeRadioOffersTypeZeroToo) {
    QList<qint64> picked;
    auto* radio = new StockTypeRadioButton(
        0, [&](qint64 v) { picked.append(v); }, window.get());
    place(radio);
    ASSERT_TRUE(waitUntil([&] { return radio->group() && radio->group()->buttons().size() == 3; }));
    radio->group()->buttons()[2]->click();
    EXPECT_EQ(picked.last(), 2);
}

TEST_F(DictionaryPickersTest, AClearableBoxReportsNoneWhenCleared) {
    std::optional<std::optional<DictionaryVo>> last;
    DictionaryComboBoxConfig c;
    c.type = QStringLiteral("biz_stock_type");
    c.value = QStringLiteral("2");
    c.clearable = true;
    c.onChanged = [&](const std::optional<DictionaryVo>& e) { last = e; };
    auto* box = new DictionaryComboBox(c, window.get());
    place(box);
    ASSERT_TRUE(waitUntil([&] { return box->comboBox()->comboBox()->count() == 3; }));
    ASSERT_TRUE(box->comboBox()->clearButton()->isVisible());
    box->comboBox()->clearButton()->click();
    ASSERT_TRUE(last.has_value());
    EXPECT_FALSE(last->has_value());
    EXPECT_EQ(box->keptValue(), std::nullopt);
}
