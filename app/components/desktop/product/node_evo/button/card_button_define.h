#pragma once

#include "components/desktop/product/state/card_state.h"

#include <QList>
#include <QString>
#include <functional>
#include <initializer_list>
#include <optional>
#include <vector>

// The identity of a card button.
enum class NodeCardButtonId {
    materialOut,
    productIn,
    taskDispatch,
    stockOut,
    sendOrder,
    returnOrder,
    directCustomerShipment,
    directCustomerReturn,
    customerMaterialIn,
    repairStart,
    repairFeedback,
    processRecords,
    startTask,
    purchaseIn,
    purchaseReturn,
    externalCycles,
    stockTransfer,
    badReturn,
    inventory,
    inventoryLoss,
    inventoryProfit,
    tagBind,
    safetyStock,
    scrap,
    allocationRecords,
    taskRecords,
    selectTarget,
    cancel,
    cancelSelect,
    demandSources,
    unknown,
};

// A quantity a button's operation raises (add…) or lowers (sub…), marked on the card while
// the pointer rests on the button.
enum class ButtonActionKind {
    addWaiting,
    subWaiting,
    addStock,
    subStock,
    addBad,
    subBad,
    addRepair,
    subRepair,
    addDistri,
    subDistri,
    addNeed,
    subNeed,
    addPurchase,
    subPurchase,
};

// The card state's hint for one kind: the quantity ("waiting", "stock", "bad", "repair",
// "distri", "need", "purchase") and +1 raised or −1 lowered.
ButtonAction buttonAction(ButtonActionKind kind);
QList<ButtonAction> buttonActions(std::initializer_list<ButtonActionKind> kinds);

// The production operations the hidden-predecessor rule looks at.
enum class NodeProductionOperation {
    viewInventory,
    viewFlow,
    issueDownstream,
    dispatch,
    issueMaterials,
    issueTaskMaterials,
    reportProduction,
    receiveOutsource,
};

// One card button; without `onPressed` it is shown disabled.
struct CardButtonDefine {
    QString label;
    std::optional<QString> mobileLabel;
    std::function<void()> onPressed;
    std::optional<int> icon;  // code point of the kit's icon font, shown in the overflow menu
    bool highlighted = false;
    std::optional<QList<ButtonAction>> actions;
    bool groupEnd = false;
    NodeCardButtonId id = NodeCardButtonId::unknown;
    std::function<void()> onMobilePressed;

    // The mobile label and handler; a disabled button stays disabled.
    CardButtonDefine resolveForMobile() const;
    bool isMobileVisible() const;
    bool enabled() const { return bool(onPressed); }
};

// Operations refused while a node's predecessors are hidden.
class NodeHiddenPredecessorOperationPolicy {
public:
    static bool allowsOperation(NodeProductionOperation operation, bool predecessorHidden);
    static bool allowsButton(NodeCardButtonId id, bool predecessorHidden);
};

// The 20 buttons the mobile layout keeps.
class NodeCardButtonMobilePolicy {
public:
    static bool isVisible(NodeCardButtonId id);
};

// The direct buttons of a card and its overflow menu.
struct CardButtonPartition {
    std::vector<CardButtonDefine> visible;
    std::vector<CardButtonDefine> overflow;

    // Enabled buttons are pulled into the visible places when not all of them fit.
    static CardButtonPartition resolve(const std::vector<CardButtonDefine>& buttons,
                                       const std::vector<CardButtonDefine>& overflowOnly, int visibleCount);
};
