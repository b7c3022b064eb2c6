#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <optional>
#include <vector>

class ShelfLayoutGroupVo;
class ShelfVo;

// One cell of a shelf group in numbering order, with the shelf name it gets.
struct ShelfLayoutPreviewCell {
    qint64 column = 0;
    qint64 row = 0;
    qint64 serial = 0;
    QString name;
    friend bool operator==(const ShelfLayoutPreviewCell&, const ShelfLayoutPreviewCell&) = default;
};

enum class ShelfLayoutPreviewStatus {
    newShelf,
    reuseStandalone,
    keepInCurrentGroup,
    unavailableInGroup,
    unavailableNameConflict
};

// What a proposed cell does with the shelves that already exist.
struct ShelfLayoutResolvedCell {
    ShelfLayoutPreviewCell cell;
    const ShelfVo* shelf = nullptr;  // one of the candidates given, or null for a new shelf
    ShelfLayoutPreviewStatus status = ShelfLayoutPreviewStatus::newShelf;

    bool usesExistingShelf() const {
        return status == ShelfLayoutPreviewStatus::reuseStandalone ||
               status == ShelfLayoutPreviewStatus::keepInCurrentGroup;
    }
};

// The proposed numbering of a group's cells.
struct ShelfLayoutNumbering {
    qint64 columnCount = 1;
    qint64 rowCount = 1;
    std::optional<QString> prefix;
    bool reverseColumns = false;
    bool reverseRows = false;
    bool rowFirst = false;
    qint64 startColumn = 1;
    qint64 startRow = 1;
};

// Geometry of shelf groups and standalone shelves, and the grid of a group's cells.
class ShelfLayoutMath {
public:
    static constexpr double defaultGroupWidth = 420, minGroupWidth = 120;
    static constexpr double defaultGroupHeight = 220, minGroupHeight = 72;
    static constexpr double defaultShelfWidth = 160, minShelfWidth = 80;
    static constexpr double defaultShelfHeight = 96, minShelfHeight = 44;
    static constexpr qint64 maxGroupCells = 400;

    static QPointF defaultGroupPositionFor(int index);
    // Stacked at the top-left corner, 0.1 further per shelf.
    static QPointF defaultStandalonePositionFor(int index);
    static QRectF groupRectOf(const ShelfLayoutGroupVo& group, int index);
    static QRectF standaloneRectOf(const ShelfVo& shelf, int index);
    static QRectF clampGroupToCanvas(const QRectF& rect, const QSizeF& canvas);
    static QRectF clampStandaloneToCanvas(const QRectF& rect, const QSizeF& canvas);
    static void applyGroupRect(ShelfLayoutGroupVo& group, const QRectF& rect);
    static void applyStandaloneRect(ShelfVo& shelf, const QRectF& rect);
    static qint64 positiveStart(qint64 start) { return start < 1 ? 1 : start; }

    // 1..400 cells, at least one column and one row.
    static bool isValidGroupCellCount(qint64 columns, qint64 rows);
    static std::vector<ShelfLayoutPreviewCell> previewCells(const ShelfLayoutNumbering& numbering);
    // The numbering a stored group shows: its prefix, else its name, else "D".
    static ShelfLayoutNumbering numberingOf(const ShelfLayoutGroupVo& group);
    // One rectangle per preview cell of the group, in numbering order.
    static std::vector<QRectF> cellRectsOf(const ShelfLayoutGroupVo& group);
    // The shelves are borrowed: the result points into `candidates`.
    static std::vector<ShelfLayoutResolvedCell> resolvePreviewCells(
        const ShelfLayoutNumbering& proposed, const std::optional<QString>& currentGroupId,
        qint64 currentStartColumn, qint64 currentStartRow, const std::vector<ShelfVo>& candidates);
};
