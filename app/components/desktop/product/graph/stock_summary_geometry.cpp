#include "components/desktop/product/graph/stock_summary_geometry.h"

#include "model/biz/node_vo.h"
#include "utils/num_utils.h"

#include <algorithm>
#include <cmath>

namespace {

std::shared_ptr<NodeVo> stockSummaryFindNode(const StockSummaryLayout& l, qint64 pathIndex,
                                             const QString& id) {
    const auto& rows = *l.rows;
    if (l.table && pathIndex >= 0 && pathIndex < qint64(rows.size())) {
        for (const auto& node : rows[size_t(pathIndex)]) {
            if (node->id == id)
                return node;
        }
    }
    if (l.nodesById) {
        if (auto node = l.nodesById->value(id))
            return node;
    }
    for (const auto& row : rows) {
        for (const auto& node : row) {
            if (node->id == id)
                return node;
        }
    }
    return nullptr;
}

QRectF stockSummaryNodeRect(const StockSummaryLayout& l, const NodeVo& node) {
    const double column = double(*node.indexInPath), row = double(*node.pathIndex);
    if (l.table)
        return {l.originX + row * (l.width + l.columnGap), 50 + column * l.height, l.width, l.height};
    return {l.originX + column * (l.width + l.columnGap), row * (l.height + l.rowGap), l.width, l.height};
}

QString stockSummaryEndName(const std::optional<QString>& name, const std::optional<QString>& id) {
    if (name && !name->isEmpty())
        return *name;
    return id.value_or(QString());
}

}  // namespace

QString formatStockSummaryAmount(const StockSummaryVo& summary, const Decimal& amount,
                                 const StockSummaryLayout& l) {
    if (summary.hasSingleUnit() && l.formatByUnit)
        return l.formatByUnit(amount, *summary.unitId);
    return NumUtils::DecimalToString(amount, 2, QStringLiteral("0")) + summary.unitType.value_or(QString());
}

QString stockSummaryTooltip(const StockSummaryVo& s, const StockSummaryLayout& l) {
    auto f = [&](const Decimal& amount) { return formatStockSummaryAmount(s, amount, l); };
    QStringList lines{QStringLiteral("库存合计"),
                      QStringLiteral("范围：") + stockSummaryEndName(s.startNodeName, s.startNodeId) +
                          QStringLiteral(" → ") + stockSummaryEndName(s.endNodeName, s.endNodeId),
                      QStringLiteral("节点数：") + QString::number(s.nodeCount),
                      QString(),
                      QStringLiteral("数量汇总"),
                      QStringLiteral("库存数：") + f(s.stockAmount),
                      QStringLiteral("已转交数：") + f(s.distributedAmount),
                      QStringLiteral("有效库存：") + f(s.stockAmount + s.distributedAmount),
                      QStringLiteral("采购结存：") + f(s.purchaseStockAmount),
                      QStringLiteral("在制数：") + f(s.inProcessAmount()),
                      QStringLiteral("不良数：") + f(s.badAmount)};
    if (!s.hasSingleUnit())
        lines << (s.unitType ? QStringLiteral("单位：") + *s.unitType : QStringLiteral("按单位类型合计"));
    return lines.join(QLatin1Char('\n'));
}

std::vector<StockSummaryMark> buildStockSummaryMarks(const std::vector<StockSummaryVo>& summaries,
                                                     const StockSummaryLayout& l) {
    std::vector<StockSummaryMark> marks;
    if (!l.rows)
        return marks;
    for (const StockSummaryVo& s : summaries) {
        const std::optional<QString> firstId =
            s.startNodeId ? s.startNodeId
                          : (s.nodeIds.isEmpty() ? std::nullopt : std::optional(s.nodeIds.first()));
        const std::optional<QString> lastId =
            s.endNodeId ? s.endNodeId
                        : (s.nodeIds.isEmpty() ? std::nullopt : std::optional(s.nodeIds.last()));
        if (!firstId || !lastId)
            continue;
        const auto first = stockSummaryFindNode(l, s.pathIndex, *firstId);
        const auto last = stockSummaryFindNode(l, s.pathIndex, *lastId);
        if (!first || !last || !first->indexInPath || !first->pathIndex || !last->indexInPath ||
            !last->pathIndex)
            continue;
        const QRectF a = stockSummaryNodeRect(l, *first), b = stockSummaryNodeRect(l, *last);
        if (a.center() == b.center())
            continue;
        StockSummaryMark m;
        const bool vertical =
            l.table || std::abs(a.center().y() - b.center().y()) > std::abs(a.center().x() - b.center().x());
        const double labelW =
            l.table ? std::max(160.0, 0.9 * std::min(l.columnGap - 32, 208.0)) : (vertical ? 220 : 240);
        const double labelH = 44;
        m.vertical = vertical;
        if (l.table) {
            const double left = std::min(a.left(), b.left()), right = std::max(a.right(), b.right());
            double x = left - labelW / 2 - 16;
            const bool onRight = x - labelW / 2 < 0;
            if (onRight)
                x = right + labelW / 2 + 16;
            const double y1 = a.center().y(), y2 = b.center().y();
            m.startAnchor = QPointF(onRight ? a.right() : a.left(), y1);
            m.endAnchor = QPointF(onRight ? b.right() : b.left(), y2);
            m.startCorner = QPointF(x, y1);
            m.endCorner = QPointF(x, y2);
            const double lx = std::clamp(x - labelW / 2, 0.0, std::max(0.0, l.canvasWidth - labelW));
            const double ly =
                std::clamp((y1 + y2) / 2 - labelH / 2, 0.0, std::max(0.0, l.canvasHeight - labelH));
            m.labelRect = QRectF(lx, ly, labelW, labelH);
        } else if (vertical) {
            const double y1 = a.center().y(), y2 = b.center().y();
            double x = std::max(a.right(), b.right()) + 18;
            bool onLeft = false;
            if (x + 10 + labelW > l.canvasWidth) {
                onLeft = true;
                x = std::max(0.0, std::min(a.left(), b.left()) - 18);
            }
            m.startAnchor = QPointF(onLeft ? a.left() : a.right(), y1);
            m.endAnchor = QPointF(onLeft ? b.left() : b.right(), y2);
            m.startCorner = QPointF(x, y1);
            m.endCorner = QPointF(x, y2);
            const double lx = onLeft ? std::max(0.0, x - 10 - labelW) : x + 10;
            const double ly =
                std::clamp((y1 + y2) / 2 - labelH / 2, 0.0, std::max(0.0, l.canvasHeight - labelH));
            m.labelRect = QRectF(lx, ly, labelW, labelH);
        } else {
            const double x1 = a.center().x(), x2 = b.center().x();
            double y = std::max(a.bottom(), b.bottom()) + 18;
            bool above = false;
            if (y + 10 + labelH > l.canvasHeight) {
                above = true;
                y = std::max(0.0, std::min(a.top(), b.top()) - 18);
            }
            m.startAnchor = QPointF(x1, above ? a.top() : a.bottom());
            m.endAnchor = QPointF(x2, above ? b.top() : b.bottom());
            m.startCorner = QPointF(x1, y);
            m.endCorner = QPointF(x2, y);
            const double lx =
                std::clamp((x1 + x2) / 2 - labelW / 2, 0.0, std::max(0.0, l.canvasWidth - labelW));
            const double ly = above ? std::max(0.0, y - 10 - labelH) : y + 10;
            m.labelRect = QRectF(lx, ly, labelW, labelH);
        }
        m.labelText = QStringLiteral("合计：") + formatStockSummaryAmount(s, s.effectiveAmount(), l);
        m.tooltip = stockSummaryTooltip(s, l);
        marks.push_back(m);
    }
    return marks;
}
