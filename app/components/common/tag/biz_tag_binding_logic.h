#pragma once

#include "utils/decimal.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class BizTagBinderController;
class BizTagVo;
class LocalUnitBloc;
class ProcessFeedbackVo;
class StockAllocationVo;
class StockVo;

// Tags are shared records: operations change them in place and lists hold the same records.
using BizTagRef = std::shared_ptr<BizTagVo>;
using BizTagList = std::vector<BizTagRef>;

// (quantity, unit) → the quantity as a valid tag quantity; none when it has no opinion.
using BizTagQuantityNormalizer =
    std::function<std::optional<Decimal>(const Decimal& quantity, const std::optional<QString>& unitId)>;
// (quantity, unit) → the quantity in the base unit of the unit's chain; may throw StateError.
using BizTagAmountConverter =
    std::function<Decimal(const Decimal& quantity, const std::optional<QString>& unitId)>;
// (real amount, unit) → the quantity in the unit; may throw StateError.
using BizTagNumberConverter =
    std::function<Decimal(const Decimal& realAmount, const std::optional<QString>& unitId)>;
// (context unit, tag unit) → whether the two are comparable.
using BizTagUnitTypeMatcher =
    std::function<bool(const std::optional<QString>& contextUnitId, const std::optional<QString>& tagUnitId)>;

// What a form wants its tags bound to.
struct BizTagBindingContext {
    std::optional<QString> taskId;
    std::optional<QString> partnerId;
    std::optional<QString> nodeId;
    std::optional<QString> shelfId;
    std::optional<QString> belongItemId;
    std::optional<QString> batchId;
    std::optional<QString> batchCode;
    std::optional<QString> partName;
    std::optional<QString> nextNodeId;
    std::optional<QString> unitId;
    std::optional<QString> sts;
    // "STOCK", "TASK", issued material ("STOCK_OUT"/"OUT_STOCK") or anything else.
    std::optional<QString> tagStatusType;
    std::optional<Decimal> number;
    BizTagAmountConverter amountConverter;
    BizTagQuantityNormalizer quantityNormalizer;
    bool forceUnit = false;
    bool keepTagShelf = false;
    bool checkUnitType = false;
    BizTagUnitTypeMatcher unitTypeMatcher;
};

// Cuts an exact quotient: kept when it ends, else truncated toward zero after `places`.
Decimal bizTagCut(const Decimal& value, int places);

class BizTagBindingLogic {
public:
    static void applyContext(BizTagVo& tag, const BizTagBindingContext& context);
    static const BizTagList& applyContextToAll(const BizTagList& tags, const BizTagBindingContext& context);
    static bool hasUnitTypeMismatch(const BizTagVo& tag, const BizTagBindingContext& context);
    static bool hasAnyUnitTypeMismatch(const BizTagList& tags, const std::optional<QString>& unitId,
                                       const BizTagUnitTypeMatcher& unitTypeMatcher);
    static Decimal normalizeAutoQuantity(const Decimal& quantity, const BizTagQuantityNormalizer& normalizer,
                                         const std::optional<QString>& unitId);
    // Spreads what the normalised shares miss of the total: from the front when short, from
    // the back when over, in steps a unit allows (1 for a base count unit, else 0.01).
    static std::vector<Decimal> frontLoadedNormalizedShares(
        const BizTagQuantityNormalizer& normalizer, const std::vector<Decimal>& rawShares,
        const Decimal& total, const std::vector<std::optional<QString>>& unitIds);
    static BizTagList splitEvenly(const BizTagList& tags, const std::optional<Decimal>& total,
                                  const BizTagQuantityNormalizer& normalizer,
                                  const std::optional<QString>& unitId,
                                  const BizTagAmountConverter& amountConverter = {},
                                  bool forceUnitId = false);
    static BizTagList splitByFirst(const BizTagList& tags, const std::optional<Decimal>& total,
                                   const BizTagQuantityNormalizer& normalizer,
                                   const std::optional<QString>& unitId);
    static Decimal sumNumber(const BizTagList& tags);
    static bool exceedsTotal(const BizTagList& tags, const std::optional<Decimal>& total);
    static std::optional<QString> firstNonEmptyShelfId(const BizTagList& tags);
    static BizTagList copyTagsForBinding(const BizTagList& tags);
};

// Unit chains of the unit dictionary, checked strictly.
class BizTagSplitLogic {
public:
    static QString baseUnit(const std::optional<QString>& unitId, const LocalUnitBloc& units);
    static bool sameBaseUnit(const std::optional<QString>& a, const std::optional<QString>& b,
                             const LocalUnitBloc& units);
    static Decimal toAmount(const Decimal& quantity, const std::optional<QString>& unitId,
                            const LocalUnitBloc& units);
    static Decimal byAmount(const Decimal& realAmount, const std::optional<QString>& unitId,
                            const LocalUnitBloc& units);
    static std::optional<Decimal> changeUnit(const std::optional<Decimal>& quantity,
                                             const std::optional<QString>& fromUnitId,
                                             const std::optional<QString>& toUnitId,
                                             const LocalUnitBloc& units);
    static Decimal feedbackBadRealAmount(const BizTagAmountConverter& amountConverter,
                                         const std::optional<QString>& defaultUnitId,
                                         const std::vector<ProcessFeedbackVo>& feedbackRecords);
    // Stores each row's split record from the binder at the same place; an error text for
    // the form to show when the rows cannot all be built (rows before it keep theirs).
    static std::optional<QString> prepareAllocationSplits(std::vector<StockAllocationVo>& rows,
                                                          const std::vector<BizTagBinderController*>& binders,
                                                          bool splitOn);
};

class BizTagQuantityFlow {
public:
    static std::optional<Decimal> targetNumberFromSourceTags(const BizTagNumberConverter& byAmount,
                                                             const std::vector<StockVo>& materials,
                                                             const BizTagList& sourceTags,
                                                             const std::optional<QString>& targetUnitId,
                                                             const BizTagAmountConverter& toAmount);
    static Decimal sourceAmountToTargetAmount(const Decimal& sourceRealAmount, const StockVo& material);
};
