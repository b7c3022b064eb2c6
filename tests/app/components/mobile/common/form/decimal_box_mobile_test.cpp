#include "components/mobile/common/form/decimal_box_mobile.h"
#include "components/mobile/common/form/decimal_keyboard_sheet.h"
#include "components/mobile/common/form/mobile_form_field_style.h"
#include "components/mobile/common/form/mobile_sheet_overlay.h"
#include "fake_clock.h"
#include "mobile_form_test_support.h"

#include <gtest/gtest.h>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

std::optional<Decimal> dec(const char* text) {
    return Decimal::parse(QString::fromUtf8(text));
}

}  // namespace

class DecimalBoxMobileTest : public MobileFormTest {
protected:
    DecimalBoxMobile* makeBox(DecimalBoxMobileConfig config) {
        config.onChanged = [this](const std::optional<Decimal>& value) { changes.append(value); };
        auto* layout = new QVBoxLayout(window.get());
        auto* box = new DecimalBoxMobile(std::move(config), clock);
        layout->addWidget(box);
        other = new QLineEdit;
        other->setObjectName(QStringLiteral("otherField"));
        layout->addWidget(other);
        layout->addStretch(1);
        showWindow();
        return box;
    }
    DecimalKeyboardSheet* openSheet(DecimalBoxMobile* box) {
        QTest::mouseClick(box->lineEdit(), Qt::LeftButton);
        processEventsFor(std::chrono::milliseconds(0));
        return window->findChild<DecimalKeyboardSheet*>();
    }
    void press(DecimalKeyboardSheet* sheet, const QStringList& keys) {
        for (const QString& key : keys)
            QTest::mouseClick(sheet->key(key), Qt::LeftButton);
        processEventsFor(std::chrono::milliseconds(0));
    }

    FakeClock clock;
    QLineEdit* other = nullptr;
    QList<std::optional<Decimal>> changes;
};

TEST_F(DecimalBoxMobileTest, TapOpensTheCalculatorWithTheShownValueSelected) {
    DecimalBoxMobileConfig config;
    config.value = dec("12.5");
    config.precision = 6;
    DecimalBoxMobile* box = makeBox(config);
    EXPECT_EQ(box->text(), QStringLiteral("12.5"));
    DecimalKeyboardSheet* sheet = openSheet(box);
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(box->sheetOpen());
    EXPECT_TRUE(box->frame()->focusedLook()) << "the field looks focused while its sheet is up";
    EXPECT_EQ(sheet->display()->text(), QStringLiteral("12.5"));
    EXPECT_EQ(sheet->display()->placeholderText(), QStringLiteral("请输入"));
    EXPECT_EQ(sheet->display()->selectedText(), QStringLiteral("12.5"));
    screenshot(QStringLiteral("decimal_box_mobile_sheet_open"));
    press(sheet, {QStringLiteral("3"), QStringLiteral("confirm")});
    EXPECT_FALSE(box->sheetOpen());
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0], dec("3")) << "the first digit replaced the selected value";
    EXPECT_EQ(box->text(), QStringLiteral("3"));
    EXPECT_FALSE(box->lineEdit()->hasFocus()) << "closing the sheet takes focus away";
}

TEST_F(DecimalBoxMobileTest, EmptyConfirmClearsAndDismissalChangesNothing) {
    DecimalBoxMobileConfig config;
    config.value = dec("4");
    config.placeholder = QStringLiteral("数量");
    DecimalBoxMobile* box = makeBox(config);
    DecimalKeyboardSheet* sheet = openSheet(box);
    EXPECT_EQ(sheet->display()->placeholderText(), QStringLiteral("数量"));
    press(sheet, {QStringLiteral("close")});
    EXPECT_FALSE(box->sheetOpen());
    EXPECT_TRUE(changes.isEmpty());

    sheet = openSheet(box);
    QTest::mouseClick(box->sheet(), Qt::LeftButton, {}, QPoint(10, 10));
    processEventsFor(std::chrono::milliseconds(0));
    EXPECT_FALSE(box->sheetOpen()) << "a tap outside dismisses";
    EXPECT_TRUE(changes.isEmpty());

    sheet = openSheet(box);
    press(sheet, {QStringLiteral("清空"), QStringLiteral("confirm")});
    ASSERT_EQ(changes.size(), 1);
    EXPECT_FALSE(changes[0].has_value());
    EXPECT_TRUE(box->text().isEmpty());

    // An empty box (its owner took the empty value) opens an empty display without selection.
    DecimalBoxMobileConfig emptied = box->config();
    emptied.value = std::nullopt;
    box->setConfig(emptied);
    sheet = openSheet(box);
    EXPECT_TRUE(sheet->display()->text().isEmpty());
    EXPECT_FALSE(sheet->editor().hasSelection());
}

TEST_F(DecimalBoxMobileTest, WholeNumberUnitsRoundExactlyAndSayWhat) {
    struct Case {
        QStringList keys;
        const char* value;
        QString shown;
        QString toast;
    };
    const Case cases[] = {
        {{QStringLiteral("3"), QStringLiteral("5")}, "35", QStringLiteral("35"), QString()},
        {{QStringLiteral("7"), QStringLiteral("÷"), QStringLiteral("2")},
         "4",
         QStringLiteral("4"),
         QStringLiteral("由于单位限制，已将结果四舍五入，原数值为[3.5]")},
        {{QStringLiteral("-"), QStringLiteral("7"), QStringLiteral("÷"), QStringLiteral("2")},
         "-4",
         QStringLiteral("-4"),
         QStringLiteral("由于单位限制，已将结果四舍五入，原数值为[-3.5]")},
        {{QStringLiteral("5"), QStringLiteral("÷"), QStringLiteral("2")},
         "3",
         QStringLiteral("3"),
         QStringLiteral("由于单位限制，已将结果四舍五入，原数值为[2.5]")},
        {{QStringLiteral("1"), QStringLiteral("÷"), QStringLiteral("2")},
         "1",
         QStringLiteral("1"),
         QStringLiteral("由于单位限制，已将结果四舍五入，原数值为[0.5]")},
        // 2.4999999999999999 is 2.5 as a double; exactly it lies below the half.
        {{QStringLiteral("24999999999999999"), QStringLiteral("÷"), QStringLiteral("10000000000000000")},
         "2",
         QStringLiteral("2"),
         QStringLiteral("由于单位限制，已将结果四舍五入，原数值为[2.4999999999999999]")},
    };
    DecimalBoxMobileConfig config;
    config.precision = 0;
    DecimalBoxMobile* box = makeBox(config);
    for (const Case& c : cases) {
        changes.clear();
        notices.clear();
        DecimalKeyboardSheet* sheet = openSheet(box);
        ASSERT_NE(sheet, nullptr);
        EXPECT_FALSE(sheet->key(QStringLiteral("."))->isEnabled());
        press(sheet, {QStringLiteral("清空")});
        for (const QString& key : c.keys) {
            if (key.size() > 1 && key.front().isDigit())
                for (QChar digit : key)
                    press(sheet, {QString(digit)});
            else
                press(sheet, {key});
        }
        press(sheet, {QStringLiteral("confirm")});
        const std::string label = c.keys.join(QString()).toStdString();
        ASSERT_EQ(changes.size(), 1) << label;
        EXPECT_EQ(changes[0], dec(c.value)) << label;
        EXPECT_EQ(box->text(), c.shown) << label << ": no bare point after a whole number";
        if (c.toast.isEmpty()) {
            EXPECT_TRUE(notices.isEmpty()) << label;
        } else {
            ASSERT_EQ(notices.size(), 1) << label;
            EXPECT_EQ(notices[0].first, c.toast);
            EXPECT_EQ(notices[0].second, InfoAlignment::center);
        }
    }
}

TEST_F(DecimalBoxMobileTest, FocusLossKeepsTheExactResultBehindARoundedDisplay) {
    DecimalBoxMobileConfig config;
    config.precision = 2;
    DecimalBoxMobile* box = makeBox(config);
    DecimalKeyboardSheet* sheet = openSheet(box);
    press(sheet, {QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("÷"), QStringLiteral("3"),
                  QStringLiteral("confirm")});
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0], dec("3.333333333333"));
    EXPECT_EQ(box->text(), QStringLiteral("3.33"));
    box->lineEdit()->setFocus();
    processEventsFor(std::chrono::milliseconds(0));
    other->setFocus();
    processEventsFor(std::chrono::milliseconds(0));
    EXPECT_EQ(changes.size(), 1) << "a focus change does not replace the value by its rounded display";
    EXPECT_EQ(box->previousValidValue(), dec("3.333333333333"));
    box->lineEdit()->setFocus();
    QTest::keyClick(box->lineEdit(), Qt::Key_Up);
    ASSERT_EQ(changes.size(), 2);
    EXPECT_EQ(changes[1], dec("4.333333333333")) << "steps start from the exact value";

    // Reopening starts from the exact value too.
    sheet = openSheet(box);
    EXPECT_EQ(sheet->display()->text(), QStringLiteral("4.333333333333"));
}

TEST_F(DecimalBoxMobileTest, KeysWheelAndClearStepTheValueEvenWhenReadOnly) {
    DecimalBoxMobileConfig config;
    config.readOnly = true;
    config.clearButton = true;
    DecimalBoxMobile* box = makeBox(config);
    QTest::mouseClick(box->lineEdit(), Qt::LeftButton);
    EXPECT_FALSE(box->sheetOpen()) << "read-only boxes open no calculator";
    box->lineEdit()->setFocus();
    processEventsFor(std::chrono::milliseconds(0));
    EXPECT_TRUE(box->clearButton()->isVisible()) << "the clear button shows while focused";
    QTest::keyClick(box->lineEdit(), Qt::Key_Up);
    EXPECT_EQ(changes.back(), dec("1")) << "an empty box without a value steps from 0";
    QTest::keyClick(box->lineEdit(), Qt::Key_PageUp);
    EXPECT_EQ(changes.back(), dec("11"));
    QTest::keyClick(box->lineEdit(), Qt::Key_PageDown);
    QTest::keyClick(box->lineEdit(), Qt::Key_PageDown);
    EXPECT_EQ(changes.back(), dec("-9")) << "no lower bound";
    QTest::keyClick(box->lineEdit(), Qt::Key_Down);
    EXPECT_EQ(changes.back(), dec("-10"));

    const QPointF at(5, 5);
    QWheelEvent towardsUser(at, box->lineEdit()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                            Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(box->lineEdit(), &towardsUser);
    EXPECT_EQ(changes.back(), dec("-11")) << "turning the wheel towards the user lowers the value";
    QWheelEvent away(at, box->lineEdit()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(box->lineEdit(), &away);
    EXPECT_EQ(changes.back(), dec("-10"));
    screenshot(QStringLiteral("decimal_box_mobile_focused"));

    QTest::mouseClick(box->clearButton(), Qt::LeftButton);
    EXPECT_FALSE(changes.back().has_value());
    EXPECT_TRUE(box->text().isEmpty());
    EXPECT_FALSE(box->previousValidValue().has_value());

    other->setFocus();
    processEventsFor(std::chrono::milliseconds(0));
    const qsizetype before = changes.size();
    box->lineEdit()->setFocus();
    QWheelEvent unfocused(at, box->lineEdit()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
    other->setFocus();
    processEventsFor(std::chrono::milliseconds(0));
    QCoreApplication::sendEvent(box->lineEdit(), &unfocused);
    EXPECT_EQ(changes.size(), before) << "the wheel acts only while the field has focus";
}

TEST_F(DecimalBoxMobileTest, OwnerValuesAndCustomFormatsReadBack) {
    DecimalBoxMobileConfig config;
    config.value = dec("1234.5");
    config.format = [](const std::optional<Decimal>& v) {
        return v ? QStringLiteral("1,234.5 千克") : QString();
    };
    DecimalBoxMobile* box = makeBox(config);
    EXPECT_EQ(box->text(), QStringLiteral("1,234.5 千克"));
    box->lineEdit()->setFocus();
    QTest::keyClick(box->lineEdit(), Qt::Key_Up);
    EXPECT_EQ(changes.back(), dec("1235.5")) << "grouping and unit words are ignored when reading";

    // The owner resets to 0 while the focused box is empty: it stays empty.
    DecimalBoxMobileConfig empty;
    empty.value = std::nullopt;
    empty.onChanged = config.onChanged;
    box->setConfig(empty);
    EXPECT_TRUE(box->text().isEmpty());
    DecimalBoxMobileConfig zero = empty;
    zero.value = Decimal(0);
    box->setConfig(zero);
    EXPECT_TRUE(box->text().isEmpty());
    EXPECT_EQ(box->previousValidValue(), dec("0"));
    other->setFocus();
    processEventsFor(std::chrono::milliseconds(0));
    DecimalBoxMobileConfig seven = empty;
    seven.value = Decimal(7);
    box->setConfig(seven);
    EXPECT_EQ(box->text(), QStringLiteral("7"));
}

TEST_F(DecimalBoxMobileTest, StepButtonsAndCompactSpaceReplaceTheDecorationSuffix) {
    DecimalBoxMobileConfig config;
    config.mode = SpinButtonPlacementMode::inline_;
    config.value = dec("2");
    DecimalBoxMobile* box = makeBox(config);
    EXPECT_TRUE(box->stepUpButton()->isVisible());
    QTest::mouseClick(box->stepUpButton(), Qt::LeftButton);
    EXPECT_EQ(changes.back(), dec("3"));
    QTest::mouseClick(box->stepDownButton(), Qt::LeftButton);
    QTest::mouseClick(box->stepDownButton(), Qt::LeftButton);
    EXPECT_EQ(changes.back(), dec("1"));

    auto* unit = new QLabel(QStringLiteral("千克"));
    box->setDecorationSuffix(unit);
    EXPECT_FALSE(unit->isVisible()) << "suffix items win over the decoration's own suffix";
    DecimalBoxMobileConfig plain = box->config();
    plain.mode = SpinButtonPlacementMode::none;
    box->setConfig(plain);
    EXPECT_TRUE(unit->isVisible());
    EXPECT_FALSE(box->stepUpButton()->isVisible());
}

class DecimalFormBoxMobileTest : public DecimalBoxMobileTest {
protected:
    DecimalFormBoxMobile* makeField(DecimalFormBoxMobileConfig config) {
        config.onChanged = [this](const std::optional<Decimal>& value) { changes.append(value); };
        auto* layout = new QVBoxLayout(window.get());
        auto* field = new DecimalFormBoxMobile(std::move(config), clock);
        layout->addWidget(field);
        other = new QLineEdit;
        layout->addWidget(other);
        layout->addStretch(1);
        showWindow();
        return field;
    }
};

TEST_F(DecimalFormBoxMobileTest, ValidatesAndKeepsTheUsersNumberAcrossRebuilds) {
    DecimalFormBoxMobileConfig config;
    config.initialValue = dec("5");
    config.autovalidateMode = AutovalidateMode::onUserInteraction;
    config.validator = [](const std::optional<Decimal>& v) {
        return !v ? QStringLiteral("必填") : QString();
    };
    DecimalFormBoxMobile* field = makeField(config);
    EXPECT_TRUE(field->hasValidator());
    field->box()->lineEdit()->setFocus();
    processEventsFor(std::chrono::milliseconds(0));
    QTest::mouseClick(field->box()->clearButton(), Qt::LeftButton);
    EXPECT_FALSE(field->fieldValue().has_value());
    EXPECT_EQ(field->errorText(), QStringLiteral("必填"));
    EXPECT_EQ(field->box()->frame()->errorLine()->text(), QStringLiteral("必填"));
    screenshot(QStringLiteral("decimal_form_box_mobile_error"));
    ASSERT_EQ(changes.size(), 1);

    QTest::keyClick(field->box()->lineEdit(), Qt::Key_PageUp);
    EXPECT_EQ(field->fieldValue(), dec("10"));
    EXPECT_TRUE(field->errorText().isEmpty());

    DecimalFormBoxMobileConfig same = config;
    same.onChanged = [this](const std::optional<Decimal>& value) { changes.append(value); };
    field->setConfig(same);
    EXPECT_EQ(field->fieldValue(), dec("10")) << "the same initial value keeps the user's number";
    same.initialValue = std::nullopt;
    field->setConfig(same);
    EXPECT_FALSE(field->fieldValue().has_value()) << "a new initial value wins";
    field->setConfig(same);
    EXPECT_FALSE(field->fieldValue().has_value());
    same.initialValue = dec("8");
    field->setConfig(same);
    EXPECT_EQ(field->fieldValue(), dec("8"));
    EXPECT_EQ(field->box()->text(), QStringLiteral("8"));
}
