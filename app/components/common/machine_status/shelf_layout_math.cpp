#include "components/common/machine_status/shelf_layout_math.h"

#include "components/common/machine_status/machine_status_canvas_math.h"
#include "model/basic/local/shelf_vo.h"
#include "model/machine_status/shelf_layout_group_vo.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace {

double shelfLayoutMathClampDimension(std::optional<double> value, double fallback, double minimum) {
    if (!value || !std::isfinite(*value))
        return fallback;
    return std::max(*value, minimum);
}

double shelfLayoutMathClamp(double value, double lo, double hi) {
    return value < lo ? lo : (value > hi ? hi : value);
}

QRectF shelfLayoutMathClampRectToCanvas(const QRectF& rect, const QSizeF& canvas, double minHeight,
                                        double minWidth) {
    const QSizeF size(shelfLayoutMathClamp(rect.width(), minWidth, canvas.width()),
                      shelfLayoutMathClamp(rect.height(), minHeight, canvas.height()));
    return MachineStatusCanvasMath::clampToCanvas(QRectF(rect.topLeft(), size), canvas);
}

std::vector<qint64> shelfLayoutMathOrderedIndexes(qint64 count, bool reverse, qint64 start) {
    const qint64 n = std::max<qint64>(count, 1);
    const qint64 s = ShelfLayoutMath::positiveStart(start);
    std::vector<qint64> out;
    out.reserve(static_cast<std::size_t>(n));
    for (qint64 i = 0; i < n; ++i)
        out.push_back(reverse ? s + n - 1 - i : s + i);
    return out;
}

QString shelfLayoutMathCellName(const QString& prefix, qint64 columns, qint64 rows, bool rowFirst,
                                qint64 column, qint64 row) {
    if (rows <= 1)
        return prefix + QString::number(column);
    if (columns <= 1)
        return prefix + QString::number(row);
    if (rowFirst)
        return prefix + QString::number(row) + u'-' + QString::number(column);
    return prefix + QString::number(column) + u'-' + QString::number(row);
}

double shelfLayoutMathEffectiveGap(qint64 count, double gap, double extent) {
    if (count <= 1 || extent <= 0)
        return 0;
    return shelfLayoutMathClamp(gap, 0, extent / (2.0 * static_cast<double>(count)));
}

QString shelfLayoutMathTrimmed(const std::optional<QString>& text) {
    return text ? text->trimmed() : QString();
}

bool shelfLayoutMathSameShelf(const ShelfVo* a, const ShelfVo* b) {
    if (a == b)
        return true;
    if (!a || !b)
        return false;
    const QString idA = shelfLayoutMathTrimmed(a->id);
    return !idA.isEmpty() && idA == shelfLayoutMathTrimmed(b->id);
}

QString shelfLayoutMathKey(qint64 column, qint64 row) {
    return QString::number(column) + u':' + QString::number(row);
}

}  // namespace

QPointF ShelfLayoutMath::defaultGroupPositionFor(int index) {
    int column = index % 3;
    if (column < 0)
        column += 3;
    const int row = (index - column) / 3;
    return {96.0 + 456.0 * column, 96.0 + 256.0 * row};
}

QPointF ShelfLayoutMath::defaultStandalonePositionFor(int index) {
    return {0.1 * index, 0.1 * index};
}

QRectF ShelfLayoutMath::groupRectOf(const ShelfLayoutGroupVo& group, int index) {
    const QPointF fallback = defaultGroupPositionFor(index);
    return {QPointF(group.layoutX.value_or(fallback.x()), group.layoutY.value_or(fallback.y())),
            QSizeF(shelfLayoutMathClampDimension(group.layoutWidth, defaultGroupWidth, minGroupWidth),
                   shelfLayoutMathClampDimension(group.layoutHeight, defaultGroupHeight, minGroupHeight))};
}

QRectF ShelfLayoutMath::standaloneRectOf(const ShelfVo& shelf, int index) {
    const QPointF fallback = defaultStandalonePositionFor(index);
    return {QPointF(shelf.layoutX.value_or(fallback.x()), shelf.layoutY.value_or(fallback.y())),
            QSizeF(shelfLayoutMathClampDimension(shelf.layoutWidth, defaultShelfWidth, minShelfWidth),
                   shelfLayoutMathClampDimension(shelf.layoutHeight, defaultShelfHeight, minShelfHeight))};
}

QRectF ShelfLayoutMath::clampGroupToCanvas(const QRectF& rect, const QSizeF& canvas) {
    return shelfLayoutMathClampRectToCanvas(rect, canvas, minGroupHeight, minGroupWidth);
}

QRectF ShelfLayoutMath::clampStandaloneToCanvas(const QRectF& rect, const QSizeF& canvas) {
    return shelfLayoutMathClampRectToCanvas(rect, canvas, minShelfHeight, minShelfWidth);
}

void ShelfLayoutMath::applyGroupRect(ShelfLayoutGroupVo& group, const QRectF& rect) {
    group.layoutX = rect.left();
    group.layoutY = rect.top();
    group.layoutWidth = rect.right() - rect.left();
    group.layoutHeight = rect.bottom() - rect.top();
}

void ShelfLayoutMath::applyStandaloneRect(ShelfVo& shelf, const QRectF& rect) {
    shelf.layoutX = rect.left();
    shelf.layoutY = rect.top();
    shelf.layoutWidth = rect.right() - rect.left();
    shelf.layoutHeight = rect.bottom() - rect.top();
}

bool ShelfLayoutMath::isValidGroupCellCount(qint64 columns, qint64 rows) {
    if (columns < 1 || rows < 1)
        return false;
    // Checked by division so that huge counts cannot overflow.
    return columns <= maxGroupCells / rows;
}

std::vector<ShelfLayoutPreviewCell> ShelfLayoutMath::previewCells(const ShelfLayoutNumbering& n) {
    QString prefix = n.prefix ? n.prefix->trimmed() : QString();
    if (prefix.isEmpty())
        prefix = QStringLiteral("D");
    const std::vector<qint64> columns =
        shelfLayoutMathOrderedIndexes(n.columnCount, n.reverseColumns, n.startColumn);
    const std::vector<qint64> rows = shelfLayoutMathOrderedIndexes(n.rowCount, n.reverseRows, n.startRow);
    std::vector<ShelfLayoutPreviewCell> cells;
    cells.reserve(columns.size() * rows.size());
    const auto add = [&](qint64 column, qint64 row) {
        cells.push_back(
            {column, row, static_cast<qint64>(cells.size()) + 1,
             shelfLayoutMathCellName(prefix, n.columnCount, n.rowCount, n.rowFirst, column, row)});
    };
    if (n.rowFirst) {
        for (qint64 row : rows)
            for (qint64 column : columns)
                add(column, row);
    } else {
        for (qint64 column : columns)
            for (qint64 row : rows)
                add(column, row);
    }
    return cells;
}

ShelfLayoutNumbering ShelfLayoutMath::numberingOf(const ShelfLayoutGroupVo& group) {
    ShelfLayoutNumbering n;
    n.columnCount = group.columnCount;
    n.rowCount = group.rowCount;
    n.prefix =
        group.prefix ? group.prefix : (group.name ? group.name : std::optional<QString>(QStringLiteral("D")));
    n.reverseColumns = group.reverseColumns;
    n.reverseRows = group.reverseRows;
    n.rowFirst = group.rowFirst;
    n.startColumn = group.startColumn;
    n.startRow = group.startRow;
    return n;
}

std::vector<QRectF> ShelfLayoutMath::cellRectsOf(const ShelfLayoutGroupVo& group) {
    const QRectF box = groupRectOf(group, 0);
    const qint64 columns = std::max<qint64>(group.columnCount, 1);
    const qint64 rows = std::max<qint64>(group.rowCount, 1);
    double gap = group.cellGap.value_or(8);
    if (!std::isfinite(gap) || gap < 0)
        gap = 8;
    const double gx = shelfLayoutMathEffectiveGap(columns, gap, box.width());
    const double gy = shelfLayoutMathEffectiveGap(rows, gap, box.height());
    const double w = (box.width() - static_cast<double>(columns - 1) * gx) / static_cast<double>(columns);
    const double h = (box.height() - static_cast<double>(rows - 1) * gy) / static_cast<double>(rows);
    ShelfLayoutNumbering numbering = numberingOf(group);
    numbering.columnCount = columns;
    numbering.rowCount = rows;
    const qint64 sc = positiveStart(group.startColumn);
    const qint64 sr = positiveStart(group.startRow);
    std::vector<QRectF> rects;
    for (const ShelfLayoutPreviewCell& cell : previewCells(numbering)) {
        const qint64 columnSlot = group.reverseColumns ? columns - 1 - (cell.column - sc) : cell.column - sc;
        const qint64 rowSlot = group.reverseRows ? rows - 1 - (cell.row - sr) : cell.row - sr;
        rects.emplace_back(box.left() + static_cast<double>(columnSlot) * (w + gx),
                           box.top() + static_cast<double>(rowSlot) * (h + gy), w, h);
    }
    return rects;
}

std::vector<ShelfLayoutResolvedCell> ShelfLayoutMath::resolvePreviewCells(
    const ShelfLayoutNumbering& proposed, const std::optional<QString>& currentGroupId,
    qint64 currentStartColumn, qint64 currentStartRow, const std::vector<ShelfVo>& candidates) {
    const std::vector<ShelfLayoutPreviewCell> cells = previewCells(proposed);
    QSet<QString> cellKeys;
    for (const ShelfLayoutPreviewCell& cell : cells)
        cellKeys.insert(shelfLayoutMathKey(cell.column, cell.row));
    QHash<QString, std::vector<const ShelfVo*>> byName;
    for (const ShelfVo& shelf : candidates) {
        const QString name = shelfLayoutMathTrimmed(shelf.name);
        if (!name.isEmpty())
            byName[name].push_back(&shelf);
    }
    const QString groupId = shelfLayoutMathTrimmed(currentGroupId);
    const qint64 columnShift =
        std::max<qint64>(currentStartColumn, 1) - std::max<qint64>(proposed.startColumn, 1);
    const qint64 rowShift = std::max<qint64>(currentStartRow, 1) - std::max<qint64>(proposed.startRow, 1);

    std::vector<ShelfLayoutResolvedCell> out;
    out.reserve(cells.size());
    for (const ShelfLayoutPreviewCell& cell : cells) {
        const ShelfVo* occupant = nullptr;
        if (!groupId.isEmpty()) {
            for (const ShelfVo& shelf : candidates) {
                if (shelfLayoutMathTrimmed(shelf.layoutGroupId) == groupId &&
                    shelf.layoutColumn == cell.column + columnShift &&
                    shelf.layoutRow == cell.row + rowShift) {
                    occupant = &shelf;
                    break;
                }
            }
        }
        const ShelfVo* standalone = nullptr;
        const ShelfVo* otherGroup = nullptr;
        const ShelfVo* unplaced = nullptr;
        const ShelfVo* displaced = nullptr;
        const auto namesakes = byName.constFind(cell.name.trimmed());
        if (namesakes != byName.constEnd()) {
            for (const ShelfVo* shelf : *namesakes) {
                if (occupant && shelfLayoutMathSameShelf(shelf, occupant))
                    continue;
                const QString shelfGroup = shelfLayoutMathTrimmed(shelf->layoutGroupId);
                if (shelfGroup.isEmpty()) {
                    if (!standalone)
                        standalone = shelf;
                } else if (groupId.isEmpty() || shelfGroup != groupId) {
                    if (!otherGroup)
                        otherGroup = shelf;
                } else if (!shelf->layoutColumn || !shelf->layoutRow) {
                    if (!unplaced)
                        unplaced = shelf;
                } else if (!cellKeys.contains(shelfLayoutMathKey(*shelf->layoutColumn, *shelf->layoutRow))) {
                    if (!displaced)
                        displaced = shelf;
                }
            }
        }
        using S = ShelfLayoutPreviewStatus;
        ShelfLayoutResolvedCell resolved{cell, nullptr, S::newShelf};
        if (otherGroup) {
            resolved = {cell, otherGroup, S::unavailableInGroup};
        } else if (occupant) {
            if (standalone)
                resolved = {cell, standalone, S::unavailableNameConflict};
            else if (displaced)
                resolved = {cell, displaced, S::unavailableNameConflict};
            else
                resolved = {cell, occupant, S::keepInCurrentGroup};
        } else if (displaced) {
            resolved = {cell, displaced, S::unavailableNameConflict};
        } else if (unplaced) {
            resolved = {cell, unplaced, S::keepInCurrentGroup};
        } else if (standalone) {
            resolved = {cell, standalone, S::reuseStandalone};
        }
        out.push_back(resolved);
    }
    return out;
}
