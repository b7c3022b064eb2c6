#include "components/desktop/product/node_evo/parts/visibility_arrow_icon.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace {

constexpr char32_t kVisibilityArrowUpGlyph = 59422;
constexpr char32_t kVisibilityArrowDownGlyph = 59415;

}  // namespace

VisibilityArrow visibilityArrowOf(const std::optional<QList<ButtonAction>>& hoverActions,
                                  const ButtonAction& raise, const ButtonAction& lower) {
    if (!hoverActions)
        return VisibilityArrow::none;
    if (hoverActions->contains(raise))
        return VisibilityArrow::up;
    if (hoverActions->contains(lower))
        return VisibilityArrow::down;
    return VisibilityArrow::none;
}

VisibilityArrowIcon::VisibilityArrowIcon(CardState* cardState, ButtonAction raise, ButtonAction lower,
                                         int size, QWidget* parent)
    : QWidget(parent)
    , _cardState(cardState)
    , _raise(std::move(raise))
    , _lower(std::move(lower))
    , _size(size) {
    setObjectName(QStringLiteral("visibility-arrow"));
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (cardState)
        connect(cardState, &CardState::changed, this, qOverload<>(&QWidget::update));
}

VisibilityArrow VisibilityArrowIcon::arrow() const {
    return _cardState ? visibilityArrowOf(_cardState->hoverActions(), _raise, _lower) : VisibilityArrow::none;
}

QSize VisibilityArrowIcon::sizeHint() const {
    return {_size, _size};
}

void VisibilityArrowIcon::paintEvent(QPaintEvent*) {
    const VisibilityArrow a = arrow();
    if (a == VisibilityArrow::none)
        return;
    const bool up = a == VisibilityArrow::up;
    const QColor color = QColor::fromRgba(up ? 0xFF18C147 : 0xFFF22F2E);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font(QStringLiteral("Qum"));
    font.setPixelSize(_size);
    const char32_t glyph = up ? kVisibilityArrowUpGlyph : kVisibilityArrowDownGlyph;
    if (QFontMetricsF(font).inFontUcs4(glyph)) {
        p.setFont(font);
        p.setPen(color);
        p.drawText(rect(), Qt::AlignCenter, QString::fromUcs4(&glyph, 1));
        return;
    }
    // Without the app's icon font: the same arrow as a path.
    const double s = _size;
    const double d = up ? -1 : 1;
    const QPointF c(s / 2, s / 2);
    QPainterPath head;
    head.moveTo(c + QPointF(0, d * s * 0.42));
    head.lineTo(c + QPointF(-s * 0.32, d * s * 0.02));
    head.lineTo(c + QPointF(s * 0.32, d * s * 0.02));
    head.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(head);
    p.fillRect(QRectF(c.x() - s * 0.1, up ? c.y() : c.y() - s * 0.4, s * 0.2, s * 0.4), color);
}

HoriDivider::HoriDivider(double height, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("hori-divider"));
    setFixedSize(1, int(std::lround(height)));
}

void HoriDivider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(QRect(width() - 1, 0, 1, height()), QColor::fromRgba(0xFFD1D5DB));
}
