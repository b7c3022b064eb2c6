#include "components/common/sse_connection_health_indicator.h"

#include "fake_clock.h"
#include "test_wait.h"

#include <gtest/gtest.h>
#include <QEnterEvent>
#include <QImage>
#include <QTest>
#include <QToolTip>

namespace {

using std::chrono::milliseconds;

QRgb sseHealthCentrePixel(QWidget& widget) {
    const QImage image = widget.grab().toImage();
    return image.pixel(image.width() / 2, image.height() / 2);
}

void sseHealthEnter(QWidget& widget) {
    QEnterEvent enter(QPointF(14, 14), widget.mapToGlobal(QPointF(14, 14)),
                      widget.mapToGlobal(QPointF(14, 14)));
    QCoreApplication::sendEvent(&widget, &enter);
}

void sseHealthLeave(QWidget& widget) {
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&widget, &leave);
}

}  // namespace

TEST(SseConnectionHealthIndicatorTest, DotFollowsTheHealth) {
    struct Case {
        SseConnectionStatus status;
        const char* key;
        QRgb colour;
        QString label;
    };
    using P = SseConnectionPhase;
    using T = SseRevisionTrust;
    const Case cases[] = {
        {{P::connected, T::trusted, false}, "sse-health-green", 0xFF2E7D32, QStringLiteral("实时同步正常")},
        {{P::connected, T::unavailable, false},
         "sse-health-red",
         0xFFC62828,
         QStringLiteral("实时同步不可用")},
        {{P::reconnecting, T::trusted, false},
         "sse-health-yellow",
         0xFFF9A825,
         QStringLiteral("实时同步连接中")},
        {{P::connected, T::trusted, true}, "sse-health-red", 0xFFC62828, QStringLiteral("实时同步不可用")},
    };
    FakeClock clock;
    SseConnectionHealthIndicator indicator(false, clock);
    EXPECT_EQ(indicator.size(), QSize(28, 28));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        indicator.setStatus(c.status);
        EXPECT_EQ(indicator.objectName(), QString::fromLatin1(c.key));
        EXPECT_EQ(indicator.accessibleName(), c.label);
        EXPECT_EQ(QColor(sseHealthCentrePixel(indicator)).name(), QColor::fromRgba(c.colour).name());
    }
    // Outside the dot the box shows no dot colour.
    const QImage image = indicator.grab().toImage();
    EXPECT_NE(QColor(image.pixel(1, 1)).name(), QColor::fromRgba(cases[3].colour).name());
}

TEST(SseConnectionHealthIndicatorTest, HoverTooltipOpensAfterHundredMilliseconds) {
    FakeClock clock;
    QWidget window;
    window.resize(100, 100);
    auto* indicator = new SseConnectionHealthIndicator(false, clock, &window);
    indicator->setStatus({SseConnectionPhase::connected, SseRevisionTrust::trusted, false});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QToolTip::hideText();

    sseHealthEnter(*indicator);
    clock.advance(milliseconds(99));
    EXPECT_FALSE(QToolTip::isVisible());
    clock.advance(milliseconds(1));
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), QStringLiteral("实时同步正常"));
    sseHealthLeave(*indicator);
    EXPECT_TRUE(waitUntil([] { return !QToolTip::isVisible(); }));

    // Leaving before the delay shows nothing.
    sseHealthEnter(*indicator);
    clock.advance(milliseconds(50));
    sseHealthLeave(*indicator);
    clock.advance(milliseconds(200));
    EXPECT_FALSE(QToolTip::isVisible());
}

TEST(SseConnectionHealthIndicatorTest, TapModeOpensTheTooltipOnlyOnTap) {
    FakeClock clock;
    QWidget window;
    window.resize(100, 100);
    auto* indicator = new SseConnectionHealthIndicator(true, clock, &window);
    indicator->setStatus({SseConnectionPhase::forbidden, SseRevisionTrust::unknown, false});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QToolTip::hideText();

    sseHealthEnter(*indicator);
    clock.advance(milliseconds(500));
    EXPECT_FALSE(QToolTip::isVisible());
    QTest::mouseClick(indicator, Qt::LeftButton, {}, QPoint(14, 14));
    EXPECT_TRUE(waitUntil([] { return QToolTip::isVisible(); }));
    EXPECT_EQ(QToolTip::text(), QStringLiteral("实时同步不可用"));
    QToolTip::hideText();
    EXPECT_TRUE(waitUntil([] { return !QToolTip::isVisible(); }));

    // A long press opens it while the button is still held.
    QTest::mousePress(indicator, Qt::LeftButton, {}, QPoint(14, 14));
    EXPECT_FALSE(QToolTip::isVisible());
    clock.advance(milliseconds(500));
    EXPECT_TRUE(QToolTip::isVisible());
    QTest::mouseRelease(indicator, Qt::LeftButton, {}, QPoint(14, 14));
    QToolTip::hideText();
}

TEST(SseConnectionHealthIndicatorTest, VisibilityShowsNothingWhileOff) {
    FakeClock clock;
    QWidget window;
    auto* visibility = new SseConnectionHealthVisibility(false, clock, &window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    visibility->setStatus({SseConnectionPhase::connected, SseRevisionTrust::trusted, false});
    EXPECT_TRUE(visibility->indicator()->isVisible());
    EXPECT_EQ(visibility->size(), QSize(28, 28));
    EXPECT_EQ(visibility->indicator()->objectName(), QStringLiteral("sse-health-green"));

    visibility->setShown(false);
    EXPECT_FALSE(visibility->indicator()->isVisible());
    EXPECT_EQ(visibility->size(), QSize(0, 0));
    // Status changes while hidden still reach the indicator.
    visibility->setStatus({SseConnectionPhase::reconnecting, SseRevisionTrust::trusted, false});
    visibility->setShown(true);
    EXPECT_TRUE(visibility->indicator()->isVisible());
    EXPECT_EQ(visibility->indicator()->objectName(), QStringLiteral("sse-health-yellow"));
}
