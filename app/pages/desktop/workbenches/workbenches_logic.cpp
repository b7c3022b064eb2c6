#include "pages/desktop/workbenches/workbenches_logic.h"

#include "model/sys/common_page.h"

#include <algorithm>
#include <cmath>

namespace workbenches {

namespace {

int workbenchesLogicClampCount(double value) {
    if (!std::isfinite(value))
        return value > 0 ? kMaxCount : 1;
    return static_cast<int>(std::clamp(std::floor(value), 1.0, double(kMaxCount)));
}

}  // namespace

double collapsedGridHeight(double pageHeight, const WorkbenchUnits& u) {
    const double c = 288 * u.h + 30;
    return std::max(0.0, std::min(c, pageHeight - 10 * u.r));
}

double tableHeight(double pageHeight, const WorkbenchUnits& u) {
    return std::max(0.0, pageHeight - collapsedGridHeight(pageHeight, u) - 10 * u.r);
}

double gridHeight(double pageHeight, double v, const WorkbenchUnits& u) {
    return pageHeight + (collapsedGridHeight(pageHeight, u) - pageHeight) * v;
}

QString pageInfo(const CommonPage& page) {
    const qint64 end = std::min(page.total, page.begin + page.pageSize);
    if (page.begin + 1 == end)
        return QStringLiteral(" %1 / ").arg(page.begin + 1);
    return QStringLiteral(" %1 - %2 / ").arg(page.begin + 1).arg(end);
}

bool canPageBack(const CommonPage& page) {
    return page.begin >= 1;
}

bool canPageForward(const CommonPage& page) {
    return page.begin + page.pageSize < page.total;
}

int itemsPerRow(double width, const WorkbenchUnits& u) {
    return workbenchesLogicClampCount((width + 7 * u.h) / (352 * u.h + 7 * u.h));
}

int gridColumns(double bodyWidth, const WorkbenchUnits& u) {
    const double gap = 8 * u.w;
    return workbenchesLogicClampCount((bodyWidth + gap) / (352 * u.h + gap));
}

int layoutPageSize(double bodyWidth, double bodyHeight, bool fullScreen, const WorkbenchUnits& u) {
    const int columns = gridColumns(bodyWidth, u);
    if (!fullScreen)
        return columns;
    const int rows = workbenchesLogicClampCount(bodyHeight / (288 * u.h));
    return rows * columns;
}

double expanderHeight(bool anyFullScreen, bool thisFullScreen, std::optional<double> fixedHeight,
                      double screenHeight, const WorkbenchUnits& u) {
    if (anyFullScreen)
        return thisFullScreen ? screenHeight - 151 * u.h : 0;
    if (fixedHeight)
        return *fixedHeight;
    return screenHeight - 161 * u.h - 314 * u.h;
}

ResizeAction resizeAction(int size, qint64 pageSize, bool forceResize, bool compact, bool tasksLoaded) {
    if (!forceResize && compact && tasksLoaded && size <= pageSize)
        return ResizeAction::trim;
    if (!forceResize && size == pageSize && tasksLoaded)
        return ResizeAction::none;
    return ResizeAction::reload;
}

}  // namespace workbenches
