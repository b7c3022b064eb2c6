#include "components/common/machine_status/shelf_tag_lot_aggregator.h"

#include "model/basic/local/shelf_vo.h"
#include "utils/num_utils.h"

#include <QHash>
#include <algorithm>

namespace {

QString shelfTagLotTrimmed(const std::optional<QString>& text) {
    return text ? text->trimmed() : QString();
}

}  // namespace

QString ShelfTagLotSummary::batchText() const {
    const QString code = shelfTagLotTrimmed(batchCode);
    return code.isEmpty() ? shelfTagLotTrimmed(batchId) : code;
}

bool ShelfTagLotSummary::isPurchase() const {
    return nodeType == u"Purchase";
}

std::optional<QString> ShelfTagLotSummary::purchaseProductName() const {
    const QString name = shelfTagLotTrimmed(nodeName);
    if (!isPurchase() || name.isEmpty())
        return std::nullopt;
    return name;
}

QString ShelfTagLotSummary::nodeText() const {
    const QString name = shelfTagLotTrimmed(nodeName);
    return name.isEmpty() ? QStringLiteral("节点未知") : name;
}

bool ShelfTagLotSummary::hasKnownNumber() const {
    return std::any_of(tags.begin(), tags.end(), [](const BizTagVo& tag) { return tag.number.has_value(); });
}

QString ShelfTagLotSummary::quantityText() const {
    if (!hasKnownNumber())
        return QStringLiteral("数量未知");
    return NumUtils::DecimalToString(quantity, 4, QStringLiteral("0"));
}

QString ShelfTagLotSummary::reconciliationKey() const {
    const bool defaultBatch =
        std::any_of(tags.begin(), tags.end(), [](const BizTagVo& tag) { return tag.defaultBatch; });
    return shelfTagLotTrimmed(nodeId) + QStringLiteral("::") +
           (defaultBatch ? QString() : shelfTagLotTrimmed(batchId));
}

QString ShelfTagLotAggregator::lotKeyOf(const BizTagVo& tag) {
    QString batch = shelfTagLotTrimmed(tag.batchId);
    if (batch.isEmpty())
        batch = shelfTagLotTrimmed(tag.batchCode);
    const QString task = batch.isEmpty() ? shelfTagLotTrimmed(tag.taskId) : QString();
    const QString parts[] = {shelfTagLotTrimmed(tag.tagStatusType),
                             shelfTagLotTrimmed(tag.belongItemId),
                             shelfTagLotTrimmed(tag.nodeId),
                             shelfTagLotTrimmed(tag.nextNodeId),
                             shelfTagLotTrimmed(tag.partnerId),
                             shelfTagLotTrimmed(tag.partName),
                             shelfTagLotTrimmed(tag.unitId),
                             batch,
                             task};
    QString key;
    for (const QString& part : parts) {
        if (&part != &parts[0])
            key += u'|';
        key += part;
    }
    return key;
}

std::vector<ShelfTagLotSummary> ShelfTagLotAggregator::aggregate(const std::vector<BizTagVo>& tags,
                                                                 const std::optional<QString>& shelfId,
                                                                 ShelfTagLotSort sort) {
    std::vector<ShelfTagLotSummary> lots;
    if (tags.empty())
        return lots;
    const bool filter = shelfId && !shelfId->isEmpty();
    QHash<QString, std::size_t> byKey;
    for (std::size_t i = 0; i < tags.size(); ++i) {
        const BizTagVo& tag = tags[i];
        if (filter && tag.shelfId != shelfId)
            continue;
        const QString key = lotKeyOf(tag);
        auto found = byKey.constFind(key);
        if (found == byKey.constEnd()) {
            ShelfTagLotSummary lot;
            lot.key = key;
            lot.belongItemId = tag.belongItemId;
            lot.partName = tag.partName;
            lot.nodeId = tag.nodeId;
            lot.nextNodeId = tag.nextNodeId;
            lot.partnerId = tag.partnerId;
            lot.batchId = tag.batchId;
            lot.batchCode = tag.batchCode;
            lot.unitId = tag.unitId;
            lot.order = static_cast<qint64>(i);
            found = byKey.insert(key, lots.size());
            lots.push_back(std::move(lot));
        }
        ShelfTagLotSummary& lot = lots[*found];
        lot.tags.push_back(tag);
        if (shelfTagLotTrimmed(lot.nodeName).isEmpty() && !shelfTagLotTrimmed(tag.nodeName).isEmpty())
            lot.nodeName = tag.nodeName->trimmed();
        if (shelfTagLotTrimmed(lot.nodeType).isEmpty() && !shelfTagLotTrimmed(tag.nodeType).isEmpty())
            lot.nodeType = tag.nodeType->trimmed();
        if (tag.number)
            lot.quantity += *tag.number;
    }
    if (sort == ShelfTagLotSort::quantity) {
        std::sort(lots.begin(), lots.end(), [](const ShelfTagLotSummary& a, const ShelfTagLotSummary& b) {
            if (a.quantity != b.quantity)
                return a.quantity > b.quantity;
            if (a.tags.size() != b.tags.size())
                return a.tags.size() > b.tags.size();
            const int byBatch = QString::compare(a.batchText(), b.batchText(), Qt::CaseSensitive);
            if (byBatch != 0)
                return byBatch > 0;
            return a.order < b.order;
        });
    }
    return lots;
}

std::vector<BizTagVo> shelfTagsOf(const ShelfVo& shelf) {
    std::vector<BizTagVo> tags;
    if (!shelf.tagList)
        return tags;
    tags.reserve(shelf.tagList->size());
    for (const JsonObject& json : *shelf.tagList)
        tags.push_back(BizTagVo::fromJson(JsonValue(json)));
    return tags;
}
