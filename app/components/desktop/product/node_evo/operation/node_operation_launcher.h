#pragma once

#include "components/common/product/node_operation_receipt.h"
#include "components/desktop/product/node_evo/button/card_button_define.h"
#include "model/biz/order_vo.h"
#include "model/biz/task_vo.h"

#include <QCoroTask>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class NodeOperationPreview;
class ProductViewState;
class QWidget;
class StockVo;

// What a card hands the form, page or view a button opens.
struct NodeOperationLaunchInputs {
    std::shared_ptr<StockVo> stock;                      // the card's node
    std::optional<QString> itemId;                       // the view's product when the card was built
    std::optional<QString> focusBatchId;                 // the view's focused batch
    QStringList batchRoute;                              // the node and every node upstream of it
    std::optional<TaskVo> task;                          // the view's selected task, when it is this node's
    std::vector<std::shared_ptr<StockVo>> predecessors;  // the node's direct predecessors
    std::shared_ptr<StockVo> successor;                  // the node's next node, for a stock-out
    std::shared_ptr<StockVo> target;                     // the chosen node of a target selection
    QPointer<QWidget> context;                           // the card, parent of what opens
    std::vector<OrderVo> sendOrders;                     // the view's carried orders open for shipment
    std::vector<OrderVo> backOrders;                     // the view's carried orders with shipped stock
    bool mobile = false;
};

using NodeOperationReceiptCallback = std::function<void(NodeOperationReceipt)>;
// Opens a target and answers whether it succeeded (none: closed without an answer). Forms
// that report what they did call the receipt callback before they close.
using NodeOperationOpener =
    std::function<QCoro::Task<std::optional<bool>>(NodeOperationLaunchInputs, NodeOperationReceiptCallback)>;

// The forms, pages and views the card buttons open, by button: each form registers its
// opener at start-up; a button without one is shown disabled.
class NodeOperationOpeners {
public:
    // The openers of the installed app scope.
    static NodeOperationOpeners& instance();

    void set(NodeCardButtonId id, NodeOperationOpener opener) { _openers[id] = std::move(opener); }
    NodeOperationOpener find(NodeCardButtonId id) const {
        const auto found = _openers.find(id);
        return found == _openers.end() ? NodeOperationOpener() : found->second;
    }

private:
    std::map<NodeCardButtonId, NodeOperationOpener> _openers;
};

// Keeps the last receipt a form reports during one launch.
class NodeOperationResultCapture {
public:
    void capture(NodeOperationReceipt receipt) { _receipt = std::move(receipt); }
    const std::optional<NodeOperationReceipt>& receipt() const { return _receipt; }
    // On success the view previews the receipt (none: it reloads without motion).
    QCoro::Task<> complete(NodeOperationPreview& preview, bool success);

private:
    std::optional<NodeOperationReceipt> _receipt;
};

// One launch from a card: nothing opens while the view still previews an earlier result
// (the press is lost), and a successful answer becomes the view's preview and reload.
class NodeOperationLauncher {
public:
    explicit NodeOperationLauncher(ProductViewState& view);

    // A view without a result; false when nothing opened.
    QCoro::Task<bool> openDesktopView(std::function<QCoro::Task<>()> opener);
    QCoro::Task<> openDesktop(
        std::function<QCoro::Task<std::optional<bool>>(NodeOperationReceiptCallback)> opener,
        std::function<void()> afterSuccess = {});
    QCoro::Task<> openDesktopWithoutReceipt(std::function<QCoro::Task<std::optional<bool>>()> opener,
                                            std::function<void()> afterSuccess = {});

private:
    QPointer<ProductViewState> _view;
};
