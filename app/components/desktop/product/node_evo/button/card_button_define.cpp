#include "components/desktop/product/node_evo/button/card_button_define.h"

#include <algorithm>

ButtonAction buttonAction(ButtonActionKind kind) {
    switch (kind) {
        case ButtonActionKind::addWaiting:
            return {QStringLiteral("waiting"), 1};
        case ButtonActionKind::subWaiting:
            return {QStringLiteral("waiting"), -1};
        case ButtonActionKind::addStock:
            return {QStringLiteral("stock"), 1};
        case ButtonActionKind::subStock:
            return {QStringLiteral("stock"), -1};
        case ButtonActionKind::addBad:
            return {QStringLiteral("bad"), 1};
        case ButtonActionKind::subBad:
            return {QStringLiteral("bad"), -1};
        case ButtonActionKind::addRepair:
            return {QStringLiteral("repair"), 1};
        case ButtonActionKind::subRepair:
            return {QStringLiteral("repair"), -1};
        case ButtonActionKind::addDistri:
            return {QStringLiteral("distri"), 1};
        case ButtonActionKind::subDistri:
            return {QStringLiteral("distri"), -1};
        case ButtonActionKind::addNeed:
            return {QStringLiteral("need"), 1};
        case ButtonActionKind::subNeed:
            return {QStringLiteral("need"), -1};
        case ButtonActionKind::addPurchase:
            return {QStringLiteral("purchase"), 1};
        case ButtonActionKind::subPurchase:
            return {QStringLiteral("purchase"), -1};
    }
    return {};
}

QList<ButtonAction> buttonActions(std::initializer_list<ButtonActionKind> kinds) {
    QList<ButtonAction> out;
    for (ButtonActionKind kind : kinds)
        out.append(buttonAction(kind));
    return out;
}

CardButtonDefine CardButtonDefine::resolveForMobile() const {
    CardButtonDefine copy = *this;
    copy.label = mobileLabel.value_or(label);
    copy.onPressed = onPressed ? onMobilePressed : std::function<void()>();
    return copy;
}

bool CardButtonDefine::isMobileVisible() const {
    return NodeCardButtonMobilePolicy::isVisible(id) && bool(onMobilePressed);
}

bool NodeHiddenPredecessorOperationPolicy::allowsOperation(NodeProductionOperation operation,
                                                           bool predecessorHidden) {
    if (!predecessorHidden)
        return true;
    switch (operation) {
        case NodeProductionOperation::issueMaterials:
        case NodeProductionOperation::dispatch:
        case NodeProductionOperation::issueTaskMaterials:
        case NodeProductionOperation::reportProduction:
        case NodeProductionOperation::receiveOutsource:
            return false;
        default:
            return true;
    }
}

bool NodeHiddenPredecessorOperationPolicy::allowsButton(NodeCardButtonId id, bool predecessorHidden) {
    using Op = NodeProductionOperation;
    std::vector<Op> operations;
    switch (id) {
        case NodeCardButtonId::inventory:
            operations = {Op::viewInventory};
            break;
        case NodeCardButtonId::allocationRecords:
            operations = {Op::viewFlow};
            break;
        case NodeCardButtonId::stockOut:
            operations = {Op::issueDownstream};
            break;
        case NodeCardButtonId::startTask:
            operations = {Op::dispatch};
            break;
        case NodeCardButtonId::materialOut:
            operations = {Op::issueMaterials, Op::issueTaskMaterials};
            break;
        case NodeCardButtonId::taskDispatch:
            operations = {Op::dispatch, Op::issueTaskMaterials};
            break;
        case NodeCardButtonId::productIn:
            operations = {Op::reportProduction, Op::receiveOutsource};
            break;
        default:
            return true;
    }
    return std::all_of(operations.begin(), operations.end(),
                       [&](Op operation) { return allowsOperation(operation, predecessorHidden); });
}

bool NodeCardButtonMobilePolicy::isVisible(NodeCardButtonId id) {
    using Id = NodeCardButtonId;
    switch (id) {
        case Id::safetyStock:
        case Id::demandSources:
        case Id::externalCycles:
        case Id::startTask:
        case Id::purchaseIn:
        case Id::purchaseReturn:
        case Id::materialOut:
        case Id::taskDispatch:
        case Id::productIn:
        case Id::repairFeedback:
        case Id::processRecords:
        case Id::stockOut:
        case Id::sendOrder:
        case Id::directCustomerShipment:
        case Id::directCustomerReturn:
        case Id::inventory:
        case Id::inventoryLoss:
        case Id::inventoryProfit:
        case Id::tagBind:
        case Id::allocationRecords:
            return true;
        default:
            return false;
    }
}

CardButtonPartition CardButtonPartition::resolve(const std::vector<CardButtonDefine>& buttons,
                                                 const std::vector<CardButtonDefine>& overflowOnly,
                                                 int visibleCount) {
    std::vector<CardButtonDefine> list = buttons;
    const size_t n = std::min(size_t(std::max(visibleCount, 0)), list.size());
    if (size_t(std::max(visibleCount, 0)) < list.size()) {
        for (size_t i = 0; i < n; ++i) {
            if (list[i].enabled())
                continue;
            for (size_t j = i + 1; j < list.size(); ++j) {
                if (list[j].enabled()) {
                    std::swap(list[i], list[j]);
                    break;
                }
            }
        }
    }
    CardButtonPartition partition;
    partition.visible.assign(list.begin(), list.begin() + qsizetype(n));
    partition.overflow = overflowOnly;
    partition.overflow.insert(partition.overflow.end(), list.begin() + qsizetype(n), list.end());
    return partition;
}
