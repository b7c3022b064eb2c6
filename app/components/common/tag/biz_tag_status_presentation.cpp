#include "components/common/tag/biz_tag_status_presentation.h"

#include "model/biz/biz_tag_vo.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

BizTagStatusPresentation BizTagStatusPresentation::resolve(const std::optional<QString>& status) {
    if (status == QStringLiteral("STOCK"))
        return {QStringLiteral("库存"), QColor::fromRgba(0xFFF0F1F5), QColor::fromRgba(0xFF4B5563)};
    if (BizTagStatusType::isOutStock(status))
        return {QStringLiteral("已领料"), QColor::fromRgba(0xFFE8F5E9), QColor::fromRgba(0xFF2E7D32)};
    if (status == QStringLiteral("TASK"))
        return {QStringLiteral("已派工"), QColor::fromRgba(0xFFEFF6FF), QColor::fromRgba(0xFF1D4ED8)};
    if (status == QStringLiteral("SHIPPED"))
        return {QStringLiteral("已发货"), QColor::fromRgba(0xFFFFF3E0), QColor::fromRgba(0xFFE65100)};
    const QString trimmed = status ? status->trimmed() : QString();
    return {trimmed.isEmpty() ? QStringLiteral("-") : trimmed, QColor::fromRgba(0xFFF3F4F6),
            QColor::fromRgba(0xFF1F2937)};
}

BizTagStatusBadge::BizTagStatusBadge(const std::optional<QString>& status, qreal fontSize, QMargins padding,
                                     qreal radius, QWidget* parent)
    : QWidget(parent)
    , _presentation(BizTagStatusPresentation::resolve(status))
    , _fontSize(fontSize)
    , _padding(padding)
    , _radius(radius) {
    setObjectName(QStringLiteral("bizTagStatusBadge"));
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setToolTip(_presentation.text);
}

void BizTagStatusBadge::setStatus(const std::optional<QString>& status) {
    _presentation = BizTagStatusPresentation::resolve(status);
    setToolTip(_presentation.text);
    updateGeometry();
    update();
}

QFont BizTagStatusBadge::badgeFont() const {
    QFont f = font();
    f.setPointSizeF(_fontSize);
    f.setWeight(QFont::DemiBold);
    return f;
}

QSize BizTagStatusBadge::sizeHint() const {
    const QFontMetricsF metrics(badgeFont());
    return QSize(qCeil(metrics.horizontalAdvance(_presentation.text)) + _padding.left() + _padding.right(),
                 qCeil(metrics.height()) + _padding.top() + _padding.bottom());
}

QSize BizTagStatusBadge::minimumSizeHint() const {
    const QFontMetricsF metrics(badgeFont());
    return QSize(qCeil(metrics.horizontalAdvance(QStringLiteral("…"))) + _padding.left() + _padding.right(),
                 sizeHint().height());
}

void BizTagStatusBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), _radius, _radius);
    painter.fillPath(path, _presentation.background);
    painter.setFont(badgeFont());
    painter.setPen(_presentation.foreground);
    const QRect textRect = rect().marginsRemoved(_padding);
    const QString shown =
        painter.fontMetrics().elidedText(_presentation.text, Qt::ElideRight, textRect.width());
    painter.drawText(textRect, Qt::AlignCenter | Qt::TextSingleLine, shown);
}
