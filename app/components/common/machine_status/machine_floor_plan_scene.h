#pragma once

#include "components/common/machine_status/machine_status_task_summary.h"
#include "components/common/machine_status/shelf_layout_math.h"
#include "components/common/machine_status/shelf_tag_lot_flow.h"
#include "model/machine_status/machine_status_board_state.h"

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QHash>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// What the screen shows on the floor plan; rebuilt from every board state.
struct MachineFloorPlanInputs {
    MachineAreaLayoutVo areaLayout;
    SharedList<MachineAreaRegionVo> areaRegions;
    SharedList<MachineVo> machines;
    SharedList<ShelfLayoutGroupVo> shelfLayoutGroups;
    SharedList<ShelfVo> shelves;
    SharedList<ShelfVo> standaloneShelves;
    SharedMap<MachineTypeVo> machineTypeById;
    bool isEditing = false;
    bool showShelfLayer = true;
    bool isTaskDragActive = false;
    bool hasKeywords = false;
    QSet<QString> matchedShelfIds;
    QSet<QString> matchedTagKeys;
    QSet<QString> conflictKeys;
    QSet<QString> uncoveredKeys;
    std::optional<QString> focusedReconciliationKey;
    bool reconciliationFocusActive = false;
    QSet<QString> focusedShelfIds;
    std::optional<MachineStatusShelfTagDragPayload> shelfTagDragPayload;
    std::optional<QString> selectedAreaRegionId;
    std::optional<QString> selectedShelfId;
    std::optional<QString> selectedShelfLayoutGroupId;
    MachineStatusShelfTagDragMode shelfTagDragMode = MachineStatusShelfTagDragMode::immediate;

    // Inputs of a board state; the highlight sets and callbacks stay the screen's.
    static MachineFloorPlanInputs fromState(const MachineStatusBoardState& state);
};

// One callback per gesture; an absent callback switches the gesture off.
struct MachineFloorPlanCallbacks {
    using IdCallback = std::function<void(const QString&)>;
    using MoveCallback = std::function<void(const QString&, QPointF)>;
    using TagsCallback = std::function<void(const std::vector<BizTagVo>&)>;
    IdCallback onAreaRegionTap;
    MoveCallback onAreaRegionMove;
    MoveCallback onAreaRegionResize;
    IdCallback onShelfSelected;
    IdCallback onShelfTap;
    IdCallback onOpenShelfDetail;
    TagsCallback onStockOut;
    TagsCallback onDispatch;
    TagsCallback onChangeShelf;
    TagsCallback onChangeQuantity;
    TagsCallback onResetTags;
    std::function<void(const MachineStatusShelfTagDragPayload&, const QString&)> onShelfTagDropped;
    std::function<void(const std::optional<MachineStatusShelfTagDragPayload>&)> onTagDragChanged;
    IdCallback onShelfLayoutGroupTap;
    MoveCallback onShelfLayoutGroupMove;
    MoveCallback onShelfLayoutGroupResize;
    MoveCallback onStandaloneShelfMove;
    MoveCallback onStandaloneShelfResize;
    // A machine card dragged while the layout is edited (id, canvas offset).
    MoveCallback onMachineMove;
    std::function<void()> onBackgroundTap;
    std::function<void(const ShelfTagLotSummary&)> onReconciliationLotTap;
    // "查看节点图": opens the product's node graph (item id, node id).
    std::function<void(const QString&, const std::optional<QString>&)> openNodeGraph;
    // A task dragged in by the screen under this MIME type: whether a machine takes it, the
    // machine the pointer hovers (none when it left), and the drop on a machine that takes it.
    QString taskDragMimeType;
    std::function<bool(const MachineVo&)> acceptsTaskDrop;
    std::function<void(const std::optional<QString>& machineId)> onTaskDragHover;
    std::function<void(const MachineVo&)> onTaskDropped;
    // The machine card under a pointer that presses nothing (none when it left one), with the
    // card's place in widget coordinates.
    std::function<void(const std::optional<QString>& machineId, const QRectF& widgetRect)> onMachineHover;
};

enum class FloorPlanItemKind { region, shelfGroup, groupCell, standaloneShelf, machine };

// The inside of a shelf box or cell: header, statistics and lots.
struct FloorPlanShelfContent {
    std::optional<QString> shelfId;
    QString label;
    QString statText;
    double headerHeight = 18;
    double titleSize = 9.5;
    double badgeSize = 8;
    double sidePadding = 4;
    std::vector<ShelfTagLotSummary> lots;
    ShelfTagLotLayoutPlan plan;
    ShelfTagLotFlowLayout flow;
    QRectF lotArea;    // canvas coordinates of the lot grid
    QString badgeKey;  // "shelf-lot-header-overflow[-matched]" when only the header counts
    bool badgeMatched = false;

    static FloorPlanShelfContent of(const ShelfVo* shelf, const QString& fallbackLabel, const QRectF& box,
                                    const QSet<QString>& matchedTagKeys,
                                    const ShelfTagLotFlowInputs& lotInputs);
    // The same over lots already aggregated from the shelf's tags.
    static FloorPlanShelfContent ofLots(std::vector<ShelfTagLotSummary> lots, const ShelfVo* shelf,
                                        const QString& fallbackLabel, const QRectF& box,
                                        const QSet<QString>& matchedTagKeys,
                                        const ShelfTagLotFlowInputs& lotInputs);
};

struct FloorPlanItem {
    FloorPlanItemKind kind = FloorPlanItemKind::region;
    QString id;       // the record's id as stored (empty when absent); a cell's is its shelf's
    QString groupId;  // the group of a cell
    QString key;      // element key of the item
    int index = 0;
    QRectF rect;
    double opacity = 1;
    QColor fill;
    QColor border;
    double borderWidth = 1;
    QColor textColor;
    QString title;
    bool selected = false;
    bool matched = false;
    bool focused = false;
    std::shared_ptr<const FloorPlanShelfContent> content;  // shared with the next build while unchanged
};

// The shelf contents of the last build: a new board state that leaves a shelf's tags, box and
// marks as they were reuses its aggregated lots and card layout instead of rebuilding them.
class FloorPlanShelfContentCache {
public:
    std::shared_ptr<const FloorPlanShelfContent> contentOf(const ShelfVo* shelf, const QString& fallbackLabel,
                                                           const QRectF& box,
                                                           const ShelfTagLotFlowInputs& lotInputs);
    // Keeps what the build that just ended used (and the lists its records live in).
    void endBuild(const MachineFloorPlanInputs& inputs);
    qsizetype size() const { return _entries.size(); }

private:
    struct Entry {
        const ShelfVo* source = nullptr;  // record of a list the cache holds, or of an older list
        std::optional<QString> shelfId;
        std::optional<QString> shelfName;
        std::optional<std::vector<JsonObject>> tagList;
        QString fallbackLabel;
        QRectF box;
        ShelfTagLotFlowInputs lotInputs;
        std::shared_ptr<const FloorPlanShelfContent> content;
    };
    QHash<QString, Entry> _entries;
    QHash<QString, Entry> _used;
    // The previous build's lists: while held, a record at the same address is the same record.
    SharedList<ShelfVo> _shelves;
    SharedList<ShelfVo> _standaloneShelves;
};

enum class FloorPlanHandleKind { move, resize };

struct FloorPlanHandle {
    FloorPlanHandleKind kind = FloorPlanHandleKind::move;
    FloorPlanItemKind target = FloorPlanItemKind::region;
    QString id;
    QRectF rect;
    QColor color;
};

// Where a tap lands once pass-through is applied.
struct MachineFloorPlanHit {
    enum class Target {
        background,
        region,
        shelfGroup,
        groupCell,
        standaloneShelf,
        machine,
        lotCard,
        lotMenu,
        overflow,
        headerBadge,
        handle,
    };
    Target target = Target::background;
    QString id;
    std::optional<std::size_t> itemIndex;
    std::optional<std::size_t> lotIndex;
    std::optional<std::size_t> handleIndex;
};

// Everything painted on the floor plan, bottom to top, with hit tests: the pure side of the canvas.
class MachineFloorPlanScene {
public:
    static constexpr double dimmedOpacity = 0.42;
    static constexpr double handleSize = 18;

    // With a cache, shelves whose content inputs did not change reuse the last build's content.
    static MachineFloorPlanScene build(const MachineFloorPlanInputs& inputs,
                                       FloorPlanShelfContentCache* cache = nullptr);

    const std::vector<FloorPlanItem>& items() const { return _items; }
    const std::vector<FloorPlanHandle>& handles() const { return _handles; }
    QColor focusColor() const { return _focusColor; }
    QSizeF canvasSize() const { return _canvasSize; }
    const FloorPlanItem* findByKey(const QString& key) const;

    // The topmost target of a tap. `machineTakes` says whether the machine card at an item
    // index takes the tap (the machine delegate's hit test).
    MachineFloorPlanHit hitTest(QPointF point, const MachineFloorPlanInputs& inputs,
                                const MachineFloorPlanCallbacks& callbacks,
                                const std::function<bool(std::size_t, QPointF)>& machineTakes = {}) const;
    // The shelf whose box or cell takes a dropped lot at the point, or nothing.
    std::optional<QString> dropTargetAt(QPointF point, const MachineFloorPlanInputs& inputs,
                                        const MachineFloorPlanCallbacks& callbacks) const;

    // "#" and six hexadecimal digits, or #347DE4.
    static QColor colorFromHex(const std::optional<QString>& text);
    // The shelf of a group cell: by column and row first, then by name.
    static const ShelfVo* shelfForCell(const ShelfLayoutGroupVo& group, const ShelfLayoutPreviewCell& cell,
                                       const SharedList<ShelfVo>& shelves);

private:
    std::vector<FloorPlanItem> _items;
    std::vector<FloorPlanHandle> _handles;
    QColor _focusColor;
    QSizeF _canvasSize;
};
