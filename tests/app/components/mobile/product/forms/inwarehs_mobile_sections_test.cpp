#include "components/mobile/product/forms/inwarehs_mobile_sections.h"
#include "components/mobile/common/form/decimal_box_mobile.h"
#include "components/mobile/common/inputunit/mobile_input_unit_layouts.h"
#include "model/basic/local/unit_vo.h"
#include "state/local_unit_bloc.h"

#include "app/components/mobile/common/list/mobile_list_test_support.h"

#include <QComboBox>
#include <QToolButton>

namespace {
std::shared_ptr<UnitVo> inwarehsUnit(const QString& id, const QString& name, const QString& type,
                                     bool isDefault = false) {
    auto u = std::make_shared<UnitVo>();
    u->id = id;
    u->name = name;
    u->sts = QStringLiteral("Y");
    u->unitType = type;
    u->defaultUnit = isDefault;
    return u;
}
QString inwarehsReport(const std::optional<Decimal>& value, const std::optional<QString>& unit) {
    return (value ? value->toString() : QStringLiteral("-")) + u'@' + unit.value_or(QStringLiteral("-"));
}
}  // namespace

class InwarehsSectionsTest : public MobileListTest {
protected:
    void SetUp() override {
        MobileListTest::SetUp();
        LocalUnitBloc& units = provider->unitBloc();
        units.add(inwarehsUnit("ge", "个", "B"));
        units.add(inwarehsUnit("kg", "kg", "W", true));
        units.add(inwarehsUnit("g", "克", "W"));
        processEventsFor(std::chrono::milliseconds(0));
    }
    static QStringList unitLabels(const MobileInputUnitInlineLayout* input) {
        QStringList labels;
        for (int i = 0; i < input->unitBox()->count(); ++i)
            labels << input->unitBox()->itemText(i);
        return labels;
    }
};

TEST_F(InwarehsSectionsTest, WeightFieldsOfferWeightUnitsAndReportEachHalf) {
    QStringList unitWeights, weights;
    int calculations = 0;
    InwarehsWeightFieldsConfig c;
    c.unitWeight = Decimal(2);
    c.weightUnitId = QStringLiteral("g");
    c.onUnitWeightChanged = [&](auto v, auto u) { unitWeights << inwarehsReport(v, u); };
    c.onWeightChanged = [&](auto v, auto u) { weights << inwarehsReport(v, u); };
    c.onCalculate = [&] { ++calculations; };
    auto* fields = new InwarehsWeightFields(c, window.get());
    layout->addWidget(fields);
    layout->addStretch();
    window->show();
    processEventsFor(std::chrono::milliseconds(20));

    EXPECT_EQ(unitLabels(fields->unitWeightInput()), (QStringList{"kg", "克"})) << "weight units only";
    EXPECT_EQ(fields->unitWeightInput()->unitBox()->currentText(), QStringLiteral("kg"))
        << "the default weight unit";
    EXPECT_EQ(fields->weightInput()->unitBox()->currentText(), QStringLiteral("克"));
    EXPECT_FALSE(fields->unitWeightInput()->actionButton()->isVisible());
    ASSERT_TRUE(fields->weightInput()->actionButton()->isEnabled());
    fields->weightInput()->actionButton()->click();
    EXPECT_EQ(calculations, 1);
    const double share = double(fields->unitWeightInput()->parentWidget()->width()) /
                         fields->weightInput()->parentWidget()->width();
    EXPECT_NEAR(share, 3.0 / 4.0, 0.08) << "split 3 : 4";

    // A unit change keeps the number; a later number edit keeps the new unit.
    QComboBox* unitBox = fields->unitWeightInput()->unitBox();
    unitBox->setCurrentIndex(1);
    Q_EMIT unitBox->activated(1);
    processEventsFor(std::chrono::milliseconds(10));
    fields->unitWeightInput()->quantityField()->box()->incrementSmall();
    processEventsFor(std::chrono::milliseconds(10));
    ASSERT_GE(unitWeights.size(), 2);
    EXPECT_EQ(unitWeights[unitWeights.size() - 2], QStringLiteral("2@g"));
    EXPECT_EQ(unitWeights.last(), QStringLiteral("3@g"));
    EXPECT_TRUE(weights.isEmpty()) << "the weight half heard nothing";
    EXPECT_TRUE(fields->unitWeightInput()->quantityField()->validate()) << "never required";
    shoot(window.get(), QStringLiteral("inwarehs_weight_fields"));

    // Without an action the calculator stays but cannot be pressed.
    InwarehsWeightFieldsConfig idle;
    InwarehsWeightFields without(idle, window.get());
    EXPECT_FALSE(without.weightInput()->actionButton()->isEnabled());
}

TEST_F(InwarehsSectionsTest, CardsAndFigures) {
    auto* empty = new InwarehsMobileCard(QStringLiteral("采购基础信息"), QIcon(), {});
    EXPECT_FALSE(empty->body()->isVisibleTo(empty)) << "title row and divider only";
    EXPECT_TRUE(empty->findChild<QWidget*>(QStringLiteral("inwarehsMobileCardDivider")));
    EXPECT_EQ(empty->layout()->contentsMargins(), QMargins(0, 0, 0, 12));
    auto* trailing = new QLabel(QStringLiteral("3 条"));
    auto* stats = new InwarehsStockReceiveStats(QStringLiteral("120个"), QStringLiteral("30个"));
    auto* replaced = new InwarehsStockReceiveStats(QStringLiteral("5kg"), QString(), new QLabel("待领"));
    auto* card = new InwarehsMobileCard(QStringLiteral("物料"), QIcon(), {stats, replaced}, trailing,
                                        QMargins(12, 12, 12, 12));
    EXPECT_EQ(card->layout()->contentsMargins(), QMargins(12, 12, 12, 12));
    layout->addWidget(empty);
    layout->addWidget(card);
    layout->addStretch();
    window->show();
    processEventsFor(std::chrono::milliseconds(20));
    EXPECT_TRUE(card->body()->isVisible());
    EXPECT_GT(trailing->x(), card->titleLabel()->x() + card->titleLabel()->width()) << "at the far right";
    QStringList figures;
    for (const InwarehsMiniStat* stat : stats->findChildren<InwarehsMiniStat*>())
        figures << stat->value();
    EXPECT_EQ(figures, (QStringList{"120个", "30个"}));
    EXPECT_EQ(replaced->findChildren<InwarehsMiniStat*>().size(), 1)
        << "the replacement takes the issued half";

    const QString longValue = QStringLiteral("1234567890.123456 千克 (含包装与托盘)");
    InwarehsMiniStat narrow(QStringLiteral("结存"), longValue);
    narrow.resize(120, 24);
    narrow.show();
    processEventsFor(std::chrono::milliseconds(10));
    EXPECT_EQ(narrow.value(), longValue);
    EXPECT_TRUE(narrow.shownValue().endsWith(QChar(0x2026))) << narrow.shownValue().toStdString();
    narrow.resize(600, 24);
    processEventsFor(std::chrono::milliseconds(10));
    EXPECT_EQ(narrow.shownValue(), longValue) << "whole once it fits";
    shoot(window.get(), QStringLiteral("inwarehs_sections"));
}
