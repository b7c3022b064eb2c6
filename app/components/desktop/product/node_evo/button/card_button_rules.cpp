#include "components/desktop/product/node_evo/button/card_button_rules.h"

#include "model/biz/item_vo.h"
#include "model/biz/stock_vo.h"

#include <algorithm>

namespace {

using Id = NodeCardButtonId;
using A = ButtonActionKind;

// Icon code points of the kit's font for the buttons that carry one in the menu.
constexpr int kCardButtonIconRepair = 59480;
constexpr int kCardButtonIconCycle = 59544;
constexpr int kCardButtonIconTransfer = 59566;
constexpr int kCardButtonIconInventory = 59403;
constexpr int kCardButtonIconTag = 59729;
constexpr int kCardButtonIconScrap = 59506;

class CardButtonPlanner {
public:
    CardButtonPlanner(const CardButtonRuleInput& input, const CardButtonRulePorts& ports,
                      const CardButtonHandlerFactory& handlers)
        : in(input), node(*input.node), ports(ports), handlers(handlers) {}

    std::vector<CardButtonDefine> plan() {
        if (in.selectionPending && in.selectionHasSource)
            waitingAllocationLimitButtons();
        else if (!in.selectionPending)
            node.type == QStringLiteral("Purchase") ? purchaseButtons() : productButtons();
        else
            waitingLimitButtons();
        if (!in.selectionPending && node.id && resource(QStringLiteral("qum_safety_stock_r")))
            insertSafetyStock();
        std::vector<CardButtonDefine> out;
        for (CardButtonDefine& button : list) {
            if (!NodeHiddenPredecessorOperationPolicy::allowsButton(button.id, node.predecessorHidden))
                continue;
            if (in.mobile) {
                if (!button.isMobileVisible())
                    continue;
                out.push_back(button.resolveForMobile());
            } else {
                out.push_back(std::move(button));
            }
        }
        return out;
    }

private:
    // One button of the list; without `enabled` it shows disabled, without `mobile` the mobile
    // layout drops it, and `hasActions` false leaves it without a hover hint.
    void add(Id id, const QString& label, QList<ButtonAction> actions = {}, bool enabled = true,
             bool groupEnd = false, bool mobile = false, std::optional<int> icon = std::nullopt,
             bool highlighted = false, std::optional<QString> mobileLabel = std::nullopt,
             bool hasActions = true) {
        CardButtonHandlers h = handlers ? handlers(id) : CardButtonHandlers{};
        CardButtonDefine button;
        button.id = id;
        button.label = label;
        button.mobileLabel = std::move(mobileLabel);
        button.onPressed = enabled ? std::move(h.desktop) : std::function<void()>();
        button.onMobilePressed = mobile ? std::move(h.mobile) : std::function<void()>();
        button.icon = icon;
        button.highlighted = highlighted;
        if (hasActions)
            button.actions = std::move(actions);
        button.groupEnd = groupEnd;
        list.push_back(std::move(button));
    }

    bool resource(const QString& right) const { return ports.hasResource && ports.hasResource(right); }
    bool permission(const QString& right, const QString& key) const {
        return ports.hasPermission && ports.hasPermission(right, node.managedAreaId, key);
    }
    bool tenant(const QString& key) const { return ports.tenantSwitch && ports.tenantSwitch(key); }
    bool isType(const char* type) const { return node.type == QString::fromLatin1(type); }
    bool isFinalNode() const {
        return in.currentItem && in.currentItem->realRootId && node.id &&
               *in.currentItem->realRootId == *node.id;
    }
    bool sendAnywhere() const {
        return tenant(QStringLiteral("biz_send_anywhere_allow")) && ports.sameUnitType &&
               ports.sameUnitType(in.currentItem ? in.currentItem->unitId : std::nullopt, node.unitId);
    }

    void productButtons() {
        const bool outsource = isType("Outsource");
        if (node.children && !node.children->empty())
            add(Id::materialOut, QStringLiteral("领料"), buttonActions({A::addWaiting}), true, false, true);
        if (permission(QStringLiteral("biz_allocation_w"), QStringLiteral("inwarehs"))) {
            const bool repairTask = in.visibleTask && in.visibleTask->repairTask.value_or(false);
            add(Id::productIn, outsource ? QStringLiteral("入库") : QStringLiteral("报工"),
                buttonActions({A::addStock, A::subWaiting}), !repairTask,
                !resource(QStringLiteral("biz_task_w")), true);
        }
        if (resource(QStringLiteral("biz_task_w")))
            add(Id::taskDispatch, QStringLiteral("派单"), buttonActions({A::addWaiting}), true, true, true);
        if (in.hasSuccessor && node.nextUnreal != QStringLiteral("Y"))
            bomItemButtons();
        if (in.stockSendEnabled) {
            if (in.currentItem && in.currentItem->realRootId == node.id && node.id)
                sendOrderButtons(false);
            else if (sendAnywhere())
                sendOrderButtons(true);
        }
        directCustomerFlowButtons();
        customerMButtons();
        if (permission(QStringLiteral("biz_allocation_rew"), QStringLiteral("repair"))) {
            add(Id::repairStart, QStringLiteral("发起返修"), buttonActions({A::subBad, A::addRepair}),
                node.badAmount > 0, false, false, kCardButtonIconRepair);
            add(Id::repairFeedback, QStringLiteral("返修反馈"), buttonActions({A::subRepair, A::addStock}),
                cardButtonHasRepair(node, in.visibleTask), true, true);
        }
        commonButtons();
        if (!outsource)
            add(Id::processRecords, QStringLiteral("员工加工记录"), {}, true, false, true, {}, false, {},
                false);
    }

    void purchaseButtons() {
        if (resource(QStringLiteral("biz_task_w")))
            add(Id::startTask, QStringLiteral("发起"), buttonActions({A::addPurchase}), true, false, true, {},
                true);
        const bool purchaseRight = permission(QStringLiteral("biz_allocation_w"), QStringLiteral("purchase"));
        if (purchaseRight)
            add(Id::purchaseIn, QStringLiteral("采购入库"), buttonActions({A::addStock, A::subPurchase}),
                true, false, true);
        if (in.hasSuccessor && node.nextUnreal != QStringLiteral("Y"))
            bomItemButtons();
        customerMButtons();
        if (isFinalNode())
            sendOrderButtons(false);
        else if (sendAnywhere())
            sendOrderButtons(true);
        directCustomerFlowButtons();
        if (purchaseRight)
            add(Id::purchaseReturn, QStringLiteral("采购退货"),
                buttonActions({A::subStock, A::subBad, A::addPurchase}), true, true, true);
        commonButtons();
    }

    void commonButtons() {
        const bool purchase = isType("Purchase");
        if ((purchase || isType("Outsource")) && resource(QStringLiteral("basic_external_cycle_r")))
            add(Id::externalCycles, QStringLiteral("对方与常用周期"), {}, true, false, true,
                kCardButtonIconCycle, false, {}, false);
        if (permission(QStringLiteral("biz_allocation_w"), QStringLiteral("allocation")))
            add(Id::stockTransfer, QStringLiteral("调拨转移"), buttonActions({A::subStock, A::subBad}), true,
                false, false, kCardButtonIconTransfer);
        // A write form like its sibling movements: the same movement right.
        if (!purchase && permission(QStringLiteral("biz_allocation_w"), QStringLiteral("allocation")))
            add(Id::badReturn, QStringLiteral("质量回退"), buttonActions({A::subStock}), true, true, false);
        if (permission(QStringLiteral("biz_allocation_pw"), QStringLiteral("inventory"))) {
            add(Id::inventory, QStringLiteral("盘点"), buttonActions({A::addStock, A::addBad}), true, false,
                true);
            add(Id::inventoryLoss, QStringLiteral("盘亏"), buttonActions({A::subStock, A::subBad}), true,
                false, true, kCardButtonIconInventory);
            add(Id::inventoryProfit, QStringLiteral("盘盈"), buttonActions({A::addStock, A::addBad}), true,
                true, true, kCardButtonIconInventory);
        }
        add(Id::tagBind, QStringLiteral("标签绑定"), {}, node.stockAmount > 0, true, true, kCardButtonIconTag,
            false, {}, false);
        if (purchase && permission(QStringLiteral("biz_allocation_bw"), QStringLiteral("scrap")))
            add(Id::scrap, QStringLiteral("报废"), buttonActions({A::subStock, A::addBad}), true, true, false,
                kCardButtonIconScrap);
        add(Id::allocationRecords, QStringLiteral("查看流转记录"), {}, true, false, true, {}, false, {},
            false);
        if (resource(QStringLiteral("biz_task_r")))
            add(Id::taskRecords, QStringLiteral("查看派单记录"), {}, true, false, false, {}, false, {},
                false);
    }

    void bomItemButtons() {
        if (permission(QStringLiteral("biz_allocation_w"), QStringLiteral("outwarehs")))
            add(Id::stockOut, QStringLiteral("出料"), buttonActions({A::subStock, A::addDistri}), true, true,
                true);
    }

    void customerMButtons() {
        // A write form like its sibling movements: the same movement right.
        if (permission(QStringLiteral("biz_allocation_w"), QStringLiteral("allocation")))
            add(Id::customerMaterialIn, QStringLiteral("客供料入库"), buttonActions({A::addStock, A::addBad}),
                true, true, false);
    }

    void sendOrderButtons(bool isNotFinal) {
        const bool orderWrite = permission(QStringLiteral("biz_allocation_w"), QStringLiteral("order"));
        if (permission(QStringLiteral("biz_allocation_sw"), QStringLiteral("order")))
            add(Id::sendOrder, QStringLiteral("订单发货"), buttonActions({A::subStock, A::subNeed}),
                in.hasOrderCarrier && in.hasSendOrders, isNotFinal && !orderWrite, true, {}, false,
                QStringLiteral("订单发货"));
        if (orderWrite)
            add(Id::returnOrder, QStringLiteral("订单退货"), buttonActions({A::addStock, A::addNeed}),
                in.hasOrderCarrier && in.hasBackOrders, isNotFinal, false);
    }

    void directCustomerFlowButtons() {
        if (!isFinalNode())
            return;
        const bool orderWrite = permission(QStringLiteral("biz_allocation_w"), QStringLiteral("order"));
        if (tenant(QStringLiteral("biz_orderless_customer_shipment_allow")) &&
            permission(QStringLiteral("biz_allocation_sw"), QStringLiteral("order")))
            add(Id::directCustomerShipment, QStringLiteral("发货"), buttonActions({A::subStock}), true,
                !orderWrite, true);
        if (orderWrite)
            add(Id::directCustomerReturn, QStringLiteral("退货"), buttonActions({A::addStock}), true, true,
                true);
    }

    void waitingAllocationLimitButtons() {
        add(Id::selectTarget, QStringLiteral("选择目标"), buttonActions({A::addStock, A::addBad}));
        if (in.isSelectionSource)
            add(Id::cancelSelect, QStringLiteral("取消选取"), {}, true, false, false, {}, false, {}, false);
    }

    void waitingLimitButtons() {
        add(Id::selectTarget, QStringLiteral("选择目标"), buttonActions({A::addStock, A::addBad}));
        add(Id::cancel, QStringLiteral("取消"), {}, true, false, false, {}, false, {}, false);
    }

    void insertSafetyStock() {
        auto tag = std::find_if(list.begin(), list.end(),
                                [](const CardButtonDefine& button) { return button.id == Id::tagBind; });
        if (tag != list.end())
            tag->groupEnd = false;
        const auto at = tag != list.end() ? tag + 1 - list.begin() : qsizetype(list.size());
        add(Id::safetyStock, QStringLiteral("设置安全库存"), {}, true, true, true, {}, false, {}, false);
        CardButtonDefine safety = std::move(list.back());
        list.pop_back();
        list.insert(list.begin() + at, std::move(safety));
    }

    const CardButtonRuleInput& in;
    const StockVo& node;
    const CardButtonRulePorts& ports;
    const CardButtonHandlerFactory& handlers;
    std::vector<CardButtonDefine> list;
};

}  // namespace

bool cardButtonHasRepair(const StockVo& node, const std::optional<TaskVo>& visibleTask) {
    if (visibleTask && visibleTask->nodeId == node.id && !visibleTask->repairTask.value_or(false))
        return false;
    if (!node.distributedList)
        return false;
    return std::any_of(node.distributedList->begin(), node.distributedList->end(),
                       [](const StockDistributedVo& e) {
                           return e.nodeId && e.nodeId == e.nextNodeId && e.stockType > 0 && e.amount > 0;
                       });
}

std::vector<CardButtonDefine> planCardButtons(const CardButtonRuleInput& input,
                                              const CardButtonRulePorts& ports,
                                              const CardButtonHandlerFactory& handlers) {
    if (!input.node)
        return {};
    return CardButtonPlanner(input, ports, handlers).plan();
}
