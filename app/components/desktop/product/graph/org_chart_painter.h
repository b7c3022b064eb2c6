#pragma once

#include "components/desktop/product/graph/product_graph_geometry.h"
#include "components/desktop/product/graph/stock_summary_geometry.h"

#include <vector>

class QPainter;

// Every edge in one pass with one pen: round caps and joins, the edge's colour and width.
void paintGraphEdges(QPainter& painter, const std::vector<PaintLine>& edges, bool table);
// The brackets of the stock totals (the labels are separate items).
void paintStockSummaryMarks(QPainter& painter, const std::vector<StockSummaryMark>& marks);
