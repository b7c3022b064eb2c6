#include "components/desktop/product/view/product_view_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

QIcon productViewIcon(ProductViewIcon icon, const QColor& color) {
    QPixmap pixmap(36, 36);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(2, 2);
    p.setPen(QPen(color, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    switch (icon) {
        case ProductViewIcon::portrait:
            p.drawRoundedRect(QRectF(5, 2, 8, 14), 1.5, 1.5);
            break;
        case ProductViewIcon::landscape:
            p.drawRoundedRect(QRectF(2, 5, 14, 8), 1.5, 1.5);
            break;
        case ProductViewIcon::table:
            p.drawRect(QRectF(2.5, 3.5, 13, 11));
            p.drawLine(QPointF(2.5, 7.5), QPointF(15.5, 7.5));
            p.drawLine(QPointF(2.5, 11), QPointF(15.5, 11));
            p.drawLine(QPointF(7, 3.5), QPointF(7, 14.5));
            break;
        case ProductViewIcon::alignLeft:
        case ProductViewIcon::alignRight: {
            const bool left = icon == ProductViewIcon::alignLeft;
            const double edge = left ? 3 : 15;
            p.drawLine(QPointF(edge, 2.5), QPointF(edge, 15.5));
            const double s = left ? 1 : -1;
            p.drawLine(QPointF(edge + s * 2.5, 6), QPointF(edge + s * 11, 6));
            p.drawLine(QPointF(edge + s * 2.5, 11.5), QPointF(edge + s * 7, 11.5));
            break;
        }
        case ProductViewIcon::history:
            p.drawEllipse(QRectF(3, 3, 12, 12));
            p.drawLine(QPointF(9, 5.5), QPointF(9, 9));
            p.drawLine(QPointF(9, 9), QPointF(11.5, 10.5));
            break;
        case ProductViewIcon::totals:
            p.drawLine(QPointF(13.5, 3.5), QPointF(4.5, 3.5));
            p.drawLine(QPointF(4.5, 3.5), QPointF(10, 9));
            p.drawLine(QPointF(10, 9), QPointF(4.5, 14.5));
            p.drawLine(QPointF(4.5, 14.5), QPointF(13.5, 14.5));
            break;
        case ProductViewIcon::progress:
            p.drawArc(QRectF(3, 3, 12, 12), 90 * 16, 270 * 16);
            break;
        case ProductViewIcon::edit:
            p.drawLine(QPointF(4, 14), QPointF(13, 5));
            p.drawLine(QPointF(3.5, 14.5), QPointF(6, 14.2));
            p.drawLine(QPointF(11, 3.5), QPointF(14.5, 7));
            break;
        case ProductViewIcon::sync:
            p.drawArc(QRectF(3, 3, 12, 12), 30 * 16, 150 * 16);
            p.drawArc(QRectF(3, 3, 12, 12), 210 * 16, 150 * 16);
            p.drawLine(QPointF(14.2, 6), QPointF(14.2, 3));
            p.drawLine(QPointF(3.8, 12), QPointF(3.8, 15));
            break;
        case ProductViewIcon::more:
            p.setBrush(color);
            for (double x : {4.5, 9.0, 13.5})
                p.drawEllipse(QPointF(x, 9), 1.2, 1.2);
            break;
        case ProductViewIcon::print:
            p.drawRect(QRectF(5, 2.5, 8, 4));
            p.drawRoundedRect(QRectF(2.5, 6.5, 13, 6), 1, 1);
            p.drawRect(QRectF(5, 10.5, 8, 5));
            break;
        case ProductViewIcon::sidebar:
            p.drawRoundedRect(QRectF(2.5, 3.5, 13, 11), 1.5, 1.5);
            p.drawLine(QPointF(11, 3.5), QPointF(11, 14.5));
            break;
    }
    p.end();
    return QIcon(pixmap);
}
