#pragma once

#include "model/biz/order_vo.h"
#include "model/sys/common_message.h"
#include "utils/json_value.h"

#include <QCoroTask>
#include <QFrame>
#include <QMetaType>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AppClock;
class ItemVo;
class NodeVo;
class ProductViewState;
class QAction;
class QCheckBox;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;
struct RoutePageContext;

// The order dialogs the drawer starts.
enum class OrderDialogKind { add, ship, edit, giveBack };

// What an order dialog opens on. The order pages register their dialogs as screens of the
// router (orderDialogScreen) and read this from the screen context's extra.
struct OrderDialogRequest {
    OrderDialogKind kind = OrderDialogKind::add;
    std::shared_ptr<ItemVo> item;
    std::shared_ptr<NodeVo> stockNode;
    std::vector<OrderVo> orders;
};
Q_DECLARE_METATYPE(OrderDialogRequest)

// "AddOrderDialog", "OutwarehsOrderDialog", "UpdateOrderDialog", "InwarehsOrderDialog".
QString orderDialogScreen(OrderDialogKind kind);
// The screen of one order dialog, the request as its extra.
RoutePageContext orderDialogContext(const OrderDialogRequest& request);
// The full order list ("OrderListPage") filtered to a product.
RoutePageContext orderListContext(const std::optional<QString>& itemId);

// What the order drawer reaches outside the view state; app() wires the app's.
struct OrderDrawerPorts {
    std::function<bool(const QString& right)> hasResource;
    // The product as the local item dictionary holds it; none when it is not there.
    std::function<std::shared_ptr<ItemVo>(const QString& itemId)> findItem;
    // POST without body; the list, none for a status other than 200; a refused envelope
    // throws StateError.
    std::function<QCoro::Task<std::optional<JsonArray>>(QString path)> listOrders;
    // Asks the question and, when confirmed, posts the parameters in the query.
    std::function<QCoro::Task<std::optional<CommonMessage>>(QString path, QString question,
                                                            JsonObject parame)>
        confirmPost;
    // One order dialog in the drawer's workspace; its result, none when the workspace refused.
    std::function<QCoro::Task<std::optional<QVariant>>(
        QWidget* context, OrderDialogKind kind, std::shared_ptr<ItemVo> item,
        std::shared_ptr<NodeVo> stockNode, std::vector<OrderVo> orders)>
        openOrderDialog;
    // "查看完整订单": the order list of the product.
    std::function<void(QWidget* context, std::shared_ptr<ItemVo> item)> openOrderList;
    // Every open order list reloads.
    std::function<void()> refreshOrderTables;
    std::function<void(const QString& text)> errorToast;
    AppClock* clock = nullptr;

    static OrderDrawerPorts app();
};

// One order as a clickable card: check mark, delivery text, customer (or product), the
// remaining quantity, code, bound batch and shipped share.
class OrderDataRow : public QFrame {
    Q_OBJECT
public:
    OrderDataRow(const OrderVo& order, bool ownProduct, const QDateTime& now, std::function<void()> onClick,
                 QWidget* parent = nullptr);

    void setChecked(bool checked);
    bool checked() const;

    QLabel* timeLabel() const { return _time; }
    QLabel* shareLabel() const { return _share; }
    QLabel* remainLabel() const { return _remain; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void()> _onClick;
    QCheckBox* _check = nullptr;
    QLabel* _time = nullptr;
    QLabel* _share = nullptr;
    QLabel* _remain = nullptr;
};

// The "订单计划" drawer: the orders of the open product (or of its locked current node), with
// their actions and the sum still to ship. Hands its orders to the view's order carrier.
class OrderRightDrawer : public QWidget {
    Q_OBJECT
public:
    OrderRightDrawer(ProductViewState& state, OrderDrawerPorts ports = OrderDrawerPorts::app(),
                     QWidget* parent = nullptr);
    ~OrderRightDrawer() override;

    // Follows the view: reloads on another product, locked node or a changed carrier, in
    // production mode only.
    void followView();
    QCoro::Task<> loadOrders();

    const std::vector<OrderVo>& orders() const { return _orders; }
    bool anyChecked() const { return _anyChecked; }
    QString totalText() const;
    const QString& itemId() const { return _itemId; }
    const std::optional<QString>& nodeId() const { return _nodeId; }

    // The actions, as the buttons and the menu run them.
    QCoro::Task<> addOrder();
    QCoro::Task<> shipOrders();
    QCoro::Task<> editOrder();
    QCoro::Task<> returnOrders();
    QCoro::Task<> finishOrders();
    QCoro::Task<> cancelOrders();
    void openFullList();

    QPushButton* addButton() const { return _add; }
    QPushButton* shipButton() const { return _ship; }
    QWidget* refreshButton() const { return _refresh; }
    QAction* editAction() const { return _editAction; }
    QAction* returnAction() const { return _returnAction; }
    QAction* finishAction() const { return _finishAction; }
    QAction* cancelAction() const { return _cancelAction; }

private:
    bool alive() const;
    void rebuildRows();
    void applyChecks();
    std::vector<OrderVo> selectedOrders() const;
    QCoro::Task<> openDialog(OrderDialogKind kind, std::shared_ptr<NodeVo> stockNode);
    QCoro::Task<> postSelected(QString path, QString question);
    QCoro::Task<> commonRefresh();
    void handOverCarrier();

    ProductViewState& _state;
    OrderDrawerPorts _ports;
    bool _hasResource = false;
    bool _mayWrite = false;
    QString _itemId;
    std::optional<QString> _nodeId;
    std::vector<OrderVo> _orders;
    bool _anyChecked = false;
    int _generation = 0;
    QPushButton* _add = nullptr;
    QPushButton* _ship = nullptr;
    QWidget* _refresh = nullptr;
    QToolButton* _more = nullptr;
    QAction* _editAction = nullptr;
    QAction* _returnAction = nullptr;
    QAction* _finishAction = nullptr;
    QAction* _cancelAction = nullptr;
    QWidget* _listBody = nullptr;
    QVBoxLayout* _list = nullptr;
    QLabel* _total = nullptr;
    std::vector<OrderDataRow*> _rows;
};
