#include "components/desktop/product/node_evo/button/card_button_controls.h"
#include "components/desktop/product/state/card_state.h"
#include "test_wait.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QEnterEvent>
#include <QImage>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

namespace {

void saveControlsShot(QWidget& widget, const QString& name) {
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
    QDir().mkpath(folder);
    EXPECT_TRUE(widget.grab().save(folder + u'/' + name));
}

CardButtonDefine controlsButton(const char* label, std::function<void()> pressed,
                                std::optional<QList<ButtonAction>> actions = std::nullopt,
                                bool groupEnd = false, bool highlighted = false) {
    CardButtonDefine b;
    b.label = QString::fromUtf8(label);
    b.onPressed = std::move(pressed);
    b.actions = std::move(actions);
    b.groupEnd = groupEnd;
    b.highlighted = highlighted;
    return b;
}

void sendEnter(QWidget* widget) {
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), widget->mapToGlobal(QPointF(2, 2)));
    QCoreApplication::sendEvent(widget, &enter);
}

void sendLeave(QWidget* widget) {
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(widget, &leave);
}

TEST(CardButtonControlsTest, AreaSplitsPressesAndHovers) {
    CardState state;
    int pressed = 0;
    const auto stockUp = buttonActions({ButtonActionKind::addStock, ButtonActionKind::subWaiting});
    std::vector<CardButtonDefine> buttons{
        controlsButton("领料", {}, buttonActions({ButtonActionKind::addWaiting})),
        controlsButton(
            "报工", [&] { ++pressed; }, stockUp),
        controlsButton(
            "派单", [] {}, buttonActions({ButtonActionKind::addWaiting}), true),
        controlsButton(
            "发起", [] {}, buttonActions({ButtonActionKind::addPurchase}), false, true),
        controlsButton(
            "盘点", [] {}, std::nullopt, true),
    };
    CardButtonArea::Options options;
    options.cardState = &state;
    options.accentColor = QColor(0xFF, 0x8A, 0x3D);
    CardButtonArea area(3, buttons, options);
    area.resize(372, 34);
    area.show();
    ASSERT_EQ(area.partition().visible.size(), 3u);
    EXPECT_EQ(area.partition().visible[0].label, QStringLiteral("报工"));
    EXPECT_EQ(area.partition().visible[2].label, QStringLiteral("发起"));
    ASSERT_TRUE(area.overflowButton());
    saveControlsShot(area, QStringLiteral("card_button_area.png"));

    auto* report = area.findChild<CardButton*>(QStringLiteral("card-button-报工"));
    ASSERT_TRUE(report);
    QTest::mouseClick(report, Qt::LeftButton);
    EXPECT_EQ(pressed, 1);
    sendEnter(report);
    ASSERT_TRUE(state.hoverActions());
    EXPECT_EQ(*state.hoverActions(), stockUp);
    sendLeave(report);
    EXPECT_FALSE(state.hoverActions());
    // A button without a handler draws disabled and presses nothing.
    CardButton disabled(buttons[0], 1.0, std::nullopt, &state);
    EXPECT_FALSE(disabled.isEnabled());
}

TEST(CardButtonControlsTest, OverflowRunsTheChosenEntryAfterTheMenuClosed) {
    CardState state;
    std::vector<bool> openChanges;
    int runs = 0;
    bool menuVisibleWhenRun = true;
    std::unique_ptr<CardDropDownButton> trigger;
    std::vector<CardButtonDefine> overflow{
        controlsButton("盘亏",
                       [&] {
                           ++runs;
                           menuVisibleWhenRun = trigger->menu()->isVisible();
                       }),
        controlsButton("盘盈", {}, std::nullopt, true),
        controlsButton(
            "标签绑定", [] {}, buttonActions({ButtonActionKind::addStock}), true),
    };
    trigger = std::make_unique<CardDropDownButton>(1.0, overflow, &state,
                                                   [&](bool open) { openChanges.push_back(open); });
    trigger->resize(30, 30);
    trigger->show();
    trigger->openMenu();
    QMenu* menu = trigger->menu();
    ASSERT_TRUE(menu);
    const QList<QAction*> actions = menu->actions();
    // Entries with separators after each group's end, the last one included.
    ASSERT_EQ(actions.size(), 5);
    EXPECT_FALSE(actions[0]->isSeparator());
    EXPECT_FALSE(actions[1]->isEnabled());
    EXPECT_TRUE(actions[2]->isSeparator());
    EXPECT_TRUE(actions[4]->isSeparator());
    saveControlsShot(*menu, QStringLiteral("card_button_overflow_menu.png"));

    actions[0]->trigger();
    EXPECT_EQ(runs, 0);  // chosen, not yet run
    menu->hide();
    processEventsFor(std::chrono::milliseconds(5));
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(menuVisibleWhenRun);
    EXPECT_EQ(openChanges, (std::vector<bool>{true, false}));

    // The trigger removed before the menu closes: the chosen entry never runs.
    trigger->openMenu();
    trigger->menu()->actions()[0]->trigger();
    trigger.reset();
    processEventsFor(std::chrono::milliseconds(5));
    EXPECT_EQ(runs, 1);
}

}  // namespace
