#include "components/common/sse_connection_health_indicator.h"

#include "utils/app_clock.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace {

constexpr std::chrono::milliseconds sseConnectionHealthIndicatorHoverDelay{100};
constexpr std::chrono::milliseconds sseConnectionHealthIndicatorLongPress{500};

}  // namespace

const SseHealthPresentation& sseHealthPresentation(SseConnectionHealth health) {
    static const SseHealthPresentation green{QStringLiteral("green"), 0xFF2E7D32,
                                             QStringLiteral("实时同步正常")};
    static const SseHealthPresentation yellow{QStringLiteral("yellow"), 0xFFF9A825,
                                              QStringLiteral("实时同步连接中")};
    static const SseHealthPresentation red{QStringLiteral("red"), 0xFFC62828,
                                           QStringLiteral("实时同步不可用")};
    switch (health) {
        case SseConnectionHealth::green:
            return green;
        case SseConnectionHealth::red:
            return red;
        case SseConnectionHealth::yellow:
            break;
    }
    return yellow;
}

SseConnectionHealthIndicator::SseConnectionHealthIndicator(bool tapToShowTooltip, QWidget* parent)
    : SseConnectionHealthIndicator(tapToShowTooltip, AppClock::system(), parent) {}

SseConnectionHealthIndicator::SseConnectionHealthIndicator(bool tapToShowTooltip, AppClock& clock,
                                                           QWidget* parent)
    : QWidget(parent), _clock(clock), _tapToShowTooltip(tapToShowTooltip) {
    setFixedSize(boxSize, boxSize);
    setAttribute(Qt::WA_Hover);
    setStatus(SseConnectionStatus{});
}

SseConnectionHealthIndicator::~SseConnectionHealthIndicator() = default;

void SseConnectionHealthIndicator::setStatus(const SseConnectionStatus& status) {
    _health = status.health();
    const SseHealthPresentation& p = presentation();
    setObjectName(QStringLiteral("sse-health-") + p.name);
    setAccessibleName(p.label);
    if (QToolTip::isVisible() && QToolTip::text() != p.label && underMouse())
        showLabel();
    update();
}

bool SseConnectionHealthIndicator::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::ToolTip:
            return true;  // shown on our own timing below
        case QEvent::Enter:
            if (!_tapToShowTooltip) {
                _hoverTimer =
                    _clock.singleShot(sseConnectionHealthIndicatorHoverDelay, [this] { showLabel(); });
            }
            break;
        case QEvent::Leave:
            _hoverTimer.reset();
            _longPressTimer.reset();
            hideLabel();
            break;
        case QEvent::MouseButtonPress:
            if (_tapToShowTooltip) {
                _longPressTimer =
                    _clock.singleShot(sseConnectionHealthIndicatorLongPress, [this] { showLabel(); });
            }
            break;
        case QEvent::MouseButtonRelease:
            if (_tapToShowTooltip && _longPressTimer) {
                _longPressTimer.reset();
                // After the release has gone through: the tooltip closes on mouse buttons.
                QMetaObject::invokeMethod(
                    this, [this] { showLabel(); }, Qt::QueuedConnection);
            }
            break;
        default:
            break;
    }
    return QWidget::event(event);
}

void SseConnectionHealthIndicator::showLabel() {
    QToolTip::showText(mapToGlobal(QPoint(width() / 2, height())), presentation().label, this);
}

void SseConnectionHealthIndicator::hideLabel() {
    if (QToolTip::isVisible())
        QToolTip::hideText();
}

void SseConnectionHealthIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    const qreal radius = dotSize / 2.0;
    // A soft shadow: rings of falling opacity around the dot.
    painter.setPen(Qt::NoPen);
    const QColor shadow = QColor::fromRgba(0x33000000);
    for (int ring = 2; ring >= 1; --ring) {
        QColor c = shadow;
        c.setAlphaF(shadow.alphaF() / (ring + 1));
        painter.setBrush(c);
        painter.drawEllipse(centre, radius + ring, radius + ring);
    }
    painter.setBrush(QColor::fromRgba(presentation().colour));
    painter.setPen(QPen(QColor::fromRgba(0x66FFFFFF), 1));
    painter.drawEllipse(centre, radius - 0.5, radius - 0.5);
}

SseConnectionHealthVisibility::SseConnectionHealthVisibility(bool tapToShowTooltip, QWidget* parent)
    : SseConnectionHealthVisibility(tapToShowTooltip, AppClock::system(), parent) {}

SseConnectionHealthVisibility::SseConnectionHealthVisibility(bool tapToShowTooltip, AppClock& clock,
                                                             QWidget* parent)
    : QWidget(parent), _indicator(new SseConnectionHealthIndicator(tapToShowTooltip, clock, this)) {
    setObjectName(QStringLiteral("sse-health-visibility"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_indicator);
    setShown(true);
}

void SseConnectionHealthVisibility::setShown(bool visible) {
    _shown = visible;
    _indicator->setVisible(visible);
    if (visible)
        setFixedSize(SseConnectionHealthIndicator::boxSize, SseConnectionHealthIndicator::boxSize);
    else
        setFixedSize(0, 0);
}
