#include "components/common/product/node_operation_amounts.h"

#include "model/biz/alloc_type.h"
#include "model/biz/node_vo.h"
#include "model/biz/stock_allocation_vo.h"

#include <QHash>
#include <QList>
#include <deque>

std::optional<Decimal> canonicalNodeOperationAmount(const std::optional<Decimal>& quantity,
                                                    const NodeOperationAmountConverter& convert,
                                                    const std::optional<QString>& unitId) {
    if (!quantity || !unitId || unitId->isEmpty())
        return std::nullopt;
    return convert(quantity->abs(), *unitId);
}

std::vector<NodeOperationLine> buildValidNodeOperationLines(const std::vector<StockAllocationVo>& lines,
                                                            const QString& ownerNodeId,
                                                            const NodeOperationAmountConverter& convert,
                                                            const Decimal& direction) {
    std::vector<NodeOperationLine> out;
    for (const StockAllocationVo& line : lines) {
        if (!line.nodeId || line.nodeId->isEmpty())
            continue;
        const std::optional<Decimal> amount = canonicalNodeOperationAmount(line.number, convert, line.unitId);
        if (!amount)
            continue;
        out.push_back(NodeOperationLine{*line.nodeId, ownerNodeId, int(line.stockType), *amount * direction});
    }
    return out;
}

UnitPriceHistoryContext resolveInboundPriceHistory(std::optional<AllocType> allocType,
                                                   const std::optional<QString>& nodeId,
                                                   const std::optional<QString>& partnerId, qint64 stockType,
                                                   const std::optional<QString>& supplierId) {
    if (stockType != 0 || !nodeId || nodeId->isEmpty())
        return {};
    if (allocType == AllocType::RG && supplierId && !supplierId->isEmpty())
        return {QStringLiteral("supplier"), supplierId, nodeId};
    if (allocType == AllocType::RW && partnerId && !partnerId->isEmpty())
        return {QStringLiteral("partner"), partnerId, nodeId};
    return {};
}

std::optional<QString> resolveAllocationPriceHistoryTarget(const StockAllocationVo& line) {
    static const QSet<QString> nodeTargets{QStringLiteral("RG"),  QStringLiteral("CGT"),
                                           QStringLiteral("CW"),  QStringLiteral("RW"),
                                           QStringLiteral("CWT"), QStringLiteral("RWT")};
    static const QSet<QString> itemTargets{QStringLiteral("CO"), QStringLiteral("ROT")};
    if (!line.allocType)
        return std::nullopt;
    if (nodeTargets.contains(*line.allocType))
        return line.nodeId;
    if (itemTargets.contains(*line.allocType))
        return line.itemId;
    return std::nullopt;
}

QSet<QString> visibleQualityRollbackTargets(const std::vector<ItemVo::NodePath>& paths,
                                            const QString& nodeId) {
    QList<const NodeVo*> listed;
    QSet<QString> ids;
    for (const ItemVo::NodePath& path : paths) {
        for (const auto& node : path) {
            if (!node || !node->id || node->repeated.value_or(false))
                continue;
            listed.append(node.get());
            ids.insert(*node->id);
        }
    }
    if (!ids.contains(nodeId))
        return {};
    QHash<QString, QList<QString>> predecessors;
    QHash<QString, QList<QString>> realPredecessors;
    for (const NodeVo* node : std::as_const(listed)) {
        if (!node->nextNodeId || !ids.contains(*node->nextNodeId))
            continue;
        predecessors[*node->nextNodeId].append(*node->id);
        if (node->nextUnreal == QStringLiteral("N"))
            realPredecessors[*node->nextNodeId].append(*node->id);
    }
    // Kahn's order on the reversed graph: a walk that misses an id has met a cycle.
    QHash<QString, int> successors;
    for (const QString& id : std::as_const(ids))
        successors.insert(id, 0);
    for (const auto& list : std::as_const(predecessors)) {
        for (const QString& id : list)
            ++successors[id];
    }
    std::deque<QString> ready;
    for (auto it = successors.cbegin(); it != successors.cend(); ++it) {
        if (it.value() == 0)
            ready.push_back(it.key());
    }
    qsizetype reached = 0;
    while (!ready.empty()) {
        const QString id = ready.front();
        ready.pop_front();
        ++reached;
        for (const QString& predecessor : predecessors.value(id)) {
            if (--successors[predecessor] == 0)
                ready.push_back(predecessor);
        }
    }
    if (reached != ids.size())
        return {};
    QSet<QString> targets{nodeId};
    std::deque<QString> frontier{nodeId};
    while (!frontier.empty()) {
        const QString id = frontier.front();
        frontier.pop_front();
        for (const QString& predecessor : realPredecessors.value(id)) {
            if (!targets.contains(predecessor)) {
                targets.insert(predecessor);
                frontier.push_back(predecessor);
            }
        }
    }
    return targets;
}
