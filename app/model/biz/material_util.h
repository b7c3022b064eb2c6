#pragma once

#include "model/biz/stock_relation_vo.h"
#include "utils/decimal.h"

#include <QString>
#include <QtGlobal>  // quint32: an ARGB colour
#include <optional>
#include <vector>

class UnitConversion;

// Whether the child materials of a node are on hand; the index is used by colours and summaries.
enum class MaterialStatus { sufficient, partialShortage, criticalShortage, notRequired };

// One short material.
struct MaterialShortageInfo {
    QString name;  // "未知物料" for a relation without name
    std::optional<QString> unitId;
    Decimal amount;  // missing quantity, above zero
};

// One piece of the material summary: a plain text, or a heading over the shortage rows.
struct MaterialSummaryPiece {
    struct Row {
        QString name;
        QString amountText;  // followed on screen by the red marker
    };
    QString text;
    std::vector<Row> rows;  // for the rows piece; text is then empty

    static inline const QString shortageMarker = QStringLiteral(" (缺)");
};

// Shortage rules over a node's child materials for an amount still to be produced.
// Stateless; never calls the server.
class MaterialUtil {
public:
    using Relations = std::optional<std::vector<StockRelationVo>>;
    // One entry per relation, in the same order; a missing entry counts as no stock.
    using AvailableAmounts = std::optional<std::vector<std::optional<Decimal>>>;

    static MaterialStatus calculateStatus(const Decimal& amount, const Relations& relations,
                                          const AvailableAmounts& availableAmounts);
    // At most three, the largest missing amounts first.
    static std::vector<MaterialShortageInfo> getShortageInfo(const Decimal& amount,
                                                             const Relations& relations,
                                                             const AvailableAmounts& availableAmounts);
    // Amounts with a unit are shown in that unit with 3 places through the dictionary.
    static std::vector<MaterialSummaryPiece> generateSummary(
        const std::vector<MaterialShortageInfo>& shortages, MaterialStatus status,
        const UnitConversion& units);
    static quint32 getStatusColor(MaterialStatus status);

    // amount × number ÷ baseNum, the ratio cut toward zero to 4 places when it does not end.
    // Nothing for a relation whose baseNum is 0: no amount can be required of it.
    static std::optional<Decimal> requiredQuantity(const Decimal& amount, const StockRelationVo& relation);
};
