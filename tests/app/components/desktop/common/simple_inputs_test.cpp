#include "components/desktop/common/simple_inputs.h"

#include "components/desktop/common/vm_date_picker.h"
#include "components/desktop/navigation/workspace_controls.h"
#include "fake_clock.h"
#include "test_wait.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <memory>
#include <stdexcept>

class SimpleInputsTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<QWidget>();
        window->resize(500, 300);
        auto* layout = new QVBoxLayout(window.get());
        other = new QLineEdit(window.get());
        layout->addWidget(other);
    }
    void TearDown() override { window.reset(); }

    template <class W>
    W* place(W* w) {
        window->layout()->addWidget(w);
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        return w;
    }

    FakeClock clock;
    std::unique_ptr<QWidget> window;
    QLineEdit* other = nullptr;
};

TEST_F(SimpleInputsTest, TextInputRequiredCheckClearButtonAndPassword) {
    QStringList changes;
    TextInputConfig c;
    c.isRequired = true;
    c.onChanged = [&changes](const QString& t) { changes.append(t); };
    auto* input = place(new TextInput(c, window.get()));
    EXPECT_FALSE(input->clearButton()->isVisible());
    input->lineEdit()->setFocus(Qt::MouseFocusReason);
    EXPECT_TRUE(input->clearButton()->isVisible()) << "shown only while focused";
    other->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(input->errorText(), QStringLiteral("此字段为必填项"));
    input->lineEdit()->setFocus(Qt::MouseFocusReason);
    QTest::keyClicks(input->lineEdit(), QStringLiteral("  "));
    other->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(input->errorText(), QString()) << "blanks pass";
    input->lineEdit()->setFocus(Qt::MouseFocusReason);
    input->clearButton()->click();
    EXPECT_EQ(changes.last(), QString());
    EXPECT_EQ(input->lineEdit()->text(), QString());

    TextInputConfig p;
    p.password = true;
    p.value = QStringLiteral("secret");
    auto* password = place(new TextInput(p, window.get()));
    password->lineEdit()->ensurePolished();
    EXPECT_EQ(password->lineEdit()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(password->lineEdit()->displayText(), QString(6, QChar(0x2022)));
}

TEST_F(SimpleInputsTest, TextInputFollowsTheOwnersValueAfterTheFrameWithoutReporting) {
    QStringList changes;
    TextInputConfig c;
    c.value = QStringLiteral("甲");
    c.onChanged = [&changes](const QString& t) { changes.append(t); };
    auto* input = place(new TextInput(c, window.get()));
    c.value = QStringLiteral("乙");
    input->setConfig(c);
    EXPECT_EQ(input->lineEdit()->text(), QStringLiteral("甲")) << "after the frame";
    processEventsFor(std::chrono::milliseconds(0));
    EXPECT_EQ(input->lineEdit()->text(), QStringLiteral("乙"));
    EXPECT_TRUE(changes.isEmpty());
}

TEST_F(SimpleInputsTest, ComboBoxShowsClearOnlyWithAValueAndClearingReportsNothing) {
    QList<std::optional<QVariant>> changes;
    VMComboBoxConfig c;
    c.items = {{1, QStringLiteral("一")}, {2, QStringLiteral("二")}};
    c.clearable = true;
    c.placeholder = QStringLiteral("请选择");
    c.onChanged = [&changes](const std::optional<QVariant>& v) { changes.append(v); };
    auto* box = place(new VMComboBox(c, window.get()));
    EXPECT_TRUE(box->chevronShown());
    EXPECT_FALSE(box->clearButton()->isVisible());
    Q_EMIT box->comboBox()->activated(1);
    EXPECT_EQ(changes, (QList<std::optional<QVariant>>{QVariant(2)}));
    EXPECT_FALSE(box->chevronShown());
    EXPECT_TRUE(box->clearButton()->isVisible());
    box->clearButton()->click();
    ASSERT_EQ(changes.size(), 2);
    EXPECT_FALSE(changes[1].has_value());
    EXPECT_EQ(box->comboBox()->currentIndex(), -1);
    // The owner rebuilding with its unchanged value keeps the box's own choice.
    Q_EMIT box->comboBox()->activated(0);
    box->setConfig(c);
    EXPECT_EQ(box->keptValue(), std::optional<QVariant>(1));
    c.onChanged = nullptr;
    box->setConfig(c);
    EXPECT_FALSE(box->comboBox()->isEnabled()) << "no change handler disables the box";
}

TEST_F(SimpleInputsTest, ComboBoxTakesTheWidthAsItsConfigSays) {
    VMComboBoxConfig c;
    c.items = {{1, QStringLiteral("一")}};
    auto* box = place(new VMComboBox(c, window.get()));
    processEventsFor(std::chrono::milliseconds(0));
    const int collapsed = box->comboBox()->width();
    EXPECT_LT(collapsed, box->width() / 2);
    // Owners that fill the box in later build it with an empty config first.
    c.isExpanded = true;
    box->setConfig(c);
    processEventsFor(std::chrono::milliseconds(0));
    EXPECT_GT(box->comboBox()->width(), box->width() * 3 / 4);
    c.isExpanded = false;
    box->setConfig(c);
    processEventsFor(std::chrono::milliseconds(0));
    EXPECT_EQ(box->comboBox()->width(), collapsed);
}

TEST_F(SimpleInputsTest, SwitchLabels) {
    struct Case {
        bool on;
        QString label, offLabel, expected;
    } cases[] = {
        {true, "", "", "是"},        {false, "", "", "否"},           {true, "启用", "", "启用"},
        {false, "启用", "", "启用"}, {false, "启用", "停用", "停用"}, {true, "启用", "停用", "启用"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(switchLabel(c.on, c.label, c.offLabel), c.expected);
    QList<bool> changes;
    VMSwitch::Config c;
    c.onChanged = [&changes](bool v) { changes.append(v); };
    auto* sw = place(new VMSwitch(c, window.get()));
    EXPECT_EQ(sw->text()->text(), QStringLiteral("否"));
    sw->toggle()->click();
    EXPECT_EQ(changes, QList<bool>{true});
    EXPECT_EQ(sw->text()->text(), QStringLiteral("是"));
    EXPECT_TRUE(sw->text()->styleSheet().contains(QStringLiteral("#3780F4")));
    sw->setConfig(c);
    EXPECT_FALSE(sw->keptValue()) << "the owner's value wins at a rebuild";
}

TEST_F(SimpleInputsTest, RefreshButtonRunsOnceAndEndsBusyAlsoOnFailure) {
    int runs = 0;
    bool fail = false;
    auto* button = place(new RefreshButton(
        [&]() -> QCoro::Task<> {
            ++runs;
            co_await clock.sleep(std::chrono::milliseconds(300));
            if (fail)
                throw std::runtime_error("刷新失败");
        },
        clock, QStringLiteral("刷新"), window.get()));
    EXPECT_EQ(button->text(), QStringLiteral("  刷新"));
    EXPECT_FALSE(button->icon().isNull());
    button->click();
    button->click();
    EXPECT_TRUE(button->busy());
    EXPECT_FALSE(button->isEnabled());
    clock.advance(std::chrono::milliseconds(300));
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(button->showingSuccess());
    clock.advance(std::chrono::milliseconds(900));
    EXPECT_FALSE(button->showingSuccess());
    EXPECT_FALSE(button->busy());
    fail = true;
    button->click();
    clock.advance(std::chrono::milliseconds(300));
    EXPECT_EQ(runs, 2);
    EXPECT_FALSE(button->busy()) << "a failed refresh must not leave the button busy";
    EXPECT_TRUE(button->isEnabled());
}

namespace {

// A large picture of the button, for review: build/tests/controls_gallery/.
void simpleInputsShootRefresh(QWidget* button, const QString& name) {
    const QString folder = QStringLiteral(QT_TESTCASE_BUILDDIR) + QStringLiteral("/controls_gallery");
    QDir().mkpath(folder);
    processEventsFor(std::chrono::milliseconds(0));
    const QImage image = button->grab().toImage();
    EXPECT_TRUE(
        image.scaled(image.size() * 4).save(folder + QLatin1Char('/') + name + QStringLiteral(".png")));
}

}  // namespace

TEST_F(SimpleInputsTest, RefreshButtonTurnsThenFadesToTheSuccessMarkAndBack) {
    auto* button = place(
        new RefreshButton([&]() -> QCoro::Task<> { co_await clock.sleep(std::chrono::milliseconds(1000)); },
                          clock, {}, window.get()));
    button->click();
    clock.advance(std::chrono::milliseconds(200));
    EXPECT_NEAR(button->iconTurn(), 0.25, 0.001) << "one turn in 800 ms";
    simpleInputsShootRefresh(button, QStringLiteral("refresh_button_turning"));
    clock.advance(std::chrono::milliseconds(700));
    EXPECT_NEAR(button->iconTurn(), 0.125, 0.001) << "it keeps turning while the refresh runs";
    EXPECT_DOUBLE_EQ(button->successOpacity(), 0.0);

    // The refresh ends at 1000 ms: the turn stops where it is, the cross-fade (300 ms) and
    // the colour animation (200 ms) start.
    clock.advance(std::chrono::milliseconds(100));
    EXPECT_TRUE(button->showingSuccess());
    clock.advance(std::chrono::milliseconds(100));
    EXPECT_NEAR(button->iconTurn(), 0.25, 0.001) << "stopped, not yet back at the start";
    EXPECT_NEAR(button->colorProgress(), 0.5, 0.001);
    EXPECT_NEAR(button->successOpacity(), 1.0 / 3.0, 0.001);
    clock.advance(std::chrono::milliseconds(100));
    EXPECT_DOUBLE_EQ(button->iconTurn(), 0.0) << "the rotation is put back after the colour ran";
    EXPECT_DOUBLE_EQ(button->colorProgress(), 1.0);
    clock.advance(std::chrono::milliseconds(100));
    EXPECT_DOUBLE_EQ(button->successOpacity(), 1.0);
    EXPECT_TRUE(button->busy());
    simpleInputsShootRefresh(button, QStringLiteral("refresh_button_success"));

    // 500 ms held, then the colour runs back for 200 ms and the icon fades back in.
    clock.advance(std::chrono::milliseconds(500));
    EXPECT_NEAR(button->colorProgress(), 0.5, 0.001);
    EXPECT_TRUE(button->busy());
    clock.advance(std::chrono::milliseconds(100));
    EXPECT_FALSE(button->showingSuccess());
    EXPECT_FALSE(button->busy());
    clock.advance(std::chrono::milliseconds(150));
    EXPECT_NEAR(button->successOpacity(), 0.5, 0.001);
    clock.advance(std::chrono::milliseconds(150));
    EXPECT_DOUBLE_EQ(button->successOpacity(), 0.0);
    clock.advance(std::chrono::milliseconds(20));
    EXPECT_EQ(clock.pendingTimers(), 0) << "no frames once everything rests";
}

TEST(RefreshButtonMotion, ColourAndScaleCurves) {
    EXPECT_EQ(refreshButtonIconColor(0.0), QColor(0x00, 0x0F, 0x28));
    EXPECT_EQ(refreshButtonIconColor(1.0), QColor(0x10, 0x7C, 0x10));
    const QColor middle = refreshButtonIconColor(0.5);
    EXPECT_NEAR(middle.green(), (0x0F + 0x7C) / 2.0, 1.0) << "ease-in-out is half way at half time";
    EXPECT_LT(refreshButtonIconColor(0.1).green() - 0x0F, (0x7C - 0x0F) / 10) << "eased in, slow at first";
    EXPECT_DOUBLE_EQ(refreshButtonSuccessScale(0.0), 0.8);
    EXPECT_DOUBLE_EQ(refreshButtonSuccessScale(1.0), 1.0);
    EXPECT_GT(refreshButtonSuccessScale(0.2), 1.0) << "the elastic curve overshoots";
}

TEST(FluentHoverBackground, ColourByState) {
    const QColor base(10, 20, 30);
    const QColor pressed(1, 2, 3);
    const QColor selected(9, 9, 9);
    QColor clear = base;
    clear.setAlpha(0);
    struct Case {
        ControlInteraction state;
        std::optional<bool> highlighted;
        std::optional<QColor> pressedColor, selectedColor;
        QColor expected;
    } cases[] = {
        {{.disabled = true}, std::nullopt, std::nullopt, selected, selected},
        {{.disabled = true}, true, std::nullopt, std::nullopt, QColor(Qt::transparent)},
        {{.hovered = true}, false, std::nullopt, std::nullopt, clear},
        {{}, true, std::nullopt, std::nullopt, base},
        {{.pressed = true}, std::nullopt, pressed, std::nullopt, pressed},
        {{.pressed = true}, std::nullopt, std::nullopt, std::nullopt, base},
        {{.hovered = true}, std::nullopt, pressed, std::nullopt, base},
        {{.focused = true}, std::nullopt, std::nullopt, std::nullopt, base},
        {{}, std::nullopt, std::nullopt, std::nullopt, clear},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fluentHoverBackground(base, c.state, c.highlighted, c.pressedColor, c.selectedColor),
                  c.expected);
}
