#pragma once

#include <QRectF>
#include <QSizeF>
#include <QString>

class MachineAreaLayoutVo;
class QPainter;

// The floor plan's background: an 80-pixel grid, the canvas outline and the gate bar.
class MachineFloorPlanPainter {
public:
    MachineFloorPlanPainter(double canvasWidth, double canvasHeight, QString gateDirection);
    explicit MachineFloorPlanPainter(const MachineAreaLayoutVo& layout);

    static constexpr double gridPitch = 80;

    void paint(QPainter& painter, const QSizeF& size) const;
    // The gate bar on a surface of the given size; other directions than east, west and north are south.
    QRectF gateRect(const QSizeF& size) const;
    bool shouldRepaint(const MachineFloorPlanPainter& previous) const;

    double canvasWidth() const { return _canvasWidth; }
    double canvasHeight() const { return _canvasHeight; }
    const QString& gateDirection() const { return _gateDirection; }

private:
    double _canvasWidth;
    double _canvasHeight;
    QString _gateDirection;
};
