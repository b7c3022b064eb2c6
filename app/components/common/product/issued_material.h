#pragma once

#include "utils/decimal.h"

#include <QString>
#include <memory>
#include <optional>
#include <vector>

class LocalUnitBloc;
class StandardBatchVo;
class StockAllocationVo;
class StockConvertVo;
class StockDistributedVo;
class StockVo;
enum class AllocType;

// What a consumption line of a report misses of the material issued to the node.
struct IssuedMaterialShortage {
    std::shared_ptr<StockVo> material;
    Decimal missing;  // in the line's unit
    std::optional<QString> unitId;
    std::optional<QString> batchId;
};

// Only for reports whose materials were issued ("D") and for consuming (negative) lines.
// Throws StateError "物料单位数据不完整，无法计算缺料数量" when the units cannot be compared.
std::optional<IssuedMaterialShortage> issuedMaterialShortage(const StockAllocationVo& report,
                                                             const StockConvertVo& line,
                                                             const std::shared_ptr<StockVo>& material,
                                                             const LocalUnitBloc& units);
std::vector<IssuedMaterialShortage> issuedMaterialShortages(
    const StockAllocationVo& report, const std::vector<std::shared_ptr<StockVo>>& materials,
    const LocalUnitBloc& units);
// Per material line, the issued entry it draws from, or none.
std::vector<std::optional<StockDistributedVo>> selectedIssuedMaterialBatches(
    const StockAllocationVo& report, const std::vector<std::shared_ptr<StockVo>>& materials);
// Whether the selected batch is not the first of the candidates of that stock type
// (first in, first out).
bool isLaterFifoBatchSelected(const std::vector<std::shared_ptr<StandardBatchVo>>* candidates,
                              const std::optional<QString>& selectedBatchId, qint64 stockType);
// Inventory gains and customer returns above zero get a "+".
QString batchFlowAmountText(AllocType type, const QString& amountText, const std::optional<Decimal>& amount);
