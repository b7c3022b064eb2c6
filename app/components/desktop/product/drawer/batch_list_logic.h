#pragma once

#include "model/biz/item_vo.h"
#include "model/biz/mat_batch_vo.h"
#include "utils/decimal.h"

#include <QHash>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

class LocalUnitBloc;

// One listed batch; two entries are the same batch when their ids are equal.
struct DrawerBatch {
    QString id;
    Decimal currentAmount;
    std::optional<QString> unitId;
    std::shared_ptr<MatBatchVo> matBatchVo;

    void addAmount(const Decimal& amount) { currentAmount += amount; }
    friend bool operator==(const DrawerBatch& a, const DrawerBatch& b) { return a.id == b.id; }
};

namespace batch_list {

inline constexpr int kHistoryPageSize = 20;
inline const QString kEventNodeKey = QStringLiteral("eqin#eventNodeId");

// Batch id → record, from the batches that already have one.
QHash<QString, std::shared_ptr<MatBatchVo>> buildMetadataCache(const std::vector<DrawerBatch>& batches);

// The batches lying in the graph now: ordinary stock entries, and ordinary distributed
// entries that name their next node, each batch once; amounts of one batch are added only
// across units of the same type.
std::vector<DrawerBatch> gatherBatches(const std::vector<ItemVo::NodePath>& paths,
                                       const QHash<QString, std::shared_ptr<MatBatchVo>>& cache,
                                       const LocalUnitBloc& units);

// The ids of batches still without a record.
QStringList missingRecordIds(const std::vector<DrawerBatch>& batches);

// The batches with a record, by `batchPath` in code-unit order (parents before children).
std::vector<DrawerBatch> sortedByBatchPath(const std::vector<DrawerBatch>& batches);

// The rows shown: those with a record whose code contains the text, both in small letters.
std::vector<DrawerBatch> filterByCode(const std::vector<DrawerBatch>& rows, const QString& text);

// The history rows of a page: each row's batch, with the amount and unit of the same batch
// among the current ones.
std::vector<DrawerBatch> historyRows(const JsonArray& dataList, const std::vector<DrawerBatch>& current);

}  // namespace batch_list
