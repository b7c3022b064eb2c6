#include "components/desktop/common/decimal_box.h"

#include "test_wait.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <memory>

namespace {

std::optional<Decimal> decimalBoxValue(const char* text) {
    return text ? std::optional<Decimal>(Decimal::parse(QString::fromUtf8(text))) : std::nullopt;
}

QString decimalBoxReportText(const std::optional<Decimal>& v) {
    return v ? v->toString() : QStringLiteral("none");
}

}  // namespace

class DecimalBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<QWidget>();
        window->resize(400, 200);
        auto* layout = new QVBoxLayout(window.get());
        other = new QLineEdit(window.get());
        other->setObjectName(QStringLiteral("other"));
        layout->addWidget(other);
    }
    void TearDown() override { window.reset(); }

    DecimalBoxConfig config(const char* value = nullptr, std::optional<int> precision = std::nullopt) {
        DecimalBoxConfig c;
        c.value = decimalBoxValue(value);
        c.precision = precision;
        c.onChanged = [this](const std::optional<Decimal>& v) { reports.append(decimalBoxReportText(v)); };
        return c;
    }

    DecimalBox* make(DecimalBoxConfig c) {
        box = new DecimalBox(std::move(c), window.get());
        window->layout()->addWidget(box);
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        return box;
    }

    void focusBox() { box->lineEdit()->setFocus(Qt::MouseFocusReason); }
    void leaveBox() { other->setFocus(Qt::MouseFocusReason); }
    void type(const QString& text) { QTest::keyClicks(box->lineEdit(), text); }

    std::unique_ptr<QWidget> window;
    QLineEdit* other = nullptr;
    DecimalBox* box = nullptr;
    QStringList reports;
};

TEST_F(DecimalBoxTest, KeystrokesReportTheExactNumberAndLeavingShortensOnlyTheText) {
    make(config(nullptr, 2));
    focusBox();
    type(QStringLiteral("1.234"));
    EXPECT_EQ(reports.last(), QStringLiteral("1.234"));
    reports.clear();
    leaveBox();
    EXPECT_EQ(box->text(), QStringLiteral("1.23"));
    EXPECT_TRUE(reports.isEmpty()) << "a commit that only shortens the display reports nothing";
    focusBox();
    QTest::keyClick(box->lineEdit(), Qt::Key_Up);
    EXPECT_EQ(reports, QStringList{"2.23"});
}

TEST_F(DecimalBoxTest, LongDecimalsSurviveAFocusChange) {
    make(config("12345678901234567.123456", 6));
    EXPECT_EQ(box->text(), QStringLiteral("12345678901234567.123456"));
    focusBox();
    leaveBox();
    EXPECT_EQ(box->text(), QStringLiteral("12345678901234567.123456"));
    EXPECT_TRUE(reports.isEmpty());
}

TEST_F(DecimalBoxTest, UnreadableTextKeepsTheLastValidValue) {
    struct Case {
        const char* start;
        QString typed;
        QStringList whileTyping;
        QString textAfterLeaving;
        QStringList onLeaving;
    } cases[] = {
        {"5", "-", {}, "5", {"5"}},
        {nullptr, "-", {}, "", {"none"}},
        {nullptr, "abc12", {"1", "12"}, "12", {}},
        {nullptr, "1.2.3", {"1", "1", "1.2"}, "1.2", {"1.2"}},
    };
    for (const Case& c : cases) {
        make(config(c.start));
        focusBox();
        box->lineEdit()->selectAll();
        reports.clear();
        type(c.typed);
        EXPECT_EQ(reports, c.whileTyping) << c.typed.toStdString();
        reports.clear();
        leaveBox();
        EXPECT_EQ(box->text(), c.textAfterLeaving) << c.typed.toStdString();
        EXPECT_EQ(reports, c.onLeaving) << c.typed.toStdString();
        delete box;
        reports.clear();
    }
}

TEST_F(DecimalBoxTest, MinimumAppliesOnCommitAndSteps) {
    DecimalBoxConfig c = config();
    c.min = Decimal(0);
    make(c);
    focusBox();
    type(QStringLiteral("-5"));
    EXPECT_EQ(reports.last(), QStringLiteral("-5"));
    leaveBox();
    EXPECT_EQ(box->text(), QStringLiteral("0"));
    EXPECT_EQ(reports.last(), QStringLiteral("0"));
    focusBox();
    reports.clear();
    QTest::keyClick(box->lineEdit(), Qt::Key_Down);
    EXPECT_EQ(reports, QStringList{"0"});
}

TEST_F(DecimalBoxTest, StepKeysAndWheel) {
    struct Case {
        const char* value;
        QString text;
        Qt::Key key;
        QString expected;
    } cases[] = {
        {nullptr, "", Qt::Key_PageUp, "10"},
        {nullptr, "", Qt::Key_PageDown, "-10"},
        {"5", "-", Qt::Key_Up, "6"},
        {"5", "7", Qt::Key_Down, "6"},
    };
    for (const Case& c : cases) {
        make(config(c.value));
        focusBox();
        box->lineEdit()->setText(c.text);
        reports.clear();
        QTest::keyClick(box->lineEdit(), c.key);
        EXPECT_EQ(reports, QStringList{c.expected});
        EXPECT_EQ(box->text(), c.expected);
        delete box;
    }
    make(config("5"));
    auto wheel = [this](int dy) {
        QWheelEvent e(QPointF(5, 5), box->lineEdit()->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, dy),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(box->lineEdit(), &e);
    };
    reports.clear();
    wheel(-120);
    EXPECT_TRUE(reports.isEmpty()) << "the wheel does nothing to an unfocused box";
    focusBox();
    wheel(-120);
    wheel(120);
    wheel(120);
    EXPECT_EQ(reports, (QStringList{"4", "5", "6"}));
}

TEST_F(DecimalBoxTest, OwnerRebuildsWinOnlyWhereTheyChangeSomething) {
    make(config("5"));
    focusBox();
    box->lineEdit()->selectAll();
    type(QStringLiteral("7"));
    box->setConfig(config("5"));
    EXPECT_EQ(box->text(), QStringLiteral("7")) << "an unchanged value leaves the typed number";
    box->setConfig(config("8"));
    EXPECT_EQ(box->text(), QStringLiteral("8")) << "a new value wins";
    delete box;
    make(config());
    focusBox();
    type(QStringLiteral("7"));
    box->setConfig(config());
    EXPECT_EQ(box->text(), QStringLiteral("")) << "the owner holds nothing while the text reads 7";
}

TEST_F(DecimalBoxTest, ClearButtonShowsWhileFocusedAndReportsNothing) {
    make(config("3"));
    auto* clear = box->findChild<QToolButton*>(QStringLiteral("decimalBoxClear"));
    ASSERT_TRUE(clear);
    EXPECT_FALSE(clear->isVisible());
    focusBox();
    EXPECT_TRUE(clear->isVisible());
    clear->click();
    EXPECT_EQ(reports, QStringList{"none"});
    EXPECT_EQ(box->text(), QString());
    EXPECT_FALSE(box->previousValidValue().has_value());
}

TEST_F(DecimalBoxTest, CompactPanelFollowsTheFocusAndKeepsIt) {
    DecimalBoxConfig c = config("1");
    c.spinButtonPlacement = SpinButtonPlacement::compact;
    make(c);
    EXPECT_FALSE(box->compactPanelOpen());
    focusBox();
    ASSERT_TRUE(box->compactPanelOpen());
    QWidget* panel = box->compactPanel();
    EXPECT_EQ(panel->mapTo(window.get(), QPoint(0, 0)).x(),
              box->mapTo(window.get(), QPoint(box->width() - 50, 0)).x());
    auto* up = panel->findChild<QToolButton*>(QStringLiteral("decimalBoxPanelUp"));
    QTest::mouseClick(up, Qt::LeftButton);
    EXPECT_EQ(reports, QStringList{"2"});
    EXPECT_TRUE(box->lineEdit()->hasFocus());
    leaveBox();
    EXPECT_FALSE(box->compactPanelOpen());
}

TEST_F(DecimalBoxTest, FormBoxShowsItsErrorOnlyAfterLeaving) {
    DecimalFormBox::Config c;
    QStringList formReports;
    c.onChanged = [&formReports](const std::optional<Decimal>& v) {
        formReports.append(decimalBoxReportText(v));
    };
    c.validator = [](const std::optional<Decimal>& v) {
        return v && *v > Decimal(0) ? QString() : QStringLiteral("必须大于0");
    };
    auto* form = new DecimalFormBox(c, window.get());
    window->layout()->addWidget(form);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    form->box()->lineEdit()->setFocus(Qt::MouseFocusReason);
    QTest::keyClicks(form->box()->lineEdit(), QStringLiteral("-1"));
    EXPECT_EQ(form->errorText(), QString()) << "not while typing";
    EXPECT_EQ(form->fieldValue(), decimalBoxValue("-1"));
    leaveBox();
    EXPECT_EQ(form->errorText(), QStringLiteral("必须大于0"));
    EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("decimalFormBoxError"))->text(),
              QStringLiteral("必须大于0"));
    // The parent clears the value it gave: the field follows.
    c.value = Decimal(3);
    form->setConfig(c);
    EXPECT_EQ(form->box()->text(), QStringLiteral("3"));
}

// A unit mismatch paints the hint red: the colour must reach the placeholder that shows.
TEST_F(DecimalBoxTest, PlaceholderTakesItsColour) {
    DecimalBoxConfig c = config();
    c.placeholder = QStringLiteral("剩余待派单量：72");
    c.placeholderColor = QColor(Qt::red);
    make(std::move(c));
    QImage shown(box->lineEdit()->size(), QImage::Format_ARGB32);
    shown.fill(Qt::white);
    box->lineEdit()->render(&shown);
    int red = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const QColor pixel = shown.pixelColor(x, y);
            red += pixel.red() > 180 && pixel.green() < 120 && pixel.blue() < 120;
        }
    }
    EXPECT_GT(red, 20) << "the placeholder is drawn in red";
}
