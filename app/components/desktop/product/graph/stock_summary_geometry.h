#pragma once

#include "model/biz/item_vo.h"
#include "model/biz/stock_summary_vo.h"

#include <QHash>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class NodeVo;

// One bracket of the stock totals: from the first card of a path segment to its last.
struct StockSummaryMark {
    bool vertical = false;
    QPointF startAnchor;
    QPointF endAnchor;
    QPointF startCorner;
    QPointF endCorner;
    QRectF labelRect;
    QString labelText;
    QString tooltip;
};

struct StockSummaryLayout {
    const std::vector<ItemVo::NodePath>* rows = nullptr;
    const QHash<QString, std::shared_ptr<NodeVo>>* nodesById = nullptr;
    bool table = false;
    double originX = 36;
    double width = 0;
    double height = 0;
    double columnGap = 0;
    double rowGap = 0;
    double canvasWidth = 0;
    double canvasHeight = 0;
    // The amount in the summary's unit with at most two decimals and the unit's name.
    std::function<QString(const Decimal& amount, const QString& unitId)> formatByUnit;
};

// The marks of the summaries, in list order; summaries that cannot be placed are skipped.
std::vector<StockSummaryMark> buildStockSummaryMarks(const std::vector<StockSummaryVo>& summaries,
                                                     const StockSummaryLayout& layout);
// The amount as the layer writes it.
QString formatStockSummaryAmount(const StockSummaryVo& summary, const Decimal& amount,
                                 const StockSummaryLayout& layout);
QString stockSummaryTooltip(const StockSummaryVo& summary, const StockSummaryLayout& layout);
