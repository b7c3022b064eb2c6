#pragma once

#include "utils/decimal.h"

#include <QColor>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class StandardBatchVo;
class StockDistributedVo;

// One entry of a batch tooltip: a stock batch or a transfer record.
struct BatchListEntry {
    const StandardBatchVo* batch = nullptr;
    std::optional<QString> nextNodeId;  // transfer records only
    std::optional<QString> partnerId;   // transfer records only
};

struct BatchListRow {
    QString code;           // "#" and the batch code, "#默认批次" without a batch
    QString partner;        // "（name）" for a transfer to a partner
    QString amount;         // in the unit, up to 6 places
    QString stockTypeName;  // " (name)" for defective stock
};

struct BatchListGroup {
    QString title;  // "当前", "其他", or empty when not grouped
    QColor color;
    std::vector<BatchListRow> rows;
};

struct BatchListModel {
    std::vector<BatchListGroup> groups;  // empty: "暂无数据 ~ "
    QString total;                       // "合计：" and the total in the unit
};

struct BatchListNames {
    Decimal unitQuantity = 1;
    QString unitName;
    std::function<QString(const QString& partnerId)> partnerName;
    std::function<QString(qint64 stockType)> stockTypeName;
};

// The rows of a batch tooltip; with a current next node, the transfers to it come first
// under "当前" and the rest under "其他".
BatchListModel batchListModel(const std::vector<BatchListEntry>& entries, const BatchListNames& names,
                              const std::optional<QString>& currentNextNodeId = std::nullopt);

// The entries of a node's transfer records.
std::vector<BatchListEntry> batchListEntries(const std::vector<StockDistributedVo>& transfers);

// The request of the batch tooltip that loads its batches; the ids travel as data.
QString asyncStockBatchPath(const QString& stockId, int stockType);
