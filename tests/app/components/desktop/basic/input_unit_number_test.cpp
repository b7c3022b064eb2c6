#include "components/desktop/basic/input_unit_number.h"

#include "app/components/desktop/basic/picker_test_support.h"
#include "components/desktop/common/decimal_box.h"
#include "components/desktop/navigation/workspace_controls.h"

#include <QComboBox>

class InputUnitNumberTest : public PickerWindowTest {
protected:
    void SetUp() override {
        PickerWindowTest::SetUp();
        addUnits();
    }
    InputUnitNumberConfig config() {
        InputUnitNumberConfig c;
        c.onChanged = [this](const std::optional<Decimal>& amount, const std::optional<QString>& unit) {
            reports.append((amount ? amount->toString() : QStringLiteral("-")) + QLatin1Char('@') +
                           unit.value_or(QStringLiteral("-")));
        };
        return c;
    }
    InputUnitNumber2* make(InputUnitNumberConfig c) {
        input = new InputUnitNumber2(std::move(c), window.get());
        place(input);
        processEventsFor(std::chrono::milliseconds(0));
        return input;
    }
    QStringList labels() const {
        QStringList out;
        for (const auto& o : input->options())
            out.append(o.label);
        return out;
    }
    void chooseUnit(const QString& id) {
        const int index = input->unitBox()->findData(id);
        ASSERT_GE(index, 0);
        input->unitBox()->setCurrentIndex(index);
        Q_EMIT input->unitBox()->activated(index);
    }

    InputUnitNumber2* input = nullptr;
    QStringList reports;
};

TEST_F(InputUnitNumberTest, TheChainOfTheItemUnitIsOfferedAndTheDefaultReportedAfterTheFirstFrame) {
    InputUnitNumberConfig c = config();
    c.chainUnitId = QStringLiteral("xiang");
    c.amount = Decimal(3);
    make(c);
    EXPECT_EQ(labels(), (QStringList{"箱(12盒)", "盒(10个)", "个"}));
    EXPECT_EQ(reports, QStringList{"3@xiang"});
}

TEST_F(InputUnitNumberTest, AUnitChangeNeverConvertsTheAmount) {
    InputUnitNumberConfig c = config();
    c.chainUnitId = QStringLiteral("xiang");
    c.amount = Decimal(3);
    make(c);
    chooseUnit(QStringLiteral("ge"));
    EXPECT_EQ(reports.last(), QStringLiteral("3@ge"));
}

TEST_F(InputUnitNumberTest, WeightTypeWithoutUnitsTakesTheDefaultWeightUnitAmongAllWeightUnits) {
    provider->unitBloc().add([] {
        auto u = pickerUnit("g", "克", "W");
        u->defaultUnit = true;
        return u;
    }());
    InputUnitNumberConfig c = config();
    c.unitType = QStringLiteral("W");
    c.amount = Decimal(5);
    make(c);
    EXPECT_EQ(labels(), (QStringList{"kg", "克", "吨"}));
    EXPECT_EQ(reports, QStringList{"5@g"});
    EXPECT_EQ(input->unitBox()->currentText(), QStringLiteral("克"));
}

TEST_F(InputUnitNumberTest, AUnitTypeMismatchKeepsTheBoxEmptyReadOnlyAndReportsNoAmount) {
    InputUnitNumberConfig c = config();
    c.chainUnitId = QStringLiteral("t");
    c.compareUnitId = QStringLiteral("ge");
    c.amount = Decimal(7);
    make(c);
    EXPECT_FALSE(input->typeMatch());
    EXPECT_EQ(input->numberBox()->config().placeholder, QStringLiteral("单位类型不符"));
    EXPECT_TRUE(input->numberBox()->config().readOnly);
    EXPECT_FALSE(input->numberBox()->config().value.has_value());
    chooseUnit(QStringLiteral("kg"));
    EXPECT_EQ(reports, (QStringList{"-@t", "-@kg"}));
}

TEST_F(InputUnitNumberTest, RebuildsTakeTheFormAmountAndOnlyAGivenNewUnit) {
    InputUnitNumberConfig c = config();
    c.chainUnitId = QStringLiteral("xiang");
    c.unitId = QStringLiteral("he");
    c.amount = Decimal(1);
    make(c);
    chooseUnit(QStringLiteral("ge"));
    reports.clear();
    InputUnitNumberConfig again = c;
    again.unitId.reset();
    again.amount = Decimal(2);
    input->setConfig(again);
    EXPECT_EQ(input->currentAmount(), Decimal(2));
    EXPECT_EQ(input->currentUnit(), QStringLiteral("ge"));
    EXPECT_TRUE(reports.isEmpty()) << "a rebuild is not reported back";
}

TEST_F(InputUnitNumberTest, RequiredAndNotZeroValidation) {
    EXPECT_EQ(InputUnitNumber2::validateAmount(std::nullopt, true), QStringLiteral("此字段为必填项"));
    EXPECT_EQ(InputUnitNumber2::validateAmount(Decimal(0), true), QStringLiteral("此字段不能为0"));
    EXPECT_TRUE(InputUnitNumber2::validateAmount(Decimal::parse(u"0.5"), true).isNull());
    EXPECT_TRUE(InputUnitNumber2::validateAmount(Decimal(0), false).isNull());
    InputUnitNumberConfig c = config();
    c.notZero = true;
    c.chainUnitId = QStringLiteral("ge");
    make(c);
    EXPECT_TRUE(input->hasValidator());
    ASSERT_NE(input->formBox(), nullptr);
    EXPECT_FALSE(input->formBox()->validate());
    EXPECT_EQ(input->formBox()->errorText(), QStringLiteral("此字段为必填项"));
}

TEST_F(InputUnitNumberTest, ACircularChainEndsAtTheRepeatAndIsMarkedBroken) {
    LocalUnitBloc& units = provider->unitBloc();
    units.add(pickerUnit("a", "甲", "B", QStringLiteral("b"), QStringLiteral("2")));
    units.add(pickerUnit("b", "乙", "B", QStringLiteral("a"), QStringLiteral("3")));
    const unit_options::Chain chain =
        unit_options::chain(units, QStringLiteral("a"), [](const UnitVo& u) { return *u.name; });
    EXPECT_TRUE(chain.broken);
    ASSERT_EQ(chain.options.size(), 2);
    InputUnitNumberConfig c = config();
    c.chainUnitId = QStringLiteral("a");
    make(c);
    EXPECT_TRUE(input->chainBroken());
    EXPECT_EQ(input->options().size(), 2);
    EXPECT_FALSE(input->unitBox()->toolTip().isEmpty());
}

TEST_F(InputUnitNumberTest, UnitChainTextFollowsTheReferences) {
    EXPECT_EQ(
        ShowUnitChain::chainText(provider->unitBloc(), *provider->unitBloc().unit(QStringLiteral("xiang"))),
        QStringLiteral("1箱=12盒,1盒=10个"));
    EXPECT_TRUE(
        ShowUnitChain::chainText(provider->unitBloc(), *provider->unitBloc().unit(QStringLiteral("ge")))
            .isEmpty());
    EXPECT_EQ(ShowUnitChain(QStringLiteral("xiang"), std::nullopt, window.get()).shownText(),
              QStringLiteral("箱  (1箱=12盒,1盒=10个)"));
}
