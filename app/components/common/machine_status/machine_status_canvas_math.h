#pragma once

#include <QMarginsF>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <optional>

class MachineAreaRegionVo;
class MachineTypeVo;
class MachineVo;

// Geometry of the floor plan: canvas limits, machine cards, regions and the viewport.
// Canvas pixels, origin top-left, y downwards. Pure and stateless.
class MachineStatusCanvasMath {
public:
    static constexpr double minCanvasWidth = 800, maxCanvasWidth = 6000;
    static constexpr double minCanvasHeight = 480, maxCanvasHeight = 4000;
    static constexpr double defaultMachineWidth = 180, minMachineWidth = 120, maxMachineWidth = 420;
    static constexpr double defaultMachineHeight = 96, minMachineHeight = 76, maxMachineHeight = 260;
    static constexpr double defaultRegionWidth = 420, minRegionWidth = 160;
    static constexpr double defaultRegionHeight = 260, minRegionHeight = 100;
    static constexpr double fallbackMinimumScale = 0.25, lowestMinimumScale = 0.02;
    static constexpr double boundaryMargin = 400;

    static double clampCanvasWidth(double width);
    static double clampCanvasHeight(double height);
    static double clampMachineWidth(std::optional<double> width);
    static double clampMachineHeight(std::optional<double> height);
    static QSizeF sizeOf(const MachineTypeVo* type);
    static QPointF defaultPositionFor(int index);
    static QRectF rectOf(const MachineVo& machine, int index, const MachineTypeVo* type);
    // Moves, never resizes: a card wider than the canvas sits at x 0 and overhangs.
    static QRectF clampToCanvas(const QRectF& rect, const QSizeF& canvas);
    static void applyRect(MachineVo& machine, const QRectF& rect);

    static QPointF defaultRegionPositionFor(int index);
    static QRectF regionRectOf(const MachineAreaRegionVo& region, int index);
    static QRectF clampRegionToCanvas(const QRectF& rect, const QSizeF& canvas);
    static void applyRegionRect(MachineAreaRegionVo& region, const QRectF& rect);

    // The smallest zoom the canvas view allows; 0.25 when a size is unusable.
    static double minimumScaleForViewport(const QSizeF& canvas, const QSizeF& viewport);
    // How far the view may scroll past the canvas edges: at least 400 a side.
    static QMarginsF boundaryMarginForViewport(const QSizeF& canvas, const QSizeF& viewport, double scale);

    static QString normalizeRegionName(const std::optional<QString>& name);
    static QString normalizeRegionColor(const std::optional<QString>& color);
};
