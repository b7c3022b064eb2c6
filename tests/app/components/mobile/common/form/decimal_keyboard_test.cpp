#include "components/mobile/common/form/decimal_keyboard_logic.h"
#include "components/mobile/common/form/decimal_keyboard_sheet.h"
#include "fake_clock.h"
#include "mobile_form_test_support.h"
#include "utils/errors.h"

#include <gtest/gtest.h>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Presses keys by their labels, one after another.
void typeKeys(DecimalKeyboardEditor& editor, const QStringList& keys) {
    for (const QString& key : keys) {
        if (key == u"del")
            editor.deleteBackward();
        else if (key == u"clr")
            editor.clear();
        else if (key.size() == 1 && DecimalKeyboardEditor::isOperator(key.front()))
            editor.inputOperator(key);
        else
            editor.input(key);
    }
}

}  // namespace

TEST(DecimalKeyboardLogicTest, EvaluatesExactlyWithPrecedenceAndTwelveDigitQuotients) {
    struct Case {
        QString expression;
        QString result;
    };
    const Case cases[] = {
        {QStringLiteral("1+2×3"), QStringLiteral("7")},
        {QStringLiteral("8÷2÷2"), QStringLiteral("2")},
        {QStringLiteral("2-3-4"), QStringLiteral("-5")},
        {QStringLiteral("10÷4"), QStringLiteral("2.5")},
        {QStringLiteral("1÷3"), QStringLiteral("0.333333333333")},
        {QStringLiteral("2÷3"), QStringLiteral("0.666666666666")},
        {QStringLiteral("-1÷3"), QStringLiteral("-0.333333333333")},
        {QStringLiteral("1÷3×3"), QStringLiteral("0.999999999999")},
        {QStringLiteral("-00"), QStringLiteral("0")},
        {QStringLiteral("0."), QStringLiteral("0")},
        {QStringLiteral("5."), QStringLiteral("5")},
        {QStringLiteral("-.5"), QStringLiteral("-0.5")},
        {QStringLiteral("0.1+0.2"), QStringLiteral("0.3")},
        {QStringLiteral("123456789012345678901234567890×10"),
         QStringLiteral("1234567890123456789012345678900")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(evaluateDecimalExpression(c.expression).toString(), c.result) << c.expression.toStdString();

    struct Failure {
        QString expression;
        QString message;
    };
    const Failure failures[] = {
        {QStringLiteral("5+"), QStringLiteral("Missing number")},
        {QStringLiteral("7÷0"), QStringLiteral("Division by zero")},
        {QStringLiteral("×5"), QStringLiteral("Missing number")},
    };
    for (const Failure& f : failures) {
        try {
            evaluateDecimalExpression(f.expression);
            ADD_FAILURE() << f.expression.toStdString() << " evaluated";
        } catch (const StateError& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), f.message);
        }
    }
    EXPECT_THROW(evaluateDecimalExpression(QStringLiteral("-")), FormatException);
    EXPECT_THROW(evaluateDecimalExpression(QStringLiteral("1..2")), FormatException);
}

TEST(DecimalKeyboardLogicTest, KeysEditTheDisplayAsACalculatorDoes) {
    struct Case {
        QStringList keys;
        QString text;
        bool allowDecimal = true;
    };
    const Case cases[] = {
        {{QStringLiteral("+"), QStringLiteral("×"), QStringLiteral("÷")}, QString()},
        {{QStringLiteral("-")}, QStringLiteral("-")},
        {{QStringLiteral("-"), QStringLiteral("×")}, QStringLiteral("-")},
        {{QStringLiteral(".")}, QStringLiteral("0.")},
        {{QStringLiteral("0"), QStringLiteral("5")}, QStringLiteral("5")},
        {{QStringLiteral("0"), QStringLiteral("0")}, QStringLiteral("0")},
        {{QStringLiteral("-"), QStringLiteral("0"), QStringLiteral("5")}, QStringLiteral("-5")},
        {{QStringLiteral("-"), QStringLiteral("0"), QStringLiteral("0")}, QStringLiteral("-00")},
        {{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("+"), QStringLiteral("0"),
          QStringLiteral("5")},
         QStringLiteral("12+5")},
        {{QStringLiteral("5"), QStringLiteral("+"), QStringLiteral("×")}, QStringLiteral("5×")},
        {{QStringLiteral("5"), QStringLiteral("×"), QStringLiteral("-")}, QStringLiteral("5-")},
        {{QStringLiteral("5"), QStringLiteral("+"), QStringLiteral(".")}, QStringLiteral("5+0.")},
        {{QStringLiteral("1"), QStringLiteral("."), QStringLiteral("2"), QStringLiteral(".")},
         QStringLiteral("1.2")},
        {{QStringLiteral("1"), QStringLiteral(".")}, QStringLiteral("1"), false},
        {{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("del")}, QStringLiteral("1")},
        {{QStringLiteral("del"), QStringLiteral("clr")}, QString()},
        {{QStringLiteral("7"), QStringLiteral("clr")}, QString()},
    };
    for (const Case& c : cases) {
        DecimalKeyboardEditor editor(std::nullopt, false, c.allowDecimal);
        typeKeys(editor, c.keys);
        EXPECT_EQ(editor.text(), c.text) << c.keys.join(u' ').toStdString();
        EXPECT_EQ(editor.selectionEnd(), editor.text().size());
    }
}

TEST(DecimalKeyboardLogicTest, SelectionAndCursorDecideWhereKeysGo) {
    DecimalKeyboardEditor selected(Decimal::parse(u"12.5"), true, true);
    EXPECT_EQ(selected.text(), QStringLiteral("12.5"));
    EXPECT_TRUE(selected.hasSelection());
    selected.input(QStringLiteral("7"));
    EXPECT_EQ(selected.text(), QStringLiteral("7")) << "the first digit replaces the selected value";

    DecimalKeyboardEditor point(Decimal::parse(u"12.5"), true, true);
    point.input(QStringLiteral("."));
    EXPECT_EQ(point.text(), QStringLiteral("0."));

    DecimalKeyboardEditor noPoint(Decimal::parse(u"12"), true, false);
    noPoint.input(QStringLiteral("."));
    EXPECT_EQ(noPoint.text(), QStringLiteral("12"));
    EXPECT_TRUE(noPoint.hasSelection()) << "a disabled point changes nothing, not even the selection";

    DecimalKeyboardEditor op(Decimal::parse(u"12"), true, true);
    op.inputOperator(QStringLiteral("+"));
    EXPECT_EQ(op.text(), QStringLiteral("12+"));
    EXPECT_FALSE(op.hasSelection());

    // The point check looks only at the number before the cursor.
    DecimalKeyboardEditor inside(Decimal::parse(u"1.2"), false, true);
    inside.setSelection(1, 1);
    inside.input(QStringLiteral("."));
    EXPECT_EQ(inside.text(), QStringLiteral("1..2"));
    inside.setSelection(0, 0);
    inside.input(QStringLiteral("9"));
    EXPECT_EQ(inside.text(), QStringLiteral("91..2"));
    EXPECT_EQ(inside.selectionEnd(), 1);

    DecimalKeyboardEditor del(Decimal::parse(u"345"), false, true);
    del.setSelection(1, 3);
    del.deleteBackward();
    EXPECT_EQ(del.text(), QStringLiteral("3"));
    del.setSelection(0, 0);
    del.deleteBackward();
    EXPECT_EQ(del.text(), QStringLiteral("3")) << "nothing before the cursor";
    del.setSelection(-1, 2);
    EXPECT_EQ(del.selectionEnd(), 1) << "an invalid selection is a cursor at the end";
}

class DecimalKeyboardSheetTest : public MobileFormTest {
protected:
    DecimalKeyboardSheet* makeSheet(DecimalKeyboardSheet::Config config) {
        auto* layout = new QVBoxLayout(window.get());
        auto* sheet = new DecimalKeyboardSheet(std::move(config), clock);
        layout->addStretch(1);
        layout->addWidget(sheet);
        showWindow();
        QObject::connect(sheet, &DecimalKeyboardSheet::confirmed, sheet,
                         [this](const std::optional<Decimal>& value) { results.append(value); });
        QObject::connect(sheet, &DecimalKeyboardSheet::closeRequested, sheet, [this] { ++closes; });
        return sheet;
    }
    void press(DecimalKeyboardSheet* sheet, const QStringList& keys) {
        for (const QString& key : keys) {
            QPushButton* button = sheet->key(key);
            ASSERT_NE(button, nullptr) << key.toStdString();
            QTest::mouseClick(button, Qt::LeftButton);
        }
    }

    FakeClock clock;
    QList<std::optional<Decimal>> results;
    int closes = 0;
};

TEST_F(DecimalKeyboardSheetTest, ConfirmAnswersTheValueOrNothingAndErrorsKeepTheSheet) {
    DecimalKeyboardSheet* sheet = makeSheet({std::nullopt, false, QStringLiteral("请输入"), true});
    EXPECT_EQ(sheet->display()->placeholderText(), QStringLiteral("请输入"));
    press(sheet, {QStringLiteral("confirm")});
    ASSERT_EQ(results.size(), 1);
    EXPECT_FALSE(results[0].has_value()) << "an empty display confirms an empty value";

    press(sheet, {QStringLiteral("5"), QStringLiteral("+"), QStringLiteral("confirm")});
    EXPECT_EQ(results.size(), 1);
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices[0].first, QStringLiteral("数值错误"));
    EXPECT_EQ(notices[0].second, InfoAlignment::center);
    EXPECT_EQ(sheet->display()->text(), QStringLiteral("5+")) << "the text stays for correcting";

    press(sheet, {QStringLiteral("1"), QStringLiteral("÷"), QStringLiteral("3"), QStringLiteral("confirm")});
    ASSERT_EQ(results.size(), 2);
    EXPECT_EQ(results[1]->toString(), QStringLiteral("5.333333333333"));
    screenshot(QStringLiteral("decimal_keyboard_sheet"));

    press(sheet, {QStringLiteral("close")});
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(results.size(), 2) << "the close key answers nothing";
}

TEST_F(DecimalKeyboardSheetTest, PointKeyIsGreyWithoutDecimalsAndDoubleTapSelectsAll) {
    DecimalKeyboardSheet* sheet = makeSheet({Decimal(12), true, QString(), false});
    EXPECT_FALSE(sheet->key(QStringLiteral("."))->isEnabled());
    EXPECT_EQ(sheet->display()->selectedText(), QStringLiteral("12"));
    screenshot(QStringLiteral("decimal_keyboard_sheet_whole_numbers"));

    QLineEdit* display = sheet->display();
    QTest::mouseClick(display, Qt::LeftButton, {}, QPoint(display->width() - 2, display->height() / 2));
    processEventsFor(std::chrono::milliseconds(0));
    EXPECT_FALSE(sheet->editor().hasSelection()) << "a single tap collapses the selection";
    clock.advance(std::chrono::milliseconds(300));
    QTest::mouseClick(display, Qt::LeftButton, {}, QPoint(display->width() - 2, display->height() / 2));
    processEventsFor(std::chrono::milliseconds(0));
    EXPECT_EQ(sheet->editor().selectionStart(), 0) << "300 ms apart is still a double tap";
    EXPECT_EQ(sheet->editor().selectionEnd(), 2);
    clock.advance(std::chrono::milliseconds(301));
    QTest::mouseClick(display, Qt::LeftButton, {}, QPoint(display->width() - 2, display->height() / 2));
    processEventsFor(std::chrono::milliseconds(0));
    EXPECT_FALSE(sheet->editor().hasSelection());
}
