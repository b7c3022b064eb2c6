#include "components/desktop/product/node_evo/parts/batch_list_box.h"

#include "model/biz/mat_batch_vo.h"
#include "model/biz/stock_distributed_vo.h"
#include "utils/num_utils.h"

#include <QUrl>

namespace {

BatchListRow batchListRow(const BatchListEntry& entry, const BatchListNames& names) {
    const StandardBatchVo& b = *entry.batch;
    BatchListRow row;
    row.code = QStringLiteral("#") +
               (!b.batchId ? QStringLiteral("默认批次") : (b.matBatchVo ? b.matBatchVo->code : QString()));
    if (entry.partnerId && names.partnerName)
        row.partner = QStringLiteral("（") + names.partnerName(*entry.partnerId) + QStringLiteral("）");
    row.amount = NumUtils::DecimalToString(b.amount, 6, QStringLiteral("0"), names.unitQuantity);
    if (b.stockType > 0 && names.stockTypeName)
        row.stockTypeName = QStringLiteral(" (") + names.stockTypeName(b.stockType) + QStringLiteral(")");
    return row;
}

}  // namespace

BatchListModel batchListModel(const std::vector<BatchListEntry>& entries, const BatchListNames& names,
                              const std::optional<QString>& currentNextNodeId) {
    BatchListModel model;
    Decimal total;
    for (const BatchListEntry& entry : entries) {
        if (entry.batch)
            total += entry.batch->amount;
    }
    QString text = NumUtils::DecimalToString(total, 6, QStringLiteral("0"), names.unitQuantity);
    model.total = QStringLiteral("合计：") + text + names.unitName;
    if (entries.empty())
        return model;
    if (!currentNextNodeId) {
        BatchListGroup all;
        for (const BatchListEntry& entry : entries) {
            if (entry.batch)
                all.rows.push_back(batchListRow(entry, names));
        }
        model.groups.push_back(std::move(all));
        return model;
    }
    BatchListGroup current{QStringLiteral("当前"), QColor::fromRgba(0xFF3780F4), {}};
    BatchListGroup other{QStringLiteral("其他"), QColor::fromRgba(0xFF969CA6), {}};
    for (const BatchListEntry& entry : entries) {
        if (!entry.batch)
            continue;
        (entry.nextNodeId == currentNextNodeId ? current : other).rows.push_back(batchListRow(entry, names));
    }
    for (BatchListGroup* group : {&current, &other}) {
        if (!group->rows.empty())
            model.groups.push_back(std::move(*group));
    }
    return model;
}

std::vector<BatchListEntry> batchListEntries(const std::vector<StockDistributedVo>& transfers) {
    std::vector<BatchListEntry> out;
    for (const StockDistributedVo& t : transfers)
        out.push_back({&t, t.nextNodeId, t.partnerId});
    return out;
}

QString asyncStockBatchPath(const QString& stockId, int stockType) {
    return QStringLiteral("/biz/stock/r/load_stock_batchs.ajax?stockId=") +
           QString::fromLatin1(QUrl::toPercentEncoding(stockId)) + QStringLiteral("&stockType=") +
           QString::number(stockType);
}
