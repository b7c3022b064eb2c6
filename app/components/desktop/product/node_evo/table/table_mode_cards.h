#pragma once

#include "components/desktop/product/node_evo/node_evo_inventory_snapshot.h"
#include "components/desktop/product/state/card_state.h"

#include <QColor>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class NodeVo;
class QPainter;
class StockVo;
struct TableColumnDef;

// One cell of a table-mode row: its text and colour, and under it the focused batch's share.
struct TableRowCell {
    QString text;
    QColor color;
    std::optional<QString> focusText;
    QColor focusColor;
    // The hovered button's quantity this cell marks with an arrow ("stock", "bad", "distri").
    QString arrowKey;
};

// What a production row shows, cell by cell in the order of the production columns; the
// drawing and operation cells carry their labels for the painter.
struct TableViewRow {
    QString typeLabel;
    QColor typeColor;
    QString title;
    std::optional<QString> focusBatchLine;  // "#" and the batch code under the title
    bool focused = false;
    qint64 drawingCount = 0;
    std::vector<TableRowCell> cells;  // 结存数 … 辖区, the ten cells after 节点 and 图纸
    QStringList buttonLabels;         // the operation cell's direct buttons
    bool hasOverflow = false;
};

struct TableViewRowNames {
    Decimal unitQuantity = 1;  // 1 when the unit chain is broken
    QString unitName;
    QString areaName;
    std::optional<QString> focusBatchCode;
};

// Quantities divided by the unit quantity and rounded to 2 places; "0" when missing.
QString tableAmountText(const std::optional<Decimal>& amount, const Decimal& unitQuantity);

TableViewRow tableViewRow(const StockVo& stock, const NodeEvoInventorySnapshot& snapshot,
                          const TableViewRowNames& names);

// A structure row: node title, unit, single weight, area, processes.
struct TableEditRow {
    QString typeLabel;
    QColor typeColor;
    QString title;
    std::vector<TableRowCell> cells;
};

struct TableEditRowNames {
    QString unitName;
    QString weightUnitName;
    QString areaName;
    QStringList processNames;
};

TableEditRow tableEditRow(const NodeVo& node, const TableEditRowNames& names);

// The cell rectangles of one row for the columns; the flexible column takes what is left.
std::vector<QRectF> tableCellRects(const QRectF& row, const std::vector<TableColumnDef>& columns);

// Where the operation cell puts its direct buttons that fit and, last when there is an
// overflow, its trigger; the canvas hit-tests clicks against them.
std::vector<QRectF> tableRowButtonRects(const QRectF& operationCell, const QStringList& labels,
                                        bool hasOverflow);

// Paints one row; `hover` is the card state's hovered actions (arrows on unfocused rows).
void paintTableViewRow(QPainter& painter, const QRectF& rect, const TableViewRow& row,
                       const std::optional<QList<ButtonAction>>& hover);
void paintTableEditRow(QPainter& painter, const QRectF& rect, const TableEditRow& row);
