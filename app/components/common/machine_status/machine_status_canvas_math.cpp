#include "components/common/machine_status/machine_status_canvas_math.h"

#include "model/basic/local/machine_type_vo.h"
#include "model/basic/local/machine_vo.h"
#include "model/machine_status/machine_area_region_vo.h"
#include "utils/anchored_regex.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace {

double machineStatusCanvasMathClamp(double value, double lo, double hi) {
    if (value < lo)
        return lo;
    if (value > hi)
        return hi;
    return value;
}

// i mod n taken non-negative, and the matching row.
std::pair<int, int> machineStatusCanvasMathCell(int index, int perRow) {
    int column = index % perRow;
    if (column < 0)
        column += perRow;
    const int row = (index - column) / perRow;
    return {column, row};
}

double machineStatusCanvasMathAxisMargin(double canvasExtent, double scale, double viewportExtent) {
    const double margin = (viewportExtent / scale - canvasExtent) / 2;
    if (!std::isfinite(margin) || margin <= MachineStatusCanvasMath::boundaryMargin)
        return MachineStatusCanvasMath::boundaryMargin;
    return margin;
}

}  // namespace

double MachineStatusCanvasMath::clampCanvasWidth(double width) {
    return machineStatusCanvasMathClamp(width, minCanvasWidth, maxCanvasWidth);
}

double MachineStatusCanvasMath::clampCanvasHeight(double height) {
    return machineStatusCanvasMathClamp(height, minCanvasHeight, maxCanvasHeight);
}

double MachineStatusCanvasMath::clampMachineWidth(std::optional<double> width) {
    return machineStatusCanvasMathClamp(width.value_or(defaultMachineWidth), minMachineWidth,
                                        maxMachineWidth);
}

double MachineStatusCanvasMath::clampMachineHeight(std::optional<double> height) {
    return machineStatusCanvasMathClamp(height.value_or(defaultMachineHeight), minMachineHeight,
                                        maxMachineHeight);
}

QSizeF MachineStatusCanvasMath::sizeOf(const MachineTypeVo* type) {
    if (!type)
        return {defaultMachineWidth, defaultMachineHeight};
    return {clampMachineWidth(type->layoutWidth), clampMachineHeight(type->layoutHeight)};
}

QPointF MachineStatusCanvasMath::defaultPositionFor(int index) {
    const auto [column, row] = machineStatusCanvasMathCell(index, 6);
    return {120.0 + 208.0 * column, 120.0 + 124.0 * row};
}

QRectF MachineStatusCanvasMath::rectOf(const MachineVo& machine, int index, const MachineTypeVo* type) {
    const QPointF fallback = defaultPositionFor(index);
    return {QPointF(machine.layoutX.value_or(fallback.x()), machine.layoutY.value_or(fallback.y())),
            sizeOf(type)};
}

QRectF MachineStatusCanvasMath::clampToCanvas(const QRectF& rect, const QSizeF& canvas) {
    const double left =
        machineStatusCanvasMathClamp(rect.left(), 0, std::max(0.0, canvas.width() - rect.width()));
    const double top =
        machineStatusCanvasMathClamp(rect.top(), 0, std::max(0.0, canvas.height() - rect.height()));
    return {QPointF(left, top), rect.size()};
}

void MachineStatusCanvasMath::applyRect(MachineVo& machine, const QRectF& rect) {
    machine.layoutX = rect.left();
    machine.layoutY = rect.top();
}

QPointF MachineStatusCanvasMath::defaultRegionPositionFor(int index) {
    const auto [column, row] = machineStatusCanvasMathCell(index, 3);
    return {80.0 + 448.0 * column, 80.0 + 288.0 * row};
}

QRectF MachineStatusCanvasMath::regionRectOf(const MachineAreaRegionVo& region, int index) {
    const QPointF fallback = defaultRegionPositionFor(index);
    return {QPointF(region.layoutX.value_or(fallback.x()), region.layoutY.value_or(fallback.y())),
            QSizeF(std::max(region.layoutWidth.value_or(defaultRegionWidth), minRegionWidth),
                   std::max(region.layoutHeight.value_or(defaultRegionHeight), minRegionHeight))};
}

QRectF MachineStatusCanvasMath::clampRegionToCanvas(const QRectF& rect, const QSizeF& canvas) {
    const QSizeF size(machineStatusCanvasMathClamp(rect.width(), minRegionWidth, canvas.width()),
                      machineStatusCanvasMathClamp(rect.height(), minRegionHeight, canvas.height()));
    return clampToCanvas(QRectF(rect.topLeft(), size), canvas);
}

void MachineStatusCanvasMath::applyRegionRect(MachineAreaRegionVo& region, const QRectF& rect) {
    region.layoutX = rect.left();
    region.layoutY = rect.top();
    region.layoutWidth = rect.right() - rect.left();
    region.layoutHeight = rect.bottom() - rect.top();
}

double MachineStatusCanvasMath::minimumScaleForViewport(const QSizeF& canvas, const QSizeF& viewport) {
    const double values[] = {viewport.width(), viewport.height(), canvas.width(), canvas.height()};
    for (double v : values) {
        if (!std::isfinite(v) || v <= 0)
            return fallbackMinimumScale;
    }
    const double ratio = std::min(viewport.width() / canvas.width(), viewport.height() / canvas.height());
    return machineStatusCanvasMathClamp(ratio, lowestMinimumScale, fallbackMinimumScale);
}

QMarginsF MachineStatusCanvasMath::boundaryMarginForViewport(const QSizeF& canvas, const QSizeF& viewport,
                                                             double scale) {
    const double values[] = {viewport.width(), viewport.height(), canvas.width(), canvas.height(), scale};
    for (double v : values) {
        if (!std::isfinite(v) || v <= 0)
            return {boundaryMargin, boundaryMargin, boundaryMargin, boundaryMargin};
    }
    const double horizontal = machineStatusCanvasMathAxisMargin(canvas.width(), scale, viewport.width());
    const double vertical = machineStatusCanvasMathAxisMargin(canvas.height(), scale, viewport.height());
    return {horizontal, vertical, horizontal, vertical};
}

QString MachineStatusCanvasMath::normalizeRegionName(const std::optional<QString>& name) {
    const QString trimmed = name ? name->trimmed() : QString();
    return trimmed.isEmpty() ? QStringLiteral("未命名区域") : trimmed;
}

QString MachineStatusCanvasMath::normalizeRegionColor(const std::optional<QString>& color) {
    const QString fallback = QStringLiteral("#347DE4");
    QString text = color ? color->trimmed() : QString();
    if (text.isEmpty())
        return fallback;
    if (!text.startsWith(u'#'))
        text.prepend(u'#');
    const QRegularExpression pattern = anchoredRegex(QStringLiteral("#[0-9A-Fa-f]{6}"));
    return pattern.match(text).hasMatch() ? text.toUpper() : fallback;
}
