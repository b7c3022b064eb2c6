#pragma once

#include "model/biz/biz_tag_vo.h"
#include "utils/decimal.h"

#include <QString>
#include <optional>
#include <vector>

class ShelfVo;

enum class ShelfTagLotSort { quantity, sourceOrder };

// One lot of a shelf's tags: one kind of material in one state and batch.
struct ShelfTagLotSummary {
    QString key;
    std::vector<BizTagVo> tags;
    std::optional<QString> belongItemId;
    std::optional<QString> partName;
    std::optional<QString> nodeId;
    std::optional<QString> nodeName;  // first non-blank, trimmed
    std::optional<QString> nodeType;  // first non-blank, trimmed
    std::optional<QString> nextNodeId;
    std::optional<QString> partnerId;
    std::optional<QString> batchId;
    std::optional<QString> batchCode;
    std::optional<QString> unitId;
    Decimal quantity;
    qint64 order = 0;  // input position of the lot's first tag

    // Batch code first, then batch id (the lot key prefers the id).
    QString batchText() const;
    bool isPurchase() const;
    std::optional<QString> purchaseProductName() const;
    QString nodeText() const;
    bool hasKnownNumber() const;
    QString quantityText() const;
    // Node id "::" batch id, the batch empty when any tag is of the default batch.
    QString reconciliationKey() const;
    qint64 tagCount() const { return static_cast<qint64>(tags.size()); }
};

class ShelfTagLotAggregator {
public:
    // With a non-empty shelf id only the tags on that shelf (exact ids) take part.
    static std::vector<ShelfTagLotSummary> aggregate(const std::vector<BizTagVo>& tags,
                                                     const std::optional<QString>& shelfId = std::nullopt,
                                                     ShelfTagLotSort sort = ShelfTagLotSort::quantity);
    static QString lotKeyOf(const BizTagVo& tag);
};

// The tags a shelf holds, read from its stored tag list.
std::vector<BizTagVo> shelfTagsOf(const ShelfVo& shelf);
