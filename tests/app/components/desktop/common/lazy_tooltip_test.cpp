#include "components/desktop/common/lazy_tooltip.h"

#include "app/components/desktop/navigation/workspace_fixture.h"
#include "components/desktop/navigation/workspace_controls.h"
#include "fake_clock.h"
#include "test_wait.h"

#include <gtest/gtest.h>
#include <QEnterEvent>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

using std::chrono::milliseconds;

TEST(LazyTooltipPlacement, GoesWhereItFitsOrWhereItPrefers) {
    struct Case {
        const char* name;
        QSize box;
        QPointF anchor;
        bool preferBelow;
        QPoint expected;
    };
    // Overlay 400 × 300, vertical offset 24.
    const Case cases[] = {
        {"fits both, prefers above", {100, 40}, {200, 150}, false, {150, 86}},
        {"fits both, prefers below", {100, 40}, {200, 150}, true, {150, 174}},
        {"fits only below", {100, 40}, {200, 40}, false, {150, 64}},
        {"fits only above", {100, 40}, {200, 260}, true, {150, 196}},
        {"fits neither, prefers below: clamped to the bottom margin",
         {100, 140},
         {200, 150},
         true,
         {150, 174}},
        {"fits neither, prefers above: clamped to the top margin", {100, 140}, {200, 150}, false, {150, 10}},
        {"near the left edge", {100, 40}, {20, 150}, false, {10, 86}},
        {"near the right edge", {100, 40}, {395, 150}, false, {290, 86}},
        {"too wide for the overlay less 20: centred", {385, 40}, {20, 150}, false, {8, 86}},
    };
    // The mobile twin always prefers below: both or neither fitting puts it there.
    for (const Case& c : cases)
        EXPECT_EQ(lazy_tooltip::placeTooltip(QSize(400, 300), c.box, c.anchor, 24, c.preferBelow), c.expected)
            << c.name;
    const bool mobileBelow = *lazy_tooltip::mobileStyle().preferBelow;
    EXPECT_EQ(lazy_tooltip::placeTooltip(QSize(400, 300), {100, 40}, {200, 150}, 24, mobileBelow),
              QPoint(150, 174));
    EXPECT_EQ(lazy_tooltip::placeTooltip(QSize(400, 300), {100, 140}, {200, 150}, 24, mobileBelow),
              QPoint(150, 174));
}

TEST(LazyTooltipStyle, AmbientAdaptiveAndOwnStylesResolveFieldByField) {
    const ResolvedTooltipStyle plain =
        lazy_tooltip::resolveStyle(lazy_tooltip::ambientStyle(), std::nullopt, std::nullopt);
    EXPECT_EQ(plain.waitDuration, milliseconds(100));
    EXPECT_EQ(plain.showDuration, milliseconds(1500));
    EXPECT_EQ(plain.hoverShowDuration, milliseconds(200));
    EXPECT_EQ(plain.verticalOffset, 24);
    EXPECT_FALSE(plain.preferBelow) << "the app's tooltips prefer to sit above";
    EXPECT_EQ(plain.padding, QMargins(8, 5, 8, 7));
    EXPECT_EQ(plain.margin, QMargins());
    EXPECT_EQ(plain.decoration.radius, 4);
    EXPECT_FALSE(plain.maxWidth);

    const ResolvedTooltipStyle adaptive = lazy_tooltip::resolveStyle(
        lazy_tooltip::ambientStyle(), lazy_tooltip::adaptiveDesktopStyle(), milliseconds(500));
    EXPECT_EQ(adaptive.waitDuration, milliseconds(300));
    EXPECT_EQ(adaptive.padding, QMargins(6, 6, 6, 6));
    EXPECT_EQ(adaptive.showDuration, milliseconds(1500)) << "the rest comes from the ambient style";
    EXPECT_FALSE(adaptive.preferBelow);
    EXPECT_EQ(adaptive.hoverShowDuration, milliseconds(500));

    // Without an ambient style every empty field falls back.
    const ResolvedTooltipStyle bare = lazy_tooltip::resolveStyle(TooltipStyle{}, std::nullopt, std::nullopt);
    EXPECT_TRUE(bare.preferBelow);
    EXPECT_EQ(bare.waitDuration, milliseconds(0));
    EXPECT_EQ(bare.padding, QMargins());
    EXPECT_EQ(bare.decoration.radius, 8);

    TooltipStyle own;
    own.maxWidth = 240;
    own.preferBelow = true;
    const ResolvedTooltipStyle mixed =
        lazy_tooltip::resolveStyle(lazy_tooltip::ambientStyle(), own, std::nullopt);
    EXPECT_EQ(mixed.maxWidth, 240);
    EXPECT_TRUE(mixed.preferBelow);
    EXPECT_EQ(mixed.waitDuration, milliseconds(100));
}

// Two targets in a window; hover, presses and time are driven by the test.
class LazyTooltipTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<QWidget>();
        window->resize(600, 400);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(100, 150, 100, 150);
        first = make(QStringLiteral("第一"), firstBuilds);
        second = make(QStringLiteral("第二"), secondBuilds);
        layout->addWidget(first);
        layout->addWidget(second);
        outside = new QLabel(QStringLiteral("外面"), window.get());
        outside->setGeometry(0, 0, 60, 20);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        processEventsFor(milliseconds(0));
    }
    void TearDown() override { window.reset(); }

    LazyTooltip* make(const QString& text, int& builds, LazyTooltipConfig config = {}) {
        config.builder = [text, &builds, this](QWidget*) -> QWidget* {
            ++builds;
            if (builderGivesNothing)
                return nullptr;
            return new QLabel(text + QStringLiteral("的详情"));
        };
        auto* target = new LazyTooltip(config, new QLabel(text), clock, window.get());
        target->setMouseConnected(true);
        return target;
    }
    static void enter(QWidget* w) {
        QEnterEvent e(QPointF(5, 5), w->mapTo(w->window(), QPointF(5, 5)), w->mapToGlobal(QPointF(5, 5)));
        QApplication::sendEvent(w, &e);
    }
    static void leave(QWidget* w) {
        QEvent e(QEvent::Leave);
        QApplication::sendEvent(w, &e);
    }

    FakeClock clock;
    std::unique_ptr<QWidget> window;
    LazyTooltip* first = nullptr;
    LazyTooltip* second = nullptr;
    QLabel* outside = nullptr;
    int firstBuilds = 0;
    int secondBuilds = 0;
    bool builderGivesNothing = false;
};

TEST_F(LazyTooltipTest, ShowsAfterTheWaitAndBuildsItsContentOnlyThen) {
    enter(first);
    clock.advance(milliseconds(99));
    EXPECT_FALSE(first->hasEntry());
    EXPECT_EQ(firstBuilds, 0) << "nothing is built while the pointer merely passes";
    clock.advance(milliseconds(1));
    ASSERT_TRUE(first->hasEntry());
    EXPECT_EQ(firstBuilds, 1);
    EXPECT_TRUE(first->tooltipBox()->isVisible());
    clock.advance(milliseconds(150));
    EXPECT_DOUBLE_EQ(first->opacity(), 1.0);
    // Above its anchor (the app prefers above), inside the window.
    const QRect box = first->tooltipBox()->geometry();
    EXPECT_LT(box.center().y(), first->mapTo(window.get(), first->rect().center()).y());

    // Leaving before the wait shows nothing at all.
    enter(second);
    clock.advance(milliseconds(50));
    leave(second);
    clock.advance(milliseconds(500));
    EXPECT_FALSE(second->hasEntry());
    EXPECT_EQ(secondBuilds, 0);
}

TEST_F(LazyTooltipTest, LeavingFadesOutAfterTheDelayUnlessThePointerReachesTheTooltip) {
    enter(first);
    clock.advance(milliseconds(250));
    ASSERT_TRUE(first->hasEntry());
    leave(first);
    clock.advance(milliseconds(199));
    EXPECT_DOUBLE_EQ(first->opacity(), 1.0) << "no fade before 200 ms";
    clock.advance(milliseconds(1 + 40));
    EXPECT_TRUE(first->hasEntry());
    EXPECT_LT(first->opacity(), 1.0) << "fading";
    clock.advance(milliseconds(35));
    EXPECT_FALSE(first->hasEntry()) << "the fade-out lasts 75 ms";

    // Into the tooltip within the delay: it stays.
    enter(first);
    clock.advance(milliseconds(250));
    ASSERT_TRUE(first->hasEntry());
    leave(first);
    clock.advance(milliseconds(100));
    enter(first->tooltipBox());
    clock.advance(milliseconds(1000));
    EXPECT_TRUE(first->hasEntry());
    EXPECT_DOUBLE_EQ(first->opacity(), 1.0);
    // Leaving the tooltip closes it the same way.
    leave(first->tooltipBox());
    clock.advance(milliseconds(275));
    EXPECT_FALSE(first->hasEntry());
    EXPECT_EQ(firstBuilds, 2);
}

TEST_F(LazyTooltipTest, ReenteringWhileTheCloseTimerRunsKeepsTheTooltipWithoutRebuildingIt) {
    enter(first);
    clock.advance(milliseconds(250));
    leave(first);
    clock.advance(milliseconds(150));
    enter(first);
    clock.advance(milliseconds(1000));
    EXPECT_TRUE(first->hasEntry());
    EXPECT_EQ(firstBuilds, 1);
    // Re-entering once the fade-out began lets it end before the wait does: built anew.
    leave(first);
    clock.advance(milliseconds(230));
    ASSERT_TRUE(first->hasEntry());
    enter(first);
    clock.advance(milliseconds(45));
    EXPECT_FALSE(first->hasEntry());
    clock.advance(milliseconds(55 + 150));
    EXPECT_TRUE(first->hasEntry());
    EXPECT_DOUBLE_EQ(first->opacity(), 1.0);
    EXPECT_EQ(firstBuilds, 2);
}

TEST_F(LazyTooltipTest, ANewerTooltipConcealsTheOlderOneWhichComesBackAfterIt) {
    enter(first);
    clock.advance(milliseconds(250));
    ASSERT_TRUE(first->hasEntry());
    // The first stays open: its target is still hovered when the second opens by long press.
    second->handleLongPress();
    ASSERT_TRUE(second->hasEntry());
    EXPECT_TRUE(first->concealed());
    EXPECT_FALSE(first->tooltipBox()->isVisible());
    EXPECT_TRUE(first->hasEntry()) << "a concealed tooltip keeps its entry";

    leave(second);
    clock.advance(milliseconds(1500 + 75));
    EXPECT_FALSE(second->hasEntry()) << "a long-press tooltip stays 1500 ms after the pointer leaves";
    EXPECT_FALSE(first->concealed());
    EXPECT_TRUE(first->tooltipBox()->isVisible()) << "the first reappears where it was";
    EXPECT_EQ(firstBuilds, 1);
}

TEST_F(LazyTooltipTest, AClosingTooltipIsNotConcealedButClosesOnItsOwn) {
    enter(first);
    clock.advance(milliseconds(250));
    leave(first);
    clock.advance(milliseconds(50));
    ASSERT_TRUE(first->closing());
    second->handleLongPress();
    EXPECT_FALSE(first->concealed());
    clock.advance(milliseconds(300));
    EXPECT_FALSE(first->hasEntry());
    EXPECT_TRUE(second->hasEntry()) << "its removal reveals nobody and leaves the newer one alone";
    EXPECT_TRUE(second->tooltipBox()->isVisible());
}

TEST_F(LazyTooltipTest, PressesOutsideCloseAtOnceOrAfterTheDelayWhenInteractive) {
    enter(first);
    clock.advance(milliseconds(250));
    const QPoint inside = first->tooltipBox()->geometry().center();
    QTest::mousePress(window.get(), Qt::LeftButton, {}, inside);
    QTest::mouseRelease(window.get(), Qt::LeftButton, {}, inside);
    EXPECT_TRUE(first->hasEntry()) << "a press inside the tooltip box is ignored";
    QTest::mousePress(outside, Qt::LeftButton);
    EXPECT_FALSE(first->hasEntry()) << "a press elsewhere closes a plain tooltip at once";
    QTest::mouseRelease(outside, Qt::LeftButton);

    LazyTooltipConfig config;
    config.interactive = true;
    config.hoverShowDuration = milliseconds(400);
    int builds = 0;
    LazyTooltip* interactive = make(QStringLiteral("交互"), builds, config);
    window->layout()->addWidget(interactive);
    processEventsFor(milliseconds(0));
    enter(interactive);
    clock.advance(milliseconds(250));
    ASSERT_TRUE(interactive->hasEntry());
    QTest::mousePress(outside, Qt::LeftButton);
    QTest::mouseRelease(outside, Qt::LeftButton);
    clock.advance(milliseconds(399));
    EXPECT_DOUBLE_EQ(interactive->opacity(), 1.0);
    clock.advance(milliseconds(1 + 75));
    EXPECT_FALSE(interactive->hasEntry()) << "an interactive tooltip closes after hoverShowDuration";

    // Leaving its box also closes it after hoverShowDuration, not at once.
    interactive->handleLongPress();
    ASSERT_TRUE(interactive->hasEntry());
    enter(interactive->tooltipBox());
    leave(interactive->tooltipBox());
    clock.advance(milliseconds(399));
    EXPECT_TRUE(interactive->hasEntry());
    clock.advance(milliseconds(1 + 75));
    EXPECT_FALSE(interactive->hasEntry());
}

TEST_F(LazyTooltipTest, UseMousePositionAnchorsAtTheLastHoverPosition) {
    LazyTooltipConfig config;
    config.useMousePosition = true;
    int builds = 0;
    LazyTooltip* target = make(QStringLiteral("跟随"), builds, config);
    window->layout()->addWidget(target);
    processEventsFor(milliseconds(0));
    enter(target);
    const QPoint at = target->mapTo(window.get(), QPoint(30, target->height() / 2));
    target->handlePointerMove(window->mapToGlobal(QPointF(at)));
    clock.advance(milliseconds(100));
    ASSERT_TRUE(target->hasEntry());
    const QRect box = target->tooltipBox()->geometry();
    EXPECT_NEAR(box.center().x(), std::max(at.x(), 10 + box.width() / 2), 2) << "centred on the pointer";
}

TEST_F(LazyTooltipTest, DismissAllClosesEveryTooltipConcealedOnesToo) {
    EXPECT_FALSE(LazyTooltip::dismissAllToolTips());
    first->handleLongPress();
    second->handleLongPress();
    ASSERT_TRUE(first->concealed());
    EXPECT_TRUE(LazyTooltip::dismissAllToolTips());
    EXPECT_FALSE(first->hasEntry());
    EXPECT_FALSE(second->hasEntry());
    EXPECT_FALSE(LazyTooltip::dismissAllToolTips());
}

TEST_F(LazyTooltipTest, ABuilderGivingNothingShowsNothingAndIsAskedAgainNextTime) {
    builderGivesNothing = true;
    enter(first);
    clock.advance(milliseconds(250));
    EXPECT_FALSE(first->hasEntry());
    EXPECT_FALSE(LazyTooltip::dismissAllToolTips()) << "nothing was registered";
    leave(first);
    builderGivesNothing = false;
    enter(first);
    clock.advance(milliseconds(250));
    EXPECT_TRUE(first->hasEntry());
    EXPECT_EQ(firstBuilds, 2);
}

TEST_F(LazyTooltipTest, HidingTheTargetClosesItsTooltipAndCancelsAPendingOne) {
    enter(first);
    clock.advance(milliseconds(250));
    ASSERT_TRUE(first->hasEntry());
    enter(second);
    first->hide();
    EXPECT_FALSE(first->hasEntry());
    second->hide();
    clock.advance(milliseconds(500));
    EXPECT_FALSE(second->hasEntry()) << "the pending show was cancelled";
    EXPECT_FALSE(second->ensureTooltipVisible()) << "a hidden control never opens one";
}

TEST_F(LazyTooltipTest, ALongHeldPressOpensTheTooltip) {
    first->setMouseConnected(false);
    enter(first);
    clock.advance(milliseconds(500));
    EXPECT_FALSE(first->hasEntry()) << "without a mouse hovering shows nothing";
    QTest::mousePress(first->child(), Qt::LeftButton);
    clock.advance(milliseconds(499));
    EXPECT_FALSE(first->hasEntry());
    clock.advance(milliseconds(1));
    EXPECT_TRUE(first->hasEntry());
    QTest::mouseRelease(first->child(), Qt::LeftButton);
}

TEST_F(LazyTooltipTest, TheAdaptiveFormWaits300AndPadsBy6) {
    int builds = 0;
    LazyTooltipConfig config;
    config.builder = [&builds](QWidget*) -> QWidget* {
        ++builds;
        return new QLabel(QStringLiteral("详情"));
    };
    LazyTooltip* adaptive =
        makeAdaptiveLazyTooltip(config, new QLabel(QStringLiteral("自适应")), clock, window.get());
    adaptive->setMouseConnected(true);
    window->layout()->addWidget(adaptive);
    processEventsFor(milliseconds(0));
    EXPECT_EQ(adaptive->resolvedStyle().padding, QMargins(6, 6, 6, 6));
    enter(adaptive);
    clock.advance(milliseconds(299));
    EXPECT_FALSE(adaptive->hasEntry());
    clock.advance(milliseconds(1));
    EXPECT_TRUE(adaptive->hasEntry());

    AdaptiveTooltip plain(QStringLiteral("提示"), QString(), new QLabel(QStringLiteral("x")));
    EXPECT_EQ(plain.shownText(), QStringLiteral("提示"));
    AdaptiveTooltip rich(QStringLiteral("提示"), QStringLiteral("<b>富文本</b>"),
                         new QLabel(QStringLiteral("x")));
    EXPECT_EQ(rich.shownText(), QStringLiteral("<b>富文本</b>"));
}

TEST_F(LazyTooltipTest, TheMobileTwinKeepsItsOwnSetAndClosesWhenLeftOrLifted) {
    auto* mobile =
        new MaterialLazyTooltip([](QWidget*) -> QWidget* { return new QLabel(QStringLiteral("移动端详情")); },
                                new QLabel(QStringLiteral("移动")), clock, false, window.get());
    mobile->setMouseConnected(true);
    window->layout()->addWidget(mobile);
    processEventsFor(milliseconds(0));
    EXPECT_EQ(mobile->resolvedStyle().padding, QMargins(8, 4, 8, 4));
    EXPECT_TRUE(mobile->resolvedStyle().preferBelow);
    EXPECT_FALSE(mobile->resolvedStyle().maxWidth);

    first->handleLongPress();
    enter(mobile);
    clock.advance(milliseconds(0));
    ASSERT_TRUE(mobile->hasEntry()) << "no wait";
    EXPECT_FALSE(first->concealed()) << "desktop and mobile tooltips do not conceal each other";
    const QRect box = mobile->tooltipBox()->geometry();
    EXPECT_GT(box.center().y(), mobile->mapTo(window.get(), mobile->rect().center()).y())
        << "below its anchor";

    // From the target onto the tooltip within 200 ms: it stays; leaving it closes it 200 ms later.
    leave(mobile);
    clock.advance(milliseconds(150));
    enter(mobile->tooltipBox());
    clock.advance(milliseconds(500));
    EXPECT_DOUBLE_EQ(mobile->opacity(), 1.0);
    leave(mobile->tooltipBox());
    clock.advance(milliseconds(199));
    EXPECT_DOUBLE_EQ(mobile->opacity(), 1.0);
    clock.advance(milliseconds(1 + 75));
    EXPECT_FALSE(mobile->hasEntry());

    // Lifting the pointer lets go of it too; the desktop registry never held it.
    enter(mobile);
    clock.advance(milliseconds(0));
    ASSERT_TRUE(mobile->hasEntry());
    EXPECT_TRUE(LazyTooltip::dismissAllToolTips());
    EXPECT_TRUE(mobile->hasEntry()) << "dismissing desktop tooltips leaves the mobile one";
    QTest::mouseRelease(outside, Qt::LeftButton);
    clock.advance(milliseconds(275));
    EXPECT_FALSE(mobile->hasEntry());
}

class LazyTooltipWorkspaceTest : public WorkspaceFixture {};

TEST_F(LazyTooltipWorkspaceTest, ADialogOverThePageClosesTheTooltipAndBlocksNewOnes) {
    FakeClock clock;
    auto* controls = DesktopWorkspaceControls::wrapPage(new QWidget(), pages[0]);
    pages[0]->layout()->addWidget(controls);
    LazyTooltipConfig config;
    config.builder = [](QWidget*) -> QWidget* { return new QLabel(QStringLiteral("详情")); };
    auto* target = new LazyTooltip(config, new QLabel(QStringLiteral("目标")), clock, controls);
    controls->setChild(target);
    settleEvents();
    ASSERT_TRUE(target->ensureTooltipVisible());
    ASSERT_TRUE(target->hasEntry());
    QFuture<QVariant> dialog = openDialog(0);
    settleEvents();
    EXPECT_FALSE(target->hasEntry()) << "closed at once";
    EXPECT_FALSE(target->ensureTooltipVisible());
    lastHandle->complete();
    settleEvents();
    EXPECT_TRUE(target->ensureTooltipVisible());
}
