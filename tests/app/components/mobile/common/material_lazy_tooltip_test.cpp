// The mobile lazy tooltip (the touch form of the app's lazy tooltip) as the mobile lists
// use it: content built only when shown, one visible at a time with a mouse, and the hide
// delays of hover and long press.
#include "components/desktop/common/lazy_tooltip.h"

#include "fake_clock.h"
#include "test_wait.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <chrono>
#include <memory>

using std::chrono::milliseconds;

class MaterialLazyTooltipTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<QWidget>();
        window->resize(360, 400);
        layout = new QVBoxLayout(window.get());
        other = new QPushButton(QStringLiteral("别处"), window.get());
        layout->addWidget(other);
    }
    MaterialLazyTooltip* add(const QString& text, bool mouse, int* builds = nullptr) {
        auto* tooltip = new MaterialLazyTooltip(
            [text, builds](QWidget*) -> QWidget* {
                if (builds)
                    ++*builds;
                return text.isEmpty() ? nullptr : new QLabel(text);
            },
            new QLabel(QStringLiteral("批次 %1").arg(text)), clock, false, window.get());
        tooltip->setMouseConnected(mouse);
        layout->addWidget(tooltip);
        return tooltip;
    }
    void hover(QWidget* w) {
        QEnterEvent enter(QPointF(5, 5), w->mapTo(w->window(), QPointF(5, 5)), w->mapToGlobal(QPointF(5, 5)));
        QApplication::sendEvent(w, &enter);
        clock.advance(milliseconds(0));
    }
    static void leave(QWidget* w) {
        QEvent leaveEvent(QEvent::Leave);
        QApplication::sendEvent(w, &leaveEvent);
    }
    static bool showing(const LazyTooltip* t) { return t->hasEntry() && !t->concealed(); }

    FakeClock clock;
    std::unique_ptr<QWidget> window;
    QVBoxLayout* layout = nullptr;
    QPushButton* other = nullptr;
};

TEST_F(MaterialLazyTooltipTest, HoverBuildsOnlyWhenShownAndHidesAfterTheDelay) {
    int builds = 0;
    MaterialLazyTooltip* tooltip = add(QStringLiteral("库存 12 件"), true, &builds);
    window->show();
    processEventsFor(milliseconds(0));
    EXPECT_EQ(builds, 0) << "nothing is built before it opens";
    hover(tooltip);
    ASSERT_TRUE(showing(tooltip));
    EXPECT_EQ(builds, 1);
    clock.advance(milliseconds(150));
    const QString folder = QStringLiteral(QT_TESTCASE_BUILDDIR) + QStringLiteral("/mobile_list");
    QDir().mkpath(folder);
    EXPECT_TRUE(window->grab().save(folder + QStringLiteral("/lazy_tooltip.png")));
    leave(tooltip);
    clock.advance(milliseconds(199));
    EXPECT_DOUBLE_EQ(tooltip->opacity(), 1.0);
    clock.advance(milliseconds(1 + 75));
    EXPECT_FALSE(tooltip->hasEntry());
    hover(tooltip);
    EXPECT_EQ(builds, 2) << "built again on the next opening";
}

TEST_F(MaterialLazyTooltipTest, APressAnywhereRemovesItAtOnce) {
    MaterialLazyTooltip* tooltip = add(QStringLiteral("详情"), true);
    window->show();
    hover(tooltip);
    ASSERT_TRUE(tooltip->hasEntry());
    QTest::mousePress(other, Qt::LeftButton);
    processEventsFor(milliseconds(0));
    EXPECT_FALSE(tooltip->hasEntry()) << "no fade out";
    QTest::mouseRelease(other, Qt::LeftButton);
}

TEST_F(MaterialLazyTooltipTest, ABuilderGivingNothingShowsNothing) {
    int builds = 0;
    MaterialLazyTooltip* empty = add(QString(), true, &builds);
    MaterialLazyTooltip* full = add(QStringLiteral("有内容"), true);
    window->show();
    hover(empty);
    EXPECT_FALSE(empty->hasEntry());
    leave(empty);
    clock.advance(milliseconds(300));
    hover(empty);
    EXPECT_EQ(builds, 2) << "asked again each time";
    hover(full);
    EXPECT_TRUE(showing(full));
}

TEST_F(MaterialLazyTooltipTest, WithAMouseOnlyTheNewestShowsAndClosingItRevealsTheOther) {
    MaterialLazyTooltip* first = add(QStringLiteral("一"), true);
    MaterialLazyTooltip* second = add(QStringLiteral("二"), true);
    window->show();
    first->handleLongPress();  // open, and not on its way out
    ASSERT_TRUE(showing(first));
    hover(second);
    EXPECT_TRUE(showing(second));
    EXPECT_TRUE(first->concealed());
    EXPECT_TRUE(first->hasEntry()) << "concealed, but kept";
    leave(second);
    clock.advance(milliseconds(200 + 75 + 150));
    EXPECT_FALSE(second->hasEntry());
    EXPECT_TRUE(showing(first)) << "the first comes back";
}

TEST_F(MaterialLazyTooltipTest, ALongPressKeepsItFor1500MsAfterTheFingerLifts) {
    MaterialLazyTooltip* tooltip = add(QStringLiteral("长按内容"), false);
    window->show();
    hover(tooltip);
    EXPECT_FALSE(tooltip->hasEntry()) << "no hover without a mouse";
    tooltip->handleLongPress();
    ASSERT_TRUE(tooltip->hasEntry());
    QTest::mouseRelease(other, Qt::LeftButton);
    processEventsFor(milliseconds(0));
    clock.advance(milliseconds(1499));
    EXPECT_TRUE(tooltip->hasEntry());
    EXPECT_DOUBLE_EQ(tooltip->opacity(), 1.0);
    clock.advance(milliseconds(1 + 75));
    EXPECT_FALSE(tooltip->hasEntry());
}
