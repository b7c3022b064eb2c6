#include "components/common/product/node_operation_receipt.h"

NodeTaskOperation NodeTaskOperation::reported(QString taskId, Decimal amount) {
    NodeTaskOperation task;
    task.taskId = std::move(taskId);
    task.amount = std::move(amount);
    return task;
}

NodeOperationReceipt::NodeOperationReceipt(QString nodeId, NodeOperationType type,
                                           NodeOperationReceiptFields fields)
    : _nodeId(std::move(nodeId))
    , _type(type)
    , _targetNodeId(std::move(fields.targetNodeId))
    , _sourceStockType(fields.sourceStockType)
    , _targetStockType(fields.targetStockType)
    , _amount(fields.amount.value_or(Decimal()))
    , _targetAmount(std::move(fields.targetAmount))
    , _qualifiedAmount(fields.qualifiedAmount.value_or(Decimal()))
    , _badAmount(fields.badAmount.value_or(Decimal()))
    , _absoluteAmount(std::move(fields.absoluteAmount))
    , _task(std::move(fields.task))
    , _lines(fields.lines.begin(), fields.lines.end()) {}

std::optional<Decimal> nodeOperationStockOutTargetAmount(const Decimal& amount, const Decimal& baseNum,
                                                         const Decimal& number) {
    if (number.isZero())
        return std::nullopt;
    const Decimal quotient = amount * baseNum / number;
    return quotient.hasFiniteExpansion() ? quotient : quotient.truncate(6);
}
