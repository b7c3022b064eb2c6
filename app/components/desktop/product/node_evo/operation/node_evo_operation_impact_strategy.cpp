#include "components/desktop/product/node_evo/operation/node_evo_operation_impact_strategy.h"

#include "components/common/product/node_operation_receipt.h"
#include "model/biz/stock_vo.h"
#include "utils/errors.h"

#include <QList>
#include <algorithm>

namespace {

using ImpactNodes = NodeEvoOperationImpactStrategy::Nodes;

std::shared_ptr<StockVo> impactStrategyStock(const ImpactNodes& nodes, const std::optional<QString>& id) {
    if (!id || id->isEmpty())
        return nullptr;
    auto stock = std::dynamic_pointer_cast<StockVo>(nodes.value(*id));
    return stock && stock->id ? stock : nullptr;
}

Decimal impactStrategyTaskTotal(const StockVo& node) {
    Decimal total;
    if (node.taskList) {
        for (const TaskVo& task : *node.taskList)
            total += task.lackedAmount();
    }
    return total;
}

qint64 impactStrategyTaskCount(const StockVo& node) {
    return node.taskList ? qint64(node.taskList->size()) : 0;
}

const TaskVo* impactStrategyTask(const StockVo& node, const QString& taskId) {
    if (!node.taskList)
        return nullptr;
    auto found = std::find_if(node.taskList->begin(), node.taskList->end(),
                              [&](const TaskVo& task) { return task.id == taskId; });
    return found == node.taskList->end() ? nullptr : &*found;
}

// The changes of one resolve call: the value of each figure when first touched, and its
// running value, both in the order the figures were first touched.
class ImpactAccumulator {
public:
    void change(const NodeQuantityKey& key, const Decimal& base, const Decimal& delta) {
        const int index = touch(key, base);
        _after[index] += delta;
    }
    void set(const NodeQuantityKey& key, const Decimal& base, const Decimal& value) {
        const int index = touch(key, base);
        _after[index] = value;
    }
    std::vector<NodeQuantityImpact> build() const {
        std::vector<NodeQuantityImpact> out;
        for (qsizetype i = 0; i < _keys.size(); ++i) {
            if (_after[i] != _before[i])
                out.push_back(NodeQuantityImpact{_keys[i], _before[i], _after[i]});
        }
        return out;
    }

private:
    int touch(const NodeQuantityKey& key, const Decimal& base) {
        const qsizetype index = _keys.indexOf(key);
        if (index >= 0)
            return int(index);
        _keys.append(key);
        _before.append(base);
        _after.append(base);
        return int(_keys.size() - 1);
    }

    QList<NodeQuantityKey> _keys;
    QList<Decimal> _before;
    QList<Decimal> _after;
};

class ImpactResolution {
public:
    ImpactResolution(const ImpactNodes& nodes,
                     const NodeEvoOperationImpactStrategy::DistributionTargets& targets)
        : _nodes(nodes), _targets(targets) {}

    std::shared_ptr<StockVo> node(const std::optional<QString>& id) const {
        return impactStrategyStock(_nodes, id);
    }

    static NodeQuantityKey key(const StockVo& node, NodeQuantityField field) {
        return NodeQuantityKey{*node.id, field, std::nullopt};
    }

    void bucketChange(const StockVo& node, int stockType, const Decimal& delta) {
        if (stockType == 0)
            _acc.change(key(node, NodeQuantityField::stockAmount), node.stockAmount, delta);
        else
            _acc.change(key(node, NodeQuantityField::badAmount), node.badAmount, delta);
    }
    void bucketSet(const StockVo& node, int stockType, const Decimal& value) {
        if (stockType == 0)
            _acc.set(key(node, NodeQuantityField::stockAmount), node.stockAmount, value);
        else
            _acc.set(key(node, NodeQuantityField::badAmount), node.badAmount, value);
    }
    void repairingChange(const StockVo& node, const Decimal& delta) {
        _acc.change(key(node, NodeQuantityField::repairingAmount), node.repairingAmount(), delta);
    }
    void capacityChange(const StockVo& node, const Decimal& q) {
        _acc.change(key(node, NodeQuantityField::waitingAmount), node.watingAmount, q);
        _acc.change(key(node, NodeQuantityField::enabledAmount), node.enabledAmount, -q);
    }
    // The card shows either everything handed on or only what went to one node.
    void distributedChange(const StockVo& node, const Decimal& delta,
                           const std::optional<QString>& receiving) {
        const auto shown = _targets.constFind(*node.id);
        if (shown != _targets.cend() && (!receiving || *shown != *receiving))
            return;
        const Decimal base =
            shown != _targets.cend() ? node.getDistributedAmount(*shown) : node.totalValidDistributedAmount();
        _acc.change(key(node, NodeQuantityField::distributedAmount), base, delta);
    }
    void taskCreation(const StockVo& node, const Decimal& amount) {
        _acc.change(key(node, NodeQuantityField::taskCount), Decimal(impactStrategyTaskCount(node)), 1);
        _acc.change(key(node, NodeQuantityField::taskTotal), impactStrategyTaskTotal(node), amount);
    }
    void taskConsumption(const StockVo& node, const std::optional<NodeTaskOperation>& operation) {
        if (!operation || !operation->taskId)
            return;
        const TaskVo* task = impactStrategyTask(node, *operation->taskId);
        if (!task)
            return;
        const Decimal lacked = task->lackedAmount();
        const Decimal consumed = operation->amount < lacked ? operation->amount : lacked;
        const Decimal remaining = lacked - consumed;
        _acc.change(NodeQuantityKey{*node.id, NodeQuantityField::taskRemaining, *operation->taskId}, lacked,
                    -consumed);
        _acc.change(key(node, NodeQuantityField::taskTotal), impactStrategyTaskTotal(node), -consumed);
        if (lacked > 0 && remaining.isZero())
            _acc.change(key(node, NodeQuantityField::taskCount), Decimal(impactStrategyTaskCount(node)), -1);
    }
    void transfer(const StockVo& source, const NodeOperationReceipt& receipt) {
        bucketChange(source, receipt.sourceStockType(), -receipt.amount());
        if (auto target = node(receipt.targetNodeId()))
            bucketChange(*target, receipt.targetStockType(),
                         receipt.targetAmount().value_or(receipt.amount()));
    }
    void stockOut(const StockVo& source, const NodeOperationReceipt& receipt) {
        bucketChange(source, receipt.sourceStockType(), -receipt.amount());
        distributedChange(source, receipt.amount(), receipt.targetNodeId());
        auto target = node(receipt.targetNodeId());
        if (!target || realChildRelations(*target) != 1)
            return;
        std::optional<Decimal> q = receipt.targetAmount();
        if (!q)
            q = nodeOperationStockOutTargetAmount(receipt.amount(), source.baseNum, source.number);
        if (q)
            capacityChange(*target, *q);
    }
    void materialLines(const NodeOperationReceipt& receipt) {
        for (const NodeOperationLine& line : receipt.lines()) {
            auto material = node(line.nodeId);
            if (!material)
                continue;
            bucketChange(*material, line.stockType, -line.amount);
            distributedChange(*material, line.amount, line.targetNodeId);
        }
        auto receiver = node(receipt.nodeId());
        if (receiver && receipt.targetAmount())
            capacityChange(*receiver, *receipt.targetAmount());
    }

    std::vector<NodeQuantityImpact> build() const { return _acc.build(); }

private:
    static int realChildRelations(const StockVo& node) {
        if (!node.childRelationList)
            return 0;
        return int(std::count_if(
            node.childRelationList->begin(), node.childRelationList->end(),
            [](const StockRelationVo& relation) { return relation.nextUnreal != QStringLiteral("Y"); }));
    }

    const ImpactNodes& _nodes;
    const NodeEvoOperationImpactStrategy::DistributionTargets& _targets;
    ImpactAccumulator _acc;
};

}  // namespace

std::vector<NodeQuantityImpact> NodeEvoOperationImpactStrategy::resolve(
    const Nodes& nodes, const NodeOperationReceipt& receipt,
    const DistributionTargets& distributionTargets) const {
    ImpactResolution r(nodes, distributionTargets);
    const auto node = r.node(receipt.nodeId());
    if (!node)
        return {};
    const auto& task = receipt.task();
    switch (receipt.type()) {
        case NodeOperationType::dispatch:
            r.taskCreation(*node, task ? task->amount : receipt.amount());
            r.materialLines(receipt);
            break;
        case NodeOperationType::purchaseInbound:
        case NodeOperationType::outsourceInbound:
            r.bucketChange(*node, receipt.sourceStockType(), receipt.amount());
            r.taskConsumption(*node, task);
            break;
        case NodeOperationType::productionFeedback:
            r.bucketChange(*node, 0, receipt.qualifiedAmount());
            r.bucketChange(*node, 1, receipt.badAmount());
            r.taskConsumption(*node, task);
            break;
        case NodeOperationType::stockOut:
            r.stockOut(*node, receipt);
            break;
        case NodeOperationType::materialIssue:
            r.materialLines(receipt);
            break;
        case NodeOperationType::customerMaterialInbound:
            r.bucketChange(*node, 0, receipt.amount());
            break;
        case NodeOperationType::stockTransfer:
        case NodeOperationType::qualityReturn:
            r.transfer(*node, receipt);
            break;
        case NodeOperationType::inventoryProfit:
            r.bucketChange(*node, receipt.sourceStockType(), receipt.amount());
            break;
        case NodeOperationType::inventoryLoss:
            r.bucketChange(*node, receipt.sourceStockType(), -receipt.amount());
            break;
        case NodeOperationType::inventoryCount:
            if (!receipt.absoluteAmount())
                throw ArgumentError(QStringLiteral("An inventory count receipt needs its absoluteAmount."));
            r.bucketSet(*node, receipt.sourceStockType(), *receipt.absoluteAmount());
            break;
        case NodeOperationType::repairStart:
            r.bucketChange(*node, 1, -receipt.amount());
            r.repairingChange(*node, receipt.amount());
            if (task && task->created)
                r.taskCreation(*node, task->amount);
            break;
        case NodeOperationType::repairFeedback:
            r.repairingChange(*node, -receipt.amount());
            r.bucketChange(*node, receipt.targetStockType(), receipt.amount());
            r.taskConsumption(*node, task);
            break;
    }
    return r.build();
}

std::optional<NodeTaskStructureImpact> NodeEvoOperationImpactStrategy::resolveTaskStructure(
    const Nodes& nodes, const NodeOperationReceipt& receipt) const {
    const auto node = impactStrategyStock(nodes, receipt.nodeId());
    const auto& task = receipt.task();
    if (!node || !task)
        return std::nullopt;
    if (task->created) {
        NodeTaskStructureImpact impact;
        impact.action = NodeTaskStructureAction::create;
        impact.nodeId = *node->id;
        impact.amount = task->amount;
        impact.unitId = task->unitId ? task->unitId : node->unitId;
        impact.nodeType = node->type;
        impact.planTime = task->planTime;
        impact.supplierId = task->supplierId;
        impact.partnerId = task->partnerId;
        impact.repairTask = task->repairTask;
        return impact;
    }
    if (!task->taskId)
        return std::nullopt;
    const TaskVo* listed = impactStrategyTask(*node, *task->taskId);
    if (!listed)
        return std::nullopt;
    const Decimal lacked = listed->lackedAmount();
    if (!(lacked > 0) || task->amount < lacked)
        return std::nullopt;
    NodeTaskStructureImpact impact;
    impact.action = NodeTaskStructureAction::remove;
    impact.nodeId = *node->id;
    impact.taskId = task->taskId;
    impact.amount = lacked;
    impact.unitId = listed->unitId;
    impact.nodeType = listed->nodeType ? listed->nodeType : node->type;
    impact.planTime = listed->planTime;
    impact.supplierId = listed->supplierId;
    impact.partnerId = listed->partnerId;
    impact.repairTask = listed->repairTask.value_or(false);
    return impact;
}
