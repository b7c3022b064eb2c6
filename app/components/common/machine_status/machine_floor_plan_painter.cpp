#include "components/common/machine_status/machine_floor_plan_painter.h"

#include "model/machine_status/machine_area_layout_vo.h"

#include <QColor>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>

MachineFloorPlanPainter::MachineFloorPlanPainter(double canvasWidth, double canvasHeight,
                                                 QString gateDirection)
    : _canvasWidth(canvasWidth), _canvasHeight(canvasHeight), _gateDirection(std::move(gateDirection)) {}

MachineFloorPlanPainter::MachineFloorPlanPainter(const MachineAreaLayoutVo& layout)
    : MachineFloorPlanPainter(layout.canvasWidth, layout.canvasHeight, layout.gateDirection) {}

QRectF MachineFloorPlanPainter::gateRect(const QSizeF& size) const {
    const double w = size.width();
    const double h = size.height();
    const double shorter = std::min(w, h);
    const double length = shorter > 0 ? std::min(0.45 * shorter, 180.0) : 0.0;
    const double thickness = std::min(0.08 * shorter, 18.0);
    if (_gateDirection == u"east")
        return {w - thickness, h / 2 - length / 2, thickness, length};
    if (_gateDirection == u"west")
        return {0, h / 2 - length / 2, thickness, length};
    if (_gateDirection == u"north")
        return {w / 2 - length / 2, 0, length, thickness};
    return {w / 2 - length / 2, h - thickness, length, thickness};
}

void MachineFloorPlanPainter::paint(QPainter& painter, const QSizeF& size) const {
    painter.save();
    QPen grid(QColor(0xE2, 0xE8, 0xF0));
    grid.setWidthF(1);
    painter.setPen(grid);
    for (double x = 0; x <= size.width(); x += gridPitch)
        painter.drawLine(QPointF(x, 0), QPointF(x, size.height()));
    for (double y = 0; y <= size.height(); y += gridPitch)
        painter.drawLine(QPointF(0, y), QPointF(size.width(), y));
    QPen outline(QColor(0x94, 0xA3, 0xB8));
    outline.setWidthF(2);
    painter.setPen(outline);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(QPointF(0, 0), size));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x1D, 0x4E, 0xD8));
    painter.drawRect(gateRect(size));
    painter.restore();
}

bool MachineFloorPlanPainter::shouldRepaint(const MachineFloorPlanPainter& previous) const {
    // NaN never equals itself, so a NaN size always repaints.
    return !(previous._canvasWidth == _canvasWidth) || !(previous._canvasHeight == _canvasHeight) ||
           previous._gateDirection != _gateDirection;
}
