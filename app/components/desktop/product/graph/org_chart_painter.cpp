#include "components/desktop/product/graph/org_chart_painter.h"

#include <QPainter>
#include <QPen>

void paintGraphEdges(QPainter& painter, const std::vector<PaintLine>& edges, bool table) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    QPen pen;
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    for (const PaintLine& edge : edges) {
        pen.setColor(edge.color);
        pen.setWidthF(edge.strokeWidth);
        painter.setPen(pen);
        painter.drawPath(graphEdgePath(edge, table));
    }
    painter.restore();
}

void paintStockSummaryMarks(QPainter& painter, const std::vector<StockSummaryMark>& marks) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QColor color = QColor::fromRgba(0xFF3780F4);
    color.setAlphaF(0.72);
    QPen pen(color, 2);
    painter.setPen(pen);
    for (const StockSummaryMark& m : marks) {
        painter.drawLine(m.startAnchor, m.startCorner);
        painter.drawLine(m.endAnchor, m.endCorner);
        painter.drawLine(m.startCorner, m.endCorner);
        for (const QPointF& corner : {m.startCorner, m.endCorner}) {
            if (m.vertical)
                painter.drawLine(corner - QPointF(9, 0), corner + QPointF(9, 0));
            else
                painter.drawLine(corner - QPointF(0, 9), corner + QPointF(0, 9));
        }
    }
    painter.restore();
}
