#include "components/desktop/product/node_evo/button/card_button_rules.h"
#include "components/desktop/product/node_evo/button/card_button_define.h"
#include "model/biz/item_vo.h"
#include "model/biz/stock_vo.h"

#include <gtest/gtest.h>
#include <QSet>
#include <QStringList>

namespace {

using Id = NodeCardButtonId;

QString idName(Id id) {
    static const char* const names[] = {"materialOut",
                                        "productIn",
                                        "taskDispatch",
                                        "stockOut",
                                        "sendOrder",
                                        "returnOrder",
                                        "directCustomerShipment",
                                        "directCustomerReturn",
                                        "customerMaterialIn",
                                        "repairStart",
                                        "repairFeedback",
                                        "processRecords",
                                        "startTask",
                                        "purchaseIn",
                                        "purchaseReturn",
                                        "externalCycles",
                                        "stockTransfer",
                                        "badReturn",
                                        "inventory",
                                        "inventoryLoss",
                                        "inventoryProfit",
                                        "tagBind",
                                        "safetyStock",
                                        "scrap",
                                        "allocationRecords",
                                        "taskRecords",
                                        "selectTarget",
                                        "cancel",
                                        "cancelSelect",
                                        "demandSources",
                                        "unknown"};
    return QString::fromLatin1(names[int(id)]);
}

// "id" for an enabled button, "id-" for a disabled one, "|" after a group's end.
QString describe(const std::vector<CardButtonDefine>& buttons) {
    QStringList out;
    for (const CardButtonDefine& b : buttons)
        out << idName(b.id) + (b.enabled() ? QString() : QStringLiteral("-")) +
                   (b.groupEnd ? QStringLiteral("|") : QString());
    return out.join(QLatin1Char(' '));
}

class CardButtonRulesTest : public ::testing::Test {
public:
    CardButtonRulesTest() {
        node.id = QStringLiteral("N");
        node.type = QStringLiteral("Production");
        node.unitId = QStringLiteral("pcs");
        node.stockAmount = Decimal(5);
        node.badAmount = Decimal(2);
        item->id = QStringLiteral("I");
        item->realRootId = QStringLiteral("ROOT");
        item->unitId = QStringLiteral("pcs");
        input.node = &node;
        input.currentItem = item;
        ports.hasResource = [this](const QString& right) { return !denied.contains(right); };
        ports.hasPermission = [this](const QString& right, const std::optional<QString>& area,
                                     const QString& key) {
            seenAreas.insert(area.value_or(QString()));
            return !denied.contains(right) && !denied.contains(right + QLatin1Char('/') + key);
        };
        ports.tenantSwitch = [this](const QString& key) { return switches.contains(key); };
        ports.sameUnitType = [](const std::optional<QString>& a, const std::optional<QString>& b) {
            return a == b;
        };
        handlers = [](Id) { return CardButtonHandlers{[] {}, [] {}}; };
    }

    QString plan() { return describe(planCardButtons(input, ports, handlers)); }

    StockVo node;
    std::shared_ptr<ItemVo> item = std::make_shared<ItemVo>();
    CardButtonRuleInput input;
    CardButtonRulePorts ports;
    CardButtonHandlerFactory handlers;
    QSet<QString> denied;
    QSet<QString> switches;
    QSet<QString> seenAreas;
};

TEST_F(CardButtonRulesTest, ListsPerNodeType) {
    struct Case {
        const char* name;
        std::function<void(CardButtonRulesTest&)> setUp;
        const char* expected;
    };
    const Case cases[] = {
        {"purchase node with every right, not final",
         [](CardButtonRulesTest& t) {
             t.node.type = QStringLiteral("Purchase");
             t.input.hasSuccessor = true;
             t.node.nextUnreal = QStringLiteral("N");
         },
         "startTask purchaseIn stockOut| customerMaterialIn| purchaseReturn| externalCycles stockTransfer "
         "inventory inventoryLoss inventoryProfit| tagBind safetyStock| scrap| allocationRecords "
         "taskRecords"},
        {"outsourcing node", [](CardButtonRulesTest& t) { t.node.type = QStringLiteral("Outsource"); },
         "productIn taskDispatch| customerMaterialIn| repairStart repairFeedback-| externalCycles "
         "stockTransfer "
         "badReturn| inventory inventoryLoss inventoryProfit| tagBind safetyStock| allocationRecords "
         "taskRecords"},
        {"production node with predecessors over a virtual link, no safety right",
         [](CardButtonRulesTest& t) {
             t.node.children = std::vector<std::shared_ptr<NodeVo>>{std::make_shared<NodeVo>()};
             t.input.hasSuccessor = true;
             t.node.nextUnreal = QStringLiteral("Y");
             t.denied.insert(QStringLiteral("qum_safety_stock_r"));
         },
         "materialOut productIn taskDispatch| customerMaterialIn| repairStart repairFeedback-| stockTransfer "
         "badReturn| inventory inventoryLoss inventoryProfit| tagBind| allocationRecords taskRecords "
         "processRecords"},
        {"final production node opened from the order list",
         [](CardButtonRulesTest& t) {
             t.item->realRootId = QStringLiteral("N");
             t.input.stockSendEnabled = true;
             t.input.hasOrderCarrier = true;
             t.input.hasSendOrders = true;
             t.switches.insert(QStringLiteral("biz_orderless_customer_shipment_allow"));
             t.denied.insert(QStringLiteral("biz_task_w"));
         },
         "productIn| sendOrder returnOrder- directCustomerShipment directCustomerReturn| customerMaterialIn| "
         "repairStart repairFeedback-| stockTransfer badReturn| inventory inventoryLoss inventoryProfit| "
         "tagBind "
         "safetyStock| allocationRecords taskRecords processRecords"},
        {"final production node not opened from the order list",
         [](CardButtonRulesTest& t) { t.item->realRootId = QStringLiteral("N"); },
         "productIn taskDispatch| directCustomerReturn| customerMaterialIn| repairStart repairFeedback-| "
         "stockTransfer badReturn| inventory inventoryLoss inventoryProfit| tagBind safetyStock| "
         "allocationRecords "
         "taskRecords processRecords"},
        {"final purchase node without a carrier",
         [](CardButtonRulesTest& t) {
             t.node.type = QStringLiteral("Purchase");
             t.item->realRootId = QStringLiteral("N");
             t.denied.insert(QStringLiteral("biz_allocation_w/order"));
         },
         "startTask purchaseIn customerMaterialIn| sendOrder- purchaseReturn| externalCycles stockTransfer "
         "inventory inventoryLoss inventoryProfit| tagBind safetyStock| scrap| allocationRecords "
         "taskRecords"},
        {"purchase node, ship anywhere, same unit type",
         [](CardButtonRulesTest& t) {
             t.node.type = QStringLiteral("Purchase");
             t.switches.insert(QStringLiteral("biz_send_anywhere_allow"));
             t.denied.insert(QStringLiteral("biz_allocation_w/order"));
         },
         "startTask purchaseIn customerMaterialIn| sendOrder-| purchaseReturn| externalCycles stockTransfer "
         "inventory inventoryLoss inventoryProfit| tagBind safetyStock| scrap| allocationRecords "
         "taskRecords"},
        {"no movement rights: no write forms without a right",
         [](CardButtonRulesTest& t) {
             t.denied.insert(QStringLiteral("biz_allocation_w"));
             t.denied.insert(QStringLiteral("biz_allocation_pw"));
             t.denied.insert(QStringLiteral("biz_allocation_rew"));
             t.denied.insert(QStringLiteral("biz_task_r"));
         },
         "taskDispatch| tagBind safetyStock| allocationRecords processRecords"},
        {"hidden predecessors",
         [](CardButtonRulesTest& t) {
             t.node.children = std::vector<std::shared_ptr<NodeVo>>{std::make_shared<NodeVo>()};
             t.node.predecessorHidden = true;
             t.input.hasSuccessor = true;
         },
         "stockOut| customerMaterialIn| repairStart repairFeedback-| stockTransfer badReturn| inventory "
         "inventoryLoss inventoryProfit| tagBind safetyStock| allocationRecords taskRecords processRecords"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CardButtonRulesTest& t = *this;
        t.node = StockVo();
        t.node.id = QStringLiteral("N");
        t.node.type = QStringLiteral("Production");
        t.node.unitId = QStringLiteral("pcs");
        t.node.stockAmount = Decimal(5);
        t.node.badAmount = Decimal(2);
        t.item->realRootId = QStringLiteral("ROOT");
        t.input = CardButtonRuleInput();
        t.input.node = &t.node;
        t.input.currentItem = t.item;
        t.denied.clear();
        t.switches.clear();
        c.setUp(t);
        EXPECT_EQ(plan(), QString::fromUtf8(c.expected));
    }
}

TEST_F(CardButtonRulesTest, EnablingLabelsAndRightsInTheNodesArea) {
    node.type = QStringLiteral("Outsource");
    node.managedAreaId = QStringLiteral("AREA");
    node.stockAmount = Decimal(0);
    node.badAmount = Decimal(0);
    // The node's selected task is a repair task; repair stock is kept at the node itself.
    TaskVo repair;
    repair.nodeId = QStringLiteral("N");
    repair.repairTask = true;
    input.visibleTask = repair;
    StockDistributedVo kept;
    kept.nodeId = QStringLiteral("N");
    kept.nextNodeId = QStringLiteral("N");
    kept.stockType = 1;
    kept.amount = Decimal(2);
    node.distributedList = std::vector<StockDistributedVo>{kept};
    const auto buttons = planCardButtons(input, ports, handlers);
    EXPECT_EQ(describe(buttons),
              QStringLiteral(
                  "productIn- taskDispatch| customerMaterialIn| repairStart- repairFeedback| externalCycles "
                  "stockTransfer badReturn| inventory inventoryLoss inventoryProfit| tagBind- safetyStock| "
                  "allocationRecords taskRecords"));
    EXPECT_EQ(buttons.front().label, QStringLiteral("入库"));
    EXPECT_EQ(seenAreas, QSet<QString>{QStringLiteral("AREA")});
    // The same task, not a repair task, stops repair feedback.
    repair.repairTask = false;
    EXPECT_FALSE(cardButtonHasRepair(node, repair));
    EXPECT_TRUE(cardButtonHasRepair(node, std::nullopt));
    kept.amount = Decimal(0);
    node.distributedList = std::vector<StockDistributedVo>{kept};
    EXPECT_FALSE(cardButtonHasRepair(node, std::nullopt));
}

TEST_F(CardButtonRulesTest, TargetSelectionLists) {
    input.selectionPending = true;
    input.selectionHasSource = true;
    EXPECT_EQ(plan(), QStringLiteral("selectTarget"));
    input.isSelectionSource = true;
    EXPECT_EQ(plan(), QStringLiteral("selectTarget cancelSelect"));
    input.selectionHasSource = false;
    EXPECT_EQ(plan(), QStringLiteral("selectTarget cancel"));
    // Hidden predecessors change nothing here.
    node.predecessorHidden = true;
    EXPECT_EQ(plan(), QStringLiteral("selectTarget cancel"));
    input.mobile = true;
    EXPECT_EQ(plan(), QString());
}

TEST_F(CardButtonRulesTest, MobileLayoutKeepsItsSetWithMobileHandlers) {
    node.children = std::vector<std::shared_ptr<NodeVo>>{std::make_shared<NodeVo>()};
    item->realRootId = QStringLiteral("N");
    input.stockSendEnabled = true;
    input.hasOrderCarrier = true;
    input.hasSendOrders = true;
    input.hasBackOrders = true;
    input.mobile = true;
    int desktopRuns = 0;
    int mobileRuns = 0;
    handlers = [&](Id) { return CardButtonHandlers{[&] { ++desktopRuns; }, [&] { ++mobileRuns; }}; };
    const auto buttons = planCardButtons(input, ports, handlers);
    EXPECT_EQ(describe(buttons),
              QStringLiteral("materialOut productIn taskDispatch| sendOrder directCustomerReturn| "
                             "repairFeedback-| inventory inventoryLoss inventoryProfit| tagBind "
                             "safetyStock| allocationRecords processRecords"));
    for (const CardButtonDefine& b : buttons) {
        if (b.enabled())
            b.onPressed();
    }
    EXPECT_EQ(desktopRuns, 0);
    EXPECT_GT(mobileRuns, 0);
    EXPECT_EQ(buttons[3].label, QStringLiteral("订单发货"));
}

CardButtonDefine partitionButton(const char* label, bool enabled) {
    CardButtonDefine b;
    b.label = QString::fromLatin1(label);
    if (enabled)
        b.onPressed = [] {};
    return b;
}

QString labels(const std::vector<CardButtonDefine>& list) {
    QStringList out;
    for (const auto& b : list)
        out << b.label;
    return out.join(QLatin1Char(','));
}

TEST(CardButtonPartitionTest, EnabledButtonsFillTheVisiblePlaces) {
    struct Case {
        std::vector<std::pair<const char*, bool>> buttons;
        int visibleCount;
        const char* visible;
        const char* overflow;
    };
    const Case cases[] = {
        {{{"A", false}, {"B", false}, {"C", true}, {"D", true}, {"E", true}}, 3, "C,D,E", "X,B,A"},
        {{{"A", false}, {"B", true}}, 2, "A,B", "X"},
        {{{"A", false}, {"B", true}}, 5, "A,B", "X"},
        {{{"A", true}, {"B", true}}, 0, "", "X,A,B"},
        {{{"A", false}, {"B", false}, {"C", false}}, 2, "A,B", "X,C"},
        {{{"A", true}, {"B", false}, {"C", true}}, 2, "A,C", "X,B"},
    };
    const std::vector<CardButtonDefine> overflowOnly{partitionButton("X", true)};
    for (const Case& c : cases) {
        std::vector<CardButtonDefine> buttons;
        for (const auto& [label, enabled] : c.buttons)
            buttons.push_back(partitionButton(label, enabled));
        const auto p = CardButtonPartition::resolve(buttons, overflowOnly, c.visibleCount);
        SCOPED_TRACE(c.visible);
        EXPECT_EQ(labels(p.visible), QString::fromLatin1(c.visible));
        EXPECT_EQ(labels(p.overflow), QString::fromLatin1(c.overflow));
    }
}

TEST(CardButtonDefineTest, MobileResolutionAndHiddenPredecessorPolicy) {
    CardButtonDefine send;
    send.id = Id::sendOrder;
    send.label = QStringLiteral("订单发货");
    send.mobileLabel = QStringLiteral("发货单");
    int mobile = 0;
    send.onMobilePressed = [&] { ++mobile; };
    // Disabled on the desktop stays disabled on mobile.
    EXPECT_FALSE(send.resolveForMobile().enabled());
    EXPECT_EQ(send.resolveForMobile().label, QStringLiteral("发货单"));
    send.onPressed = [] {};
    send.resolveForMobile().onPressed();
    EXPECT_EQ(mobile, 1);
    EXPECT_TRUE(send.isMobileVisible());
    send.id = Id::returnOrder;
    EXPECT_FALSE(send.isMobileVisible());

    for (Id id : {Id::materialOut, Id::productIn, Id::taskDispatch, Id::startTask})
        EXPECT_FALSE(NodeHiddenPredecessorOperationPolicy::allowsButton(id, true))
            << idName(id).toStdString();
    for (Id id : {Id::inventory, Id::allocationRecords, Id::stockOut, Id::tagBind, Id::badReturn}) {
        EXPECT_TRUE(NodeHiddenPredecessorOperationPolicy::allowsButton(id, true)) << idName(id).toStdString();
        EXPECT_TRUE(NodeHiddenPredecessorOperationPolicy::allowsButton(id, false));
    }
    EXPECT_TRUE(NodeHiddenPredecessorOperationPolicy::allowsButton(Id::productIn, false));
    int visible = 0;
    for (int i = 0; i <= int(Id::unknown); ++i)
        visible += NodeCardButtonMobilePolicy::isVisible(Id(i)) ? 1 : 0;
    EXPECT_EQ(visible, 20);
}

}  // namespace
