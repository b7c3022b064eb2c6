#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

class CommonPage;

// The workbench page's arithmetic, in logical pixels. Sizes of the design frame come with
// their factors: "h" follows the height, "w" the width, "r" the smaller of the two (Qt's
// logical pixels already follow the screen, so the app passes 1 for each).
struct WorkbenchUnits {
    double h = 1;
    double w = 1;
    double r = 1;
};

namespace workbenches {

inline constexpr int kPanelAnimationMs = 300;
inline constexpr int kResizeDebounceMs = 320;
inline constexpr int kHeaderHeight = 30;
inline constexpr int kMaxCount = 1000;

// The grid collapsed to one row: 288 h + 30, within 0 .. H − 10 r.
double collapsedGridHeight(double pageHeight, const WorkbenchUnits& u = {});
// The table below it: H − collapsed − 10 r, never negative.
double tableHeight(double pageHeight, const WorkbenchUnits& u = {});
// The grid's height while the table slides in (v from 0 to 1).
double gridHeight(double pageHeight, double v, const WorkbenchUnits& u = {});

// " 1 - 20 / ", or " 21 / " when the page holds one row.
QString pageInfo(const CommonPage& page);
bool canPageBack(const CommonPage& page);
bool canPageForward(const CommonPage& page);

// Cards per row for the first page size: floor((x + 7 h) / (352 h + 7 h)), within 1 .. 1000.
int itemsPerRow(double width, const WorkbenchUnits& u = {});
// Cards per row of the laid-out body: floor((W + 8 w) / (352 h + 8 w)), within 1 .. 1000.
int gridColumns(double bodyWidth, const WorkbenchUnits& u = {});
// The page size the body asks for: columns, times the rows that fit when full screen.
int layoutPageSize(double bodyWidth, double bodyHeight, bool fullScreen, const WorkbenchUnits& u = {});

// The free panel's height: the full-screen panel gets the screen less 151 h, the other none;
// with none full screen the fixed height, else the screen less 475 h.
double expanderHeight(bool anyFullScreen, bool thisFullScreen, std::optional<double> fixedHeight,
                      double screenHeight, const WorkbenchUnits& u = {});

// What a fired page-size request does.
enum class ResizeAction { none, trim, reload };
ResizeAction resizeAction(int size, qint64 pageSize, bool forceResize, bool compact, bool tasksLoaded);

}  // namespace workbenches
