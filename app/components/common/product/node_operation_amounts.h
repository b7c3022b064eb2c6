#pragma once

#include "components/common/product/node_operation_receipt.h"
#include "model/biz/item_vo.h"

#include <QSet>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class StockAllocationVo;
enum class AllocType;

// Quantity (never negative) in a unit → the same quantity in the node's base unit.
using NodeOperationAmountConverter = std::function<Decimal(const Decimal& quantity, const QString& unitId)>;

// The base-unit amount of an entered quantity, without its sign; none without a quantity or unit.
std::optional<Decimal> canonicalNodeOperationAmount(const std::optional<Decimal>& quantity,
                                                    const NodeOperationAmountConverter& convert,
                                                    const std::optional<QString>& unitId);

// The receipt lines of a form's rows, signed by `direction` (1 issue, −1 return); rows
// without a node or a convertible amount are left out.
std::vector<NodeOperationLine> buildValidNodeOperationLines(const std::vector<StockAllocationVo>& lines,
                                                            const QString& ownerNodeId,
                                                            const NodeOperationAmountConverter& convert,
                                                            const Decimal& direction = 1);

// Which earlier unit prices the price input offers; empty: none.
struct UnitPriceHistoryContext {
    std::optional<QString> bizType;  // "supplier" or "partner"
    std::optional<QString> traderId;
    std::optional<QString> targetId;

    bool isEmpty() const { return !bizType && !traderId && !targetId; }
    bool operator==(const UnitPriceHistoryContext&) const = default;
};

UnitPriceHistoryContext resolveInboundPriceHistory(std::optional<AllocType> allocType,
                                                   const std::optional<QString>& nodeId,
                                                   const std::optional<QString>& partnerId, qint64 stockType,
                                                   const std::optional<QString>& supplierId);

std::optional<QString> resolveAllocationPriceHistoryTarget(const StockAllocationVo& line);

// The nodes a quality rollback from `nodeId` may send stock back to: the node and everything
// upstream of it over real links; empty when the graph has a cycle or does not hold the node.
QSet<QString> visibleQualityRollbackTargets(const std::vector<ItemVo::NodePath>& paths,
                                            const QString& nodeId);
