#include "components/mobile/common/inputunit/mobile_input_unit_layouts.h"
#include "components/mobile/common/form/decimal_box_mobile.h"
#include "components/mobile/common/form/mobile_form_field_style.h"
#include "test_wait.h"

#include <gtest/gtest.h>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QList<MobileUnitOption> kUnitLayoutOptions = {{QStringLiteral("pcs"), QStringLiteral("件")},
                                                    {QStringLiteral("box"), QStringLiteral("箱(12件)")}};

void unitLayoutScreenshot(QWidget* widget, const QString& name) {
    processEventsFor(std::chrono::milliseconds(0));
    const QDir folder(QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots"));
    QDir().mkpath(folder.path());
    EXPECT_TRUE(widget->grab().save(folder.filePath(name + QStringLiteral(".png"))));
}

}  // namespace

class MobileInputUnitLayoutsTest : public ::testing::Test {
protected:
    MobileUnitChanged record() {
        return [this](const std::optional<Decimal>& quantity, const std::optional<QString>& unit) {
            changes.append({quantity, unit});
        };
    }
    QList<QPair<std::optional<Decimal>, std::optional<QString>>> changes;
};

TEST_F(MobileInputUnitLayoutsTest, FormLayoutReportsPairsAndValidatesOnlyWhenAsked) {
    QWidget window;
    window.resize(390, 300);
    auto* column = new QVBoxLayout(&window);
    MobileInputUnitFormLayoutConfig config;
    config.number = Decimal(5);
    config.unitId = QStringLiteral("kg");  // not among the options
    config.unitOptions = kUnitLayoutOptions;
    config.onChanged = record();
    config.required = true;
    config.nonZero = true;
    auto* layout = new MobileInputUnitFormLayout(config);
    column->addWidget(layout);
    MobileInputUnitFormLayoutConfig weight = config;
    weight.unitType = QStringLiteral("W");
    weight.unitMismatch = true;
    weight.hintText = QStringLiteral("请输入");
    weight.required = false;
    weight.nonZero = false;
    weight.label = QStringLiteral("重量");
    auto* mismatch = new MobileInputUnitFormLayout(weight);
    column->addWidget(mismatch);
    column->addStretch(1);
    window.show();
    processEventsFor(std::chrono::milliseconds(0));

    EXPECT_EQ(layout->unitBox()->currentIndex(), -1) << "an id outside the options shows an empty box";
    layout->unitBox()->activated(1);
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0].first, Decimal(5));
    EXPECT_EQ(changes[0].second, QStringLiteral("box"));

    DecimalBoxMobile* box = layout->quantityField()->box();
    box->lineEdit()->setFocus();
    QTest::mouseClick(box->clearButton(), Qt::LeftButton);
    EXPECT_EQ(layout->quantityField()->errorText(), QStringLiteral("此字段为必填项"));
    EXPECT_EQ(changes.last().second, QStringLiteral("kg")) << "the quantity goes with the given unit";
    QTest::keyClick(box->lineEdit(), Qt::Key_Up);
    QTest::keyClick(box->lineEdit(), Qt::Key_Down);
    EXPECT_EQ(layout->quantityField()->errorText(), QStringLiteral("此字段不能为0"));

    EXPECT_TRUE(mismatch->quantityField()->box()->config().readOnly) << "mismatched units lock the quantity";
    EXPECT_EQ(mismatch->quantityField()->box()->lineEdit()->placeholderText(),
              QStringLiteral("单位类型不符"));
    EXPECT_FALSE(mismatch->quantityField()->hasValidator());
    EXPECT_TRUE(mismatch->unitBox()->isEnabled()) << "the unit can still be picked";
    EXPECT_EQ(mismatch->unitColumn()->minimumWidth(), 100);
    EXPECT_EQ(layout->unitColumn()->minimumWidth(), 180);
    unitLayoutScreenshot(&window, QStringLiteral("mobile_input_unit_form_layout"));
}

TEST_F(MobileInputUnitLayoutsTest, InlineLayoutShrinksItsUnitAndGreysAnInertAction) {
    QWidget window;
    window.resize(390, 200);
    auto* column = new QVBoxLayout(&window);
    MobileInputUnitInlineLayoutConfig config;
    config.number = Decimal::parse(u"2.5");
    config.unitId = QStringLiteral("pcs");
    config.unitOptions = kUnitLayoutOptions;
    config.onChanged = record();
    config.required = true;
    config.actionIcon = QIcon(window.style()->standardIcon(QStyle::SP_BrowserReload));
    int actions = 0;
    config.onAction = [&actions] { ++actions; };
    auto* inlineLayout = new MobileInputUnitInlineLayout(config);
    column->addWidget(inlineLayout);
    MobileInputUnitInlineLayoutConfig inert = config;
    inert.onAction = {};
    auto* narrow = new MobileInputUnitInlineLayout(inert);
    narrow->setFixedWidth(200);
    column->addWidget(narrow, 0, Qt::AlignLeft);
    column->addStretch(1);
    window.show();
    processEventsFor(std::chrono::milliseconds(0));

    EXPECT_EQ(inlineLayout->unitBox()->currentText(), QStringLiteral("件"));
    EXPECT_EQ(inlineLayout->unitBox()->minimumWidth(), 100);
    EXPECT_EQ(narrow->unitBox()->minimumWidth(), 0) << "below 260 the unit box shrinks to its content";
    QTest::mouseClick(inlineLayout->actionButton(), Qt::LeftButton);
    EXPECT_EQ(actions, 1);
    EXPECT_FALSE(narrow->actionButton()->isEnabled());

    DecimalBoxMobile* box = inlineLayout->quantityField()->box();
    EXPECT_FALSE(box->config().clearButton);
    box->lineEdit()->setFocus();
    QTest::keyClick(box->lineEdit(), Qt::Key_Up);
    EXPECT_EQ(changes.last().first, Decimal::parse(u"3.5"));
    EXPECT_EQ(changes.last().second, QStringLiteral("pcs"));
    MobileInputUnitInlineLayoutConfig emptied = config;
    emptied.number.reset();
    inlineLayout->setConfig(emptied);
    EXPECT_FALSE(inlineLayout->quantityField()->validate());
    EXPECT_EQ(inlineLayout->quantityField()->errorText(), QStringLiteral("必填"));
    unitLayoutScreenshot(&window, QStringLiteral("mobile_input_unit_inline_layout"));
}
