#pragma once

#include "components/desktop/product/node/node_card_style.h"
#include "components/desktop/product/node_evo/button/card_button_define.h"
#include "components/desktop/product/node_evo/motion/node_evo_animated_quantity.h"
#include "components/desktop/product/node_evo/node_evo_inventory_snapshot.h"
#include "components/desktop/product/node_evo/operation/node_operation_impact.h"
#include "components/desktop/product/node_evo/parts/node_evo_draw_button.h"
#include "model/biz/task_vo.h"
#include "utils/decimal.h"

#include <QDateTime>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

class NodeEvoCardTransitions;
class NodeVo;
class QPainter;
class StockVo;
class TaskVo;
struct NodeEvoViewCardLayout;

// What a view card paints besides its layout: the node and what the canvas knows about it.
struct NodeEvoViewCardInput {
    const NodeVo* node = nullptr;
    const StockVo* stock = nullptr;  // none: every figure reads "0"
    Decimal unitQuantity = 1;        // of the node's unit in base units; 1 without one
    QString unitName;
    // Dictionary names the identity sections show; empty when unknown.
    QString areaName;
    QString weightUnitName;
    QString seriesName;
    QString materialTypeName;
    QStringList attributeNames;
    bool unitValid = true;  // false: the unit chain is broken and figures count in base units
    QDateTime now;          // for the task deadlines
    NodeEvoInventorySnapshot snapshot;
    // The running motion of an animated figure (NodeEvoCardMotions::frame) with the figure's
    // resting value and the step of its intermediate values (the base quantity of the unit it is
    // shown in); none: resting values.
    std::function<NodeEvoQuantityFrame(const NodeQuantityKey&, const Decimal& value, const Decimal& step)>
        quantityFrame;
    // The card's buttons split by the layout's visibleButtons; none: no action row.
    std::optional<CardButtonPartition> buttons;
    // Purchase cards fill their highlighted buttons with the accent.
    bool accentHighlighted = false;
    // The node's process template is a system one: its steps are named by the node.
    bool systemProcessTemplate = false;
    // The cover's thumbnail once loaded; null: the type's mark stands in.
    QImage cover;
    // The task an operation adds or takes away, shown until the reload applies.
    std::optional<NodeTaskStructureImpact> taskStructure;
    // The card's short transitions (font sizes, gaps, fades); none: every value at its end.
    NodeEvoCardTransitions* transitions = nullptr;
    // The batch focused in the product view: its shares replay their appearance per batch.
    std::optional<QString> focusBatchId;
    // The task body before the number of tasks last changed, fading out under the new one;
    // `taskChange` counts those changes so each one replays the fades.
    std::vector<TaskVo> previousTasks;
    int taskChange = 0;
    // What the hovered card button does (CardState): its figures show an arrow up or down.
    std::optional<QList<ButtonAction>> hoverActions;
    // The view's current task, marked in the task section.
    std::optional<QString> selectedTaskId;
    // The minimal card's overflow box: shown while the card is hovered, focused or its menu open.
    bool minOverflowShown = false;
    // Where the task strip should stand (pixels scrolled); the strip moves there over 300 ms.
    double taskScroll = 0;
    // The base quantity of a task's own unit; none (or no answer): the node's unit quantity.
    std::function<std::optional<Decimal>(const QString& unitId)> taskUnitQuantity;
    // A name from a local dictionary ("supplier", "partner"): the task tiles of purchase and
    // outsourcing nodes show their supplier or partner; none or unknown: "-".
    std::function<std::optional<QString>(const QString& dictionary, const QString& id)> dictionaryName;
    // A task's tooling in words, atop its tile; none: the tenant shows no dispatch tooling.
    std::function<QString(const TaskVo&)> taskToolingSummary;
};

// The tasks a view card shows, in the node's order: the list with an operation's added task
// last, or without its removed one.
std::vector<TaskVo> nodeEvoShownTasks(const StockVo* stock, const NodeVo* node,
                                      const std::optional<NodeTaskStructureImpact>& change);

// The temporary task the task section shows for an operation that creates one.
TaskVo nodeEvoPreviewTask(const NodeTaskStructureImpact& change);

// Where the identity section puts its cover square.
QRectF nodeEvoIdentityCoverRect(const NodeEvoViewCardLayout& layout, const QRectF& section);
// The full texts of the identity section, for its tooltip: part name (or its warning),
// attribute values, unit, weight, serial, managed area and the 规格 (size) text.
QString nodeEvoIdentityToolTip(const NodeEvoViewCardInput& input, bool compact);

// Where the normal and mid cards put their drawing button ("N 图纸") in the header section;
// none on the other cards.
std::optional<QRectF> nodeEvoHeaderDrawingRect(const NodeEvoViewCardLayout& layout, const QRectF& header,
                                               qint64 count);

// The task section's body below its title line.
QRectF nodeEvoTaskBodyRect(const QRectF& section);

// The remaining total of a node's tasks in its unit with two decimals, the unit's name right
// after it; with `plainZero` (the mid cards' summary) a node without tasks reads a bare "0".
QString nodeEvoTaskTotalText(const Decimal& total, bool hasTasks, const Decimal& unitQuantity,
                             const QString& unitName, bool plainZero);

// The task strip: tiles 104 wide and 8 apart in list order, three to an arrow click.
inline constexpr double kNodeEvoTaskTileWidth = 104;
inline constexpr double kNodeEvoTaskTileGap = 8;
inline constexpr int kNodeEvoTaskScrollStep = 3;
struct NodeEvoTaskStrip {
    std::vector<QRectF> tiles;   // one per task, moved by the offset (some outside the body)
    std::optional<QRectF> back;  // while the strip can scroll back
    std::optional<QRectF> more;  // "+N", while it can scroll forward
    double maxOffset = 0;
};
// The strip in `body` scrolled by `offset` (clamped to its ends).
NodeEvoTaskStrip nodeEvoTaskStrip(const QRectF& body, size_t count, double offset);
// Where a control press takes the strip: three tiles forward or back, within the ends.
double nodeEvoTaskScrollTarget(double offset, double maxOffset, bool forward);

// Where a card's stock figures sit (card units) and which movement records each opens: the
// canvas sends a press there to the figure's records.
struct NodeEvoStockFigureArea {
    ExtraMode mode;
    QRectF rect;
};
std::vector<NodeEvoStockFigureArea> nodeEvoStockFigureAreas(const NodeEvoViewCardLayout& layout,
                                                            const NodeEvoCardPolicy& policy);

// The button size factor of a view card's action row: 1.0 normal, 1.3 mid, 2.0 small, 3.0 min.
double nodeEvoActionRatio(const QString& card);
// Where a painted action row puts its direct buttons and, last when there is an overflow, the
// overflow trigger; the canvas hit-tests clicks against them.
std::vector<QRectF> nodeEvoActionButtonRects(const QRectF& section, const CardButtonPartition& buttons,
                                             double ratio);

enum class NodeEvoTaskDeadline { normal, warning, overdue };

// The safety stock in the node's unit: exact when the quotient ends, else cut to 4 places; then
// rounded to 6 places, with "≈" in front when that rounding changed it.
QString nodeEvoSafetyAmountText(const Decimal& baseAmount, const Decimal& unitQuantity);

// Overdue once the plan time has passed, a warning while it is less than 72 hours away.
NodeEvoTaskDeadline nodeEvoTaskDeadline(const TaskVo& task, const QDateTime& now);

// The sections of one production view card, painted into `rect` (the card's cell, scaled as the
// canvas draws it) inside the frame the caller has already drawn.
void paintNodeEvoViewCard(QPainter& painter, const QRectF& rect, const NodeEvoViewCardLayout& layout,
                          const NodeEvoViewCardInput& input, const NodeEvoTypeStyle& style);
