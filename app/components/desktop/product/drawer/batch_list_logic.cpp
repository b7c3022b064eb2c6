#include "components/desktop/product/drawer/batch_list_logic.h"

#include "model/biz/stock_vo.h"
#include "state/local_unit_bloc.h"

#include <algorithm>

namespace batch_list {

QHash<QString, std::shared_ptr<MatBatchVo>> buildMetadataCache(const std::vector<DrawerBatch>& batches) {
    QHash<QString, std::shared_ptr<MatBatchVo>> cache;
    for (const DrawerBatch& batch : batches) {
        if (batch.matBatchVo)
            cache.insert(batch.id, batch.matBatchVo);
    }
    return cache;
}

std::vector<DrawerBatch> gatherBatches(const std::vector<ItemVo::NodePath>& paths,
                                       const QHash<QString, std::shared_ptr<MatBatchVo>>& cache,
                                       const LocalUnitBloc& units) {
    std::vector<DrawerBatch> out;
    QHash<QString, size_t> index;
    auto take = [&](const StandardBatchVo& entry, const std::optional<QString>& unitId) {
        DrawerBatch candidate{*entry.batchId, entry.amount, unitId,
                              entry.matBatchVo ? entry.matBatchVo : cache.value(*entry.batchId)};
        const auto found = index.constFind(candidate.id);
        if (found == index.constEnd()) {
            index.insert(candidate.id, out.size());
            out.push_back(std::move(candidate));
            return;
        }
        DrawerBatch& kept = out[*found];
        if (units.compareUnitType(unitId, kept.unitId))
            kept.addAmount(candidate.currentAmount);
        if (!kept.matBatchVo)
            kept.matBatchVo = candidate.matBatchVo;
    };
    for (const ItemVo::NodePath& path : paths) {
        for (const std::shared_ptr<NodeVo>& node : path) {
            const auto stock = std::dynamic_pointer_cast<StockVo>(node);
            if (!stock)
                continue;
            if (stock->allStockBatchList) {
                for (const StockBatchVo& entry : *stock->allStockBatchList) {
                    if (entry.batchId && entry.stockType == 0)
                        take(entry, stock->unitId);
                }
            }
            if (stock->distributedList) {
                for (const StockDistributedVo& entry : *stock->distributedList) {
                    if (entry.batchId && entry.stockType == 0 && entry.nextNodeId)
                        take(entry, stock->unitId);
                }
            }
        }
    }
    return out;
}

QStringList missingRecordIds(const std::vector<DrawerBatch>& batches) {
    QStringList ids;
    for (const DrawerBatch& batch : batches) {
        if (!batch.matBatchVo)
            ids << batch.id;
    }
    return ids;
}

std::vector<DrawerBatch> sortedByBatchPath(const std::vector<DrawerBatch>& batches) {
    std::vector<DrawerBatch> out;
    for (const DrawerBatch& batch : batches) {
        if (batch.matBatchVo)
            out.push_back(batch);
    }
    // QString compares UTF-16 code units; batches without a path keep their order at the front.
    std::stable_sort(out.begin(), out.end(), [](const DrawerBatch& a, const DrawerBatch& b) {
        return a.matBatchVo->batchPath.value_or(QString()) < b.matBatchVo->batchPath.value_or(QString());
    });
    return out;
}

std::vector<DrawerBatch> filterByCode(const std::vector<DrawerBatch>& rows, const QString& text) {
    std::vector<DrawerBatch> out;
    const QString needle = text.toLower();
    for (const DrawerBatch& row : rows) {
        if (!row.matBatchVo)
            continue;
        if (needle.isEmpty() || row.matBatchVo->code.toLower().contains(needle))
            out.push_back(row);
    }
    return out;
}

std::vector<DrawerBatch> historyRows(const JsonArray& dataList, const std::vector<DrawerBatch>& current) {
    std::vector<DrawerBatch> out;
    for (const JsonValue& row : dataList) {
        const JsonObject* object = row.asObject();
        if (!object)
            continue;
        const JsonValue& record = object->value(u"matBatchVo");
        if (!record.isObject())
            continue;
        auto batch = std::make_shared<MatBatchVo>(MatBatchVo::fromJson(record));
        DrawerBatch entry{batch->id.value_or(QString()), Decimal(), batch->unitId, batch};
        const auto same = std::find_if(current.begin(), current.end(),
                                       [&](const DrawerBatch& c) { return c.id == entry.id; });
        if (same != current.end()) {
            entry.currentAmount = same->currentAmount;
            entry.unitId = same->unitId;
        }
        out.push_back(std::move(entry));
    }
    return out;
}

}  // namespace batch_list
