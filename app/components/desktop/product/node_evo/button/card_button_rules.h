#pragma once

#include "components/desktop/product/node_evo/button/card_button_define.h"
#include "model/biz/task_vo.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ItemVo;
class NodeVo;
class StockVo;

// What the button rules read of the node and the view, gathered by the card.
struct CardButtonRuleInput {
    const StockVo* node = nullptr;
    bool hasSuccessor = false;  // the projection attaches a next node to it
    std::shared_ptr<ItemVo> currentItem;
    std::optional<TaskVo> visibleTask;  // the view's selected task when it is this node's
    bool hasOrderCarrier = false;
    bool hasSendOrders = false;
    bool hasBackOrders = false;
    bool stockSendEnabled = false;
    // A target selection: a callback pending, with or without a source stock record.
    bool selectionPending = false;
    bool selectionHasSource = false;
    bool isSelectionSource = false;  // the source record is this card's own
    bool mobile = false;
};

// Rights, tenant switches and units, as the app's user state answers them.
struct CardButtonRulePorts {
    std::function<bool(const QString& right)> hasResource;
    // A right with an auth key in the node's managed area.
    std::function<bool(const QString& right, const std::optional<QString>& areaId, const QString& key)>
        hasPermission;
    std::function<bool(const QString& key)> tenantSwitch;
    std::function<bool(const std::optional<QString>& a, const std::optional<QString>& b)> sameUnitType;
};

// The handlers of one button; the mobile one is used only where the button has a mobile form.
struct CardButtonHandlers {
    std::function<void()> desktop;
    std::function<void()> mobile;
};
using CardButtonHandlerFactory = std::function<CardButtonHandlers(NodeCardButtonId id)>;

// The ordered buttons of one card: base list by node type or target selection, the
// safety-stock button after the first tag binding, the hidden-predecessor filter and, on
// the mobile layout, the mobile set with its labels and handlers.
std::vector<CardButtonDefine> planCardButtons(const CardButtonRuleInput& input,
                                              const CardButtonRulePorts& ports,
                                              const CardButtonHandlerFactory& handlers);

// Whether repair feedback is possible at the node.
bool cardButtonHasRepair(const StockVo& node, const std::optional<TaskVo>& visibleTask);
