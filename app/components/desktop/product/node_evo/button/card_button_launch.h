#pragma once

#include "components/desktop/product/node_evo/button/card_button_rules.h"
#include "components/desktop/product/node_evo/operation/node_operation_launcher.h"

#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class ProductViewState;
class QWidget;
class StockVo;

// What the app answers for the launches: tenant, units and the error toast.
struct CardButtonLaunchPorts {
    std::function<std::optional<qint64>()> currentTenant;
    std::function<bool(const std::optional<QString>& a, const std::optional<QString>& b)> sameUnitType;
    std::function<void(const QString& text)> errorToast;
    std::function<void()> refreshOrderList;
    std::function<void()> refreshFeedbackList;

    static CardButtonLaunchPorts app();
};

// The handlers of one card's buttons: each opens its registered target with the card's
// inputs, through a launcher that refuses while the view previews an earlier result.
class CardButtonLauncher {
public:
    CardButtonLauncher(ProductViewState& view, std::shared_ptr<StockVo> stock, QWidget* card,
                       NodeOperationOpeners& openers,
                       CardButtonLaunchPorts ports = CardButtonLaunchPorts::app());

    // The factory the button rules take; buttons without a registered target stay disabled.
    CardButtonHandlerFactory factory() const;

    // The inputs handed to every target of this card (without a chosen target).
    NodeOperationLaunchInputs inputs(bool mobile) const;

private:
    enum class Kind { withReceipt, withoutReceipt, view, direct, targetSelection, selection };
    static Kind kindOf(NodeCardButtonId id);
    void launch(NodeCardButtonId id, bool mobile) const;
    void startTargetSelection(NodeCardButtonId id, bool mobile) const;
    std::function<void()> afterSuccess(NodeCardButtonId id) const;

    QPointer<ProductViewState> _view;
    std::shared_ptr<StockVo> _stock;
    QPointer<QWidget> _card;
    NodeOperationOpeners& _openers;
    CardButtonLaunchPorts _ports;
    std::optional<QString> _itemId;
    std::optional<qint64> _tenant;
};
