#include "components/desktop/product/tag/tag_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPixmap>

namespace {

void tagIconsPaint(QPainter& p, TagIconGlyph glyph, qreal s) {
    const qreal m = s * 0.15;
    switch (glyph) {
        case TagIconGlyph::card:
            p.drawRoundedRect(QRectF(m, s * 0.25, s - 2 * m, s * 0.5), s * 0.08, s * 0.08);
            p.drawRect(QRectF(s * 0.28, s * 0.38, s * 0.16, s * 0.14));
            p.drawLine(QPointF(s * 0.55, s * 0.42), QPointF(s * 0.75, s * 0.42));
            p.drawLine(QPointF(s * 0.55, s * 0.55), QPointF(s * 0.7, s * 0.55));
            break;
        case TagIconGlyph::close:
            p.drawLine(QPointF(m * 1.5, m * 1.5), QPointF(s - m * 1.5, s - m * 1.5));
            p.drawLine(QPointF(s - m * 1.5, m * 1.5), QPointF(m * 1.5, s - m * 1.5));
            break;
        case TagIconGlyph::chevronRight:
            p.drawPolyline(QPolygonF(
                {QPointF(s * 0.38, s * 0.22), QPointF(s * 0.64, s * 0.5), QPointF(s * 0.38, s * 0.78)}));
            break;
        case TagIconGlyph::chevronDown:
            p.drawPolyline(QPolygonF(
                {QPointF(s * 0.22, s * 0.38), QPointF(s * 0.5, s * 0.64), QPointF(s * 0.78, s * 0.38)}));
            break;
        case TagIconGlyph::stockOut:
            p.drawRect(QRectF(m, s * 0.3, s * 0.45, s * 0.5));
            p.drawLine(QPointF(s * 0.45, s * 0.55), QPointF(s - m, s * 0.55));
            p.drawPolyline(QPolygonF(
                {QPointF(s * 0.72, s * 0.4), QPointF(s - m, s * 0.55), QPointF(s * 0.72, s * 0.7)}));
            break;
        case TagIconGlyph::dispatch:
            p.drawRoundedRect(QRectF(m * 1.5, m, s - 3 * m, s - 2 * m), s * 0.06, s * 0.06);
            p.drawLine(QPointF(s * 0.32, s * 0.38), QPointF(s * 0.68, s * 0.38));
            p.drawLine(QPointF(s * 0.32, s * 0.55), QPointF(s * 0.68, s * 0.55));
            p.drawLine(QPointF(s * 0.32, s * 0.72), QPointF(s * 0.55, s * 0.72));
            break;
        case TagIconGlyph::updateTask: {
            p.drawRoundedRect(QRectF(m * 1.5, m, s - 3 * m, s - 2 * m), s * 0.06, s * 0.06);
            p.drawLine(QPointF(s * 0.35, s * 0.68), QPointF(s * 0.65, s * 0.35));
            p.drawLine(QPointF(s * 0.3, s * 0.72), QPointF(s * 0.38, s * 0.72));
            break;
        }
        case TagIconGlyph::report:
            p.drawEllipse(QRectF(m, m, s - 2 * m, s - 2 * m));
            p.drawPolyline(QPolygonF(
                {QPointF(s * 0.32, s * 0.52), QPointF(s * 0.45, s * 0.65), QPointF(s * 0.7, s * 0.38)}));
            break;
        case TagIconGlyph::warning:
            p.drawPolygon(QPolygonF({QPointF(s * 0.5, m), QPointF(s - m, s - m), QPointF(m, s - m)}));
            p.drawLine(QPointF(s * 0.5, s * 0.4), QPointF(s * 0.5, s * 0.62));
            p.drawPoint(QPointF(s * 0.5, s * 0.74));
            break;
        case TagIconGlyph::print:
            p.drawRect(QRectF(s * 0.3, m, s * 0.4, s * 0.25));
            p.drawRoundedRect(QRectF(m, s * 0.4, s - 2 * m, s * 0.32), s * 0.05, s * 0.05);
            p.drawRect(QRectF(s * 0.3, s * 0.6, s * 0.4, s * 0.25));
            break;
        case TagIconGlyph::qr:
            for (const QPointF corner : {QPointF(m, m), QPointF(s * 0.55, m), QPointF(m, s * 0.55)})
                p.drawRect(QRectF(corner, QSizeF(s * 0.3, s * 0.3)));
            p.drawRect(QRectF(s * 0.62, s * 0.62, s * 0.12, s * 0.12));
            break;
        case TagIconGlyph::nfc:
            p.drawRoundedRect(QRectF(m, m, s - 2 * m, s - 2 * m), s * 0.12, s * 0.12);
            p.drawArc(QRectF(s * 0.3, s * 0.3, s * 0.4, s * 0.4), -60 * 16, 120 * 16);
            p.drawArc(QRectF(s * 0.2, s * 0.2, s * 0.6, s * 0.6), -60 * 16, 120 * 16);
            break;
        case TagIconGlyph::details:
            p.drawLine(QPointF(m, s * 0.3), QPointF(s - m, s * 0.3));
            p.drawLine(QPointF(m, s * 0.5), QPointF(s - m, s * 0.5));
            p.drawLine(QPointF(m, s * 0.7), QPointF(s * 0.6, s * 0.7));
            break;
        case TagIconGlyph::collapse:
            p.drawPolyline(QPolygonF(
                {QPointF(s * 0.22, s * 0.62), QPointF(s * 0.5, s * 0.36), QPointF(s * 0.78, s * 0.62)}));
            break;
    }
}

}  // namespace

QIcon tagIcon(TagIconGlyph glyph, const QColor& color, int size) {
    QIcon icon;
    for (const int scale : {1, 2}) {
        QPixmap pixmap(size * scale, size * scale);
        pixmap.setDevicePixelRatio(scale);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(color);
        pen.setWidthF(1.4);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        tagIconsPaint(painter, glyph, size);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}
