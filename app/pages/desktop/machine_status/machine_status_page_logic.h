#pragma once

#include "model/basic/local/factory_area_vo.h"
#include "model/machine_status/machine_status_board_state.h"

#include <QColor>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <optional>
#include <vector>

// ---- Factory areas ----

// Smaller `orderby` first, areas with one before those without, then by name, then by id.
bool machineStatusFactoryAreaLess(const FactoryAreaVo& a, const FactoryAreaVo& b);
std::vector<FactoryAreaVo> machineStatusSortedFactoryAreas(std::vector<FactoryAreaVo> areas);
// The pane's text of an area: its name, else its id, else "未命名厂区".
QString machineStatusAreaLabel(const FactoryAreaVo& area);

// ---- Shelf layout groups ----

class CommonMessage;
// The saved group's id from a save reply: the "id" of a map result, else the result text;
// trimmed, none when empty.
std::optional<QString> machineStatusShelfLayoutGroupIdFromSaveResult(const CommonMessage& reply);
// The group's position among the board's groups; their count (the next free position) for no
// group, an empty id or one not on the board.
int machineStatusShelfLayoutGroupIndex(const std::vector<ShelfLayoutGroupVo>& groups,
                                       const ShelfLayoutGroupVo* group);

// ---- Machine blocks ----

enum class DesktopMachineBlockSize { compact, regular, spacious };

// How a block lays itself out in the room the canvas gives it.
struct DesktopMachineBlockMetrics {
    DesktopMachineBlockSize size = DesktopMachineBlockSize::regular;
    double padding = 10;
    double dotsTop = 64;  // top of the task dot row, from the block's top
    double nameFontSize = 12;
    bool showsPills = false;

    // Unbounded sides (0 or less) count as 210 wide and 112 high.
    static DesktopMachineBlockMetrics of(QSizeF room);
};

class MachineHealthStatus {
public:
    // The status class of a health status: warning orange, abnormal/fault red, maintaining blue,
    // anything else green.
    static QString classOf(const std::optional<QString>& status);
    static QColor colorOf(const std::optional<QString>& status);
    // Foreground colour of a status class; #2EB49B for an unknown class.
    static QColor classColor(const QString& stsClass);
};

// Header and second line of a block.
QString desktopMachineBlockFallbackTitle(const MachineVo& machine);
QString desktopMachineBlockSubtitle(const MachineVo& machine);

// ---- Zoom ----

// The zoom box text: a whole percentage when within 0.05 of one, else one decimal.
QString machineStatusZoomText(double scale);
// The factor a zoom text asks for ("%" removed, trimmed, ÷ 100), or none when it is no
// finite number above 0.
std::optional<double> machineStatusParseZoomText(const QString& text);

struct MachineStatusCanvasView {
    double scale = 1;
    QPointF offset;  // viewport position of the canvas origin
};

// Zooms to `requested` (clamped to the viewport minimum and 3) keeping the scene point under
// the viewport centre in place; none when nothing is to change.
std::optional<MachineStatusCanvasView> machineStatusZoomAboutCentre(const MachineStatusCanvasView& current,
                                                                    double requested, QSizeF canvas,
                                                                    QSizeF viewport);

// ---- Toolbar ----

struct DesktopMachineBoardToolbarFlags {
    bool boardRead = false;
    bool layoutWrite = false;
    bool eventRead = false;
    bool eventWrite = false;
    bool taskRead = false;
    bool reconciliationUsable = false;
    bool immersive = false;
    bool scheduleToggle = false;  // the schedule panel button is present
    bool schedulePanelShown = false;
};

// One control of the toolbar: its text, whether it is shown and whether it acts.
struct DesktopMachineBoardControl {
    QString key;
    QString text;
    bool visible = true;
    bool enabled = true;
};

// Every control of the face the board state asks for, in toolbar order.
std::vector<DesktopMachineBoardControl> desktopMachineBoardControls(const MachineStatusBoardState& state,
                                                                    const DesktopMachineBoardToolbarFlags& f);
