#include "components/desktop/product/node_evo/table/table_mode_cards.h"

#include "components/desktop/product/node/node_card_style.h"
#include "components/desktop/product/state/product_view_state.h"
#include "model/biz/stock_vo.h"
#include "utils/num_utils.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>

namespace {

const QColor kTableRed = QColor::fromRgba(0xFFE84D37);
const QColor kTableGrey = QColor::fromRgba(0xFF969CA6);
const QColor kTableBlue = QColor::fromRgba(0xFF3780F4);
const QColor kTableBody = QColor::fromRgba(0xFF1D2939);
const QColor kTableLabel = QColor::fromRgba(0xFF667085);
const QColor kTableBorder = QColor::fromRgba(0xFFD1D5DB);
const QColor kTableUp = QColor::fromRgba(0xFF18C147);
const QColor kTableDown = QColor::fromRgba(0xFFF22F2E);

QColor tableSignColor(const Decimal& value, const QColor& positive) {
    return value.isNegative() ? kTableRed : value.isZero() ? kTableGrey : positive;
}

TableRowCell tablePlain(QString text) {
    return {std::move(text), kTableBody, std::nullopt, {}, {}};
}

void tableDrawText(QPainter& p, const QRectF& r, const QString& text, double size, const QColor& color,
                   Qt::Alignment align = Qt::AlignCenter, QFont::Weight weight = QFont::Normal) {
    QFont font = p.font();
    font.setPixelSize(std::max(1, qRound(size)));
    font.setWeight(weight);
    p.setFont(font);
    p.setPen(color);
    p.drawText(r, align | Qt::AlignVCenter, QFontMetricsF(font).elidedText(text, Qt::ElideRight, r.width()));
}

void tableCellBorder(QPainter& p, const QRectF& r) {
    p.setPen(QPen(kTableBorder, 1));
    p.drawLine(QPointF(r.right() - 0.5, r.top()), QPointF(r.right() - 0.5, r.bottom()));
}

void tableNodeCell(QPainter& p, const QRectF& r, const QString& label, const QColor& color,
                   const QString& title, const std::optional<QString>& focusLine) {
    const QRectF badge(r.left() + 8, r.center().y() - 11, 38, 22);
    if (!label.isEmpty()) {
        QColor fill = color;
        fill.setAlpha(30);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(badge, 4, 4);
        tableDrawText(p, badge, label, 12, color, Qt::AlignCenter, QFont::DemiBold);
    }
    const QRectF text(badge.right() + 5, r.top(), r.right() - badge.right() - 10, r.height());
    if (focusLine) {
        tableDrawText(p, QRectF(text.left(), text.top() + 4, text.width(), text.height() / 2 - 4), title, 14,
                      kTableBody, Qt::AlignLeft);
        tableDrawText(p, QRectF(text.left(), text.center().y(), text.width(), text.height() / 2 - 4),
                      *focusLine, 12, kTableBlue, Qt::AlignLeft);
    } else {
        tableDrawText(p, text, title, 14, kTableBody, Qt::AlignLeft);
    }
}

}  // namespace

QString tableAmountText(const std::optional<Decimal>& amount, const Decimal& unitQuantity) {
    return NumUtils::DecimalToString(
        amount, 2, QStringLiteral("0"),
        unitQuantity.isZero() ? std::nullopt : std::optional<Decimal>(unitQuantity));
}

TableViewRow tableViewRow(const StockVo& stock, const NodeEvoInventorySnapshot& snapshot,
                          const TableViewRowNames& names) {
    TableViewRow row;
    const NodeEvoTypeStyle& style = NodeEvoStyles::fromName(stock.type);
    row.typeLabel = stock.type ? NodeEvoCardPolicy::fromName(stock.type).label : QString();
    if (row.typeLabel == QStringLiteral("未知"))
        row.typeLabel.clear();
    row.typeColor = style.accent;
    row.title = stock.name.value_or(QString());
    row.drawingCount = stock.nodeFileCount.value_or(0);
    const NodeEvoFocusedBatchInventory& batch = snapshot.focusedBatch;
    row.focused = batch.matched;
    if (row.focused)
        row.focusBatchLine = QStringLiteral("#") + names.focusBatchCode.value_or(QString());
    const Decimal& q = names.unitQuantity;
    auto amount = [&](const Decimal& value, const QColor& positive, const QString& arrow,
                      const Decimal& focusValue, const QColor& focusColor) {
        TableRowCell cell{tableAmountText(value, q), tableSignColor(value, positive), std::nullopt,
                          focusColor, row.focused ? QString() : arrow};
        if (row.focused)
            cell.focusText = tableAmountText(focusValue, q);
        return cell;
    };
    row.cells.push_back(
        amount(stock.stockAmount, kTableBlue, QStringLiteral("stock"), batch.goodAmount, kTableBlue));
    row.cells.push_back(amount(stock.badAmount, kTableBody, QStringLiteral("bad"), batch.badAmount,
                               batch.badAmount > 0 ? kTableRed : kTableBlue));
    row.cells.push_back(amount(snapshot.transferredAmount, snapshot.transferredAccent.value_or(kTableBody),
                               QStringLiteral("distri"), batch.transferredAmount, kTableBlue));
    row.cells.push_back(tablePlain(tableAmountText(stock.lackedAmount(), q)));
    row.cells.push_back(tablePlain(tableAmountText(stock.watingAmount, q)));
    row.cells.push_back(tablePlain(tableAmountText(stock.enabledAmount, q)));
    row.cells.push_back(tablePlain(tableAmountText(stock.repairingAmount(), q)));
    row.cells.push_back(tablePlain(names.unitName));
    row.cells.push_back(tablePlain(QString::number(stock.taskList ? stock.taskList->size() : 0)));
    row.cells.push_back(tablePlain(names.areaName));
    return row;
}

TableEditRow tableEditRow(const NodeVo& node, const TableEditRowNames& names) {
    TableEditRow row;
    row.typeLabel = node.type ? NodeEvoCardPolicy::fromName(node.type).label : QString();
    if (row.typeLabel == QStringLiteral("未知"))
        row.typeLabel.clear();
    row.typeColor = NodeEvoStyles::fromName(node.type).accent;
    row.title = node.name.value_or(QString());
    if (node.partName && !node.partName->isEmpty())
        row.title += QStringLiteral("-") + *node.partName;
    row.cells.push_back(tablePlain(names.unitName));
    TableRowCell weight =
        tablePlain(node.singleWeight ? NumUtils::DecimalToString(node.singleWeight, 4) + names.weightUnitName
                                     : QStringLiteral("0"));
    weight.color = kTableLabel;
    row.cells.push_back(weight);
    row.cells.push_back(tablePlain(names.areaName));
    TableRowCell processes =
        tablePlain(names.processNames.isEmpty() ? QStringLiteral("无工艺~~")
                                                : names.processNames.join(QStringLiteral(" 〉 ")));
    if (names.processNames.isEmpty())
        processes.color = kTableLabel;
    row.cells.push_back(processes);
    return row;
}

std::vector<QRectF> tableCellRects(const QRectF& row, const std::vector<TableColumnDef>& columns) {
    double fixed = 0;
    for (const TableColumnDef& c : columns)
        fixed += c.expand ? 0 : c.width;
    const double rest = std::max(0.0, row.width() - fixed);
    std::vector<QRectF> out;
    double x = row.left();
    for (const TableColumnDef& c : columns) {
        const double w = c.expand ? rest : c.width;
        out.emplace_back(x, row.top(), w, row.height());
        x += w;
    }
    return out;
}

void paintTableViewRow(QPainter& p, const QRectF& rect, const TableViewRow& row,
                       const std::optional<QList<ButtonAction>>& hover) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect, Qt::white);
    const std::vector<QRectF> cells = tableCellRects(rect, ProductViewState::productionTableColumns());
    tableNodeCell(p, cells[0], row.typeLabel, row.typeColor, row.title, row.focusBatchLine);
    tableCellBorder(p, cells[0]);
    // The drawing cell shows its count as the drawing button does: blue with drawings, else grey.
    {
        const bool has = row.drawingCount > 0;
        const QRectF pill(cells[1].center().x() - 34, cells[1].center().y() - 12, 68, 24);
        p.setPen(Qt::NoPen);
        p.setBrush(has ? QColor::fromRgba(0xFFE8F4FD) : QColor::fromRgba(0xFFF5F5F5));
        p.drawRoundedRect(pill, 4, 4);
        tableDrawText(p, pill, QString::number(row.drawingCount) + QStringLiteral(" 图纸"), 12,
                      has ? QColor::fromRgba(0xFF3498DB) : QColor::fromRgba(0xFF999999));
        tableCellBorder(p, cells[1]);
    }
    for (size_t i = 0; i < row.cells.size() && i + 2 < cells.size(); ++i) {
        const TableRowCell& cell = row.cells[i];
        const QRectF r = cells[i + 2];
        if (cell.focusText) {
            tableDrawText(p, QRectF(r.left(), r.top() + 3, r.width(), r.height() / 2 - 3), cell.text, 15,
                          cell.color);
            tableDrawText(p, QRectF(r.left(), r.center().y(), r.width(), r.height() / 2 - 3), *cell.focusText,
                          12, cell.focusColor);
        } else {
            tableDrawText(p, r, cell.text, 15, cell.color);
        }
        if (!cell.arrowKey.isEmpty() && hover) {
            for (const ButtonAction& action : *hover) {
                if (action.quantityKey != cell.arrowKey)
                    continue;
                // The arrow sits beside the figure, never shifting it.
                const QFontMetricsF m(p.font());
                const double x = r.center().x() + m.horizontalAdvance(cell.text) / 2 + 4;
                tableDrawText(p, QRectF(x, r.top(), 14, r.height()),
                              action.direction > 0 ? QStringLiteral("↑") : QStringLiteral("↓"), 14,
                              action.direction > 0 ? kTableUp : kTableDown, Qt::AlignLeft, QFont::Bold);
            }
        }
        tableCellBorder(p, r);
    }
    // The operation cell: its direct buttons, outlined, and the overflow mark.
    QFont font = p.font();
    font.setPixelSize(11);
    font.setWeight(QFont::DemiBold);
    const std::vector<QRectF> buttons = tableRowButtonRects(cells.back(), row.buttonLabels, row.hasOverflow);
    const size_t fitted = buttons.size() - (row.hasOverflow ? 1 : 0);
    for (int i = 0; i < row.buttonLabels.size() && size_t(i) < fitted; ++i) {
        const QRectF& b = buttons[size_t(i)];
        p.setPen(QPen(QColor::fromRgba(0xFFBEC7D3), 1));
        p.setBrush(Qt::white);
        p.drawRoundedRect(b, 4, 4);
        p.setFont(font);
        p.setPen(kTableBody);
        p.drawText(b, Qt::AlignCenter, row.buttonLabels[i]);
    }
    if (row.hasOverflow && !buttons.empty())
        tableDrawText(p, buttons.back(), QStringLiteral("⋯"), 16, kTableLabel);
    p.restore();
}

std::vector<QRectF> tableRowButtonRects(const QRectF& operationCell, const QStringList& labels,
                                        bool hasOverflow) {
    std::vector<QRectF> rects;
    const QRectF ops = operationCell.adjusted(10, 11, -10, -11);
    QFont font;
    font.setPixelSize(11);
    font.setWeight(QFont::DemiBold);
    const QFontMetricsF metrics(font);
    double x = ops.left();
    for (const QString& label : labels) {
        const double w = metrics.horizontalAdvance(label) + 16;
        if (x + w > ops.right() - 30)
            break;
        rects.emplace_back(x, ops.top(), w, ops.height());
        x += w + 10;
    }
    if (hasOverflow)
        rects.emplace_back(x, ops.top(), 24, ops.height());
    return rects;
}

void paintTableEditRow(QPainter& p, const QRectF& rect, const TableEditRow& row) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect, Qt::white);
    const std::vector<QRectF> cells = tableCellRects(rect, ProductViewState::structureTableColumns());
    tableNodeCell(p, cells[0], row.typeLabel, row.typeColor, row.title, std::nullopt);
    tableCellBorder(p, cells[0]);
    for (size_t i = 0; i < row.cells.size() && i + 1 < cells.size(); ++i) {
        tableDrawText(p, cells[i + 1].adjusted(6, 0, -6, 0), row.cells[i].text, 15, row.cells[i].color);
        tableCellBorder(p, cells[i + 1]);
    }
    p.restore();
}
