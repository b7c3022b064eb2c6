#include "components/desktop/product/drawer/order_right_drawer.h"

#include "components/desktop/basic/item/show_item.h"
#include "components/desktop/basic/show_basic.h"
#include "components/desktop/common/dialog_chrome.h"
#include "components/desktop/common/simple_inputs.h"
#include "components/desktop/common/workspace_business_window.h"
#include "components/desktop/data_table/basic_data_source_async.h"
#include "components/desktop/navigation/desktop_workspace_dialog.h"
#include "components/desktop/navigation/route_page_registry.h"
#include "components/desktop/navigation/router.h"
#include "components/desktop/navigation/workspace_controls.h"
#include "components/desktop/product/drawer/order_drawer_logic.h"
#include "components/desktop/product/state/item_order_carrier.h"
#include "components/desktop/product/state/product_view_state.h"
#include "dao/common_dao.h"
#include "dao/dao_utils.h"
#include "model/biz/item_vo.h"
#include "model/biz/node_vo.h"
#include "state/bloc_provider.h"
#include "state/local_bloc.h"
#include "state/local_unit_bloc.h"
#include "state/user_detail_bloc.h"
#include "utils/app_clock.h"
#include "utils/debug_print.h"
#include "utils/detached_task.h"
#include "utils/errors.h"
#include "utils/info_utils.h"
#include "utils/num_utils.h"

#include <QAction>
#include <QCheckBox>
#include <QCoroFuture>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

namespace {

QLabel* orderRightDrawerLabel(const QString& text, const QString& style, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(style);
    return label;
}

QString orderRightDrawerRemainText(const OrderVo& order) {
    const Decimal rest = order_drawer::remainingBase(order);
    if (rest.isZero())
        return QStringLiteral("0");
    BlocProvider* provider = BlocProvider::instance();
    if (!provider)
        return NumUtils::DecimalToString(rest, 2);
    return NumUtils::DecimalToString(provider->unitBloc().byAmount(rest, order.unitId, 2), 2);
}

}  // namespace

OrderDrawerPorts OrderDrawerPorts::app() {
    OrderDrawerPorts ports;
    ports.hasResource = [](const QString& right) {
        BlocProvider* provider = BlocProvider::instance();
        return provider && provider->userDetailBLoC().hasResource(right);
    };
    ports.listOrders = [](QString path) { return CommonDao::loadList(std::move(path)); };
    ports.confirmPost = [](QString path, QString question, JsonObject parame) {
        return DaoUtils::postByUrl(std::move(path), std::move(question), std::move(parame));
    };
    ports.findItem = [](const QString& itemId) -> std::shared_ptr<ItemVo> {
        BlocProvider* provider = BlocProvider::instance();
        LocalBLoC* items = provider ? provider->local(QStringLiteral("item")) : nullptr;
        return items ? std::dynamic_pointer_cast<ItemVo>(items->get(itemId)) : nullptr;
    };
    // The dialogs and the list are screens of the order pages, opened by name in the
    // drawer's workspace; a screen not registered yet shows its placeholder.
    ports.openOrderDialog = [](QWidget* context, OrderDialogKind kind, std::shared_ptr<ItemVo> item,
                               std::shared_ptr<NodeVo> stockNode,
                               std::vector<OrderVo> orders) -> QCoro::Task<std::optional<QVariant>> {
        const RoutePageContext screen =
            orderDialogContext({kind, std::move(item), std::move(stockNode), std::move(orders)});
        WorkspaceContentBuilder builder = [screen](QWidget* parent) {
            return router().screens().build(screen, parent);
        };
        QFuture<QVariant> shown = showWorkspaceBusinessDialog(context, std::move(builder), true,
                                                              DesktopWorkspaceControls::maybeOf(context));
        try {
            QVariant result = co_await shown;
            co_return result;
        } catch (const WorkspaceDialogUnavailable&) {
        }
        co_return std::nullopt;
    };
    ports.openOrderList = [](QWidget* context, std::shared_ptr<ItemVo> item) {
        const RoutePageContext screen = orderListContext(item ? item->id : std::nullopt);
        WorkspaceContentBuilder builder = [screen](QWidget* parent) {
            QWidget* page = router().screens().build(screen, parent);
            // Within 95 % of the screen each way.
            if (QScreen* display = parent->screen())
                page->setMaximumSize(display->availableSize() * 0.95);
            return page;
        };
        openWorkspaceBusinessView(context, std::move(builder), DesktopWorkspaceControls::maybeOf(context));
    };
    ports.refreshOrderTables = [] { DataSourceFactory::instance().refreshDatasource(TableId::OrderList); };
    ports.errorToast = [](const QString& text) { InfoUtils::error(text); };
    return ports;
}

QString orderDialogScreen(OrderDialogKind kind) {
    switch (kind) {
        case OrderDialogKind::add:
            return QStringLiteral("AddOrderDialog");
        case OrderDialogKind::ship:
            return QStringLiteral("OutwarehsOrderDialog");
        case OrderDialogKind::edit:
            return QStringLiteral("UpdateOrderDialog");
        case OrderDialogKind::giveBack:
            return QStringLiteral("InwarehsOrderDialog");
    }
    return QString();
}

RoutePageContext orderDialogContext(const OrderDialogRequest& request) {
    RoutePageContext context;
    context.screen = orderDialogScreen(request.kind);
    context.extra = QVariant::fromValue(request);
    return context;
}

RoutePageContext orderListContext(const std::optional<QString>& itemId) {
    RoutePageContext context;
    context.path = QStringLiteral("/orders");
    context.location = context.path;
    context.screen = QStringLiteral("OrderListPage");
    if (itemId) {
        context.location +=
            QStringLiteral("?itemId=") + QString::fromLatin1(QUrl::toPercentEncoding(*itemId));
        context.arguments.insert(QStringLiteral("itemId"), *itemId);
    }
    return context;
}

// ---- OrderDataRow

OrderDataRow::OrderDataRow(const OrderVo& order, bool ownProduct, const QDateTime& now,
                           std::function<void()> onClick, QWidget* parent)
    : QFrame(parent), _onClick(std::move(onClick)) {
    setObjectName(QStringLiteral("order-row"));
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(
        QStringLiteral("#order-row{background:#F8FAFC;border:1px solid #E4E7EC;border-radius:8px;}"
                       "#order-row:hover{background:#F0F5FF;}"));
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(8, 6, 10, 6);
    _check = new QCheckBox(this);
    _check->setObjectName(QStringLiteral("order-check"));
    _check->setAttribute(Qt::WA_TransparentForMouseEvents);
    _check->setFocusPolicy(Qt::NoFocus);
    _check->setChecked(order.selected);
    outer->addWidget(_check, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout();
    column->setSpacing(3);
    outer->addLayout(column, 1);

    auto* first = new QHBoxLayout();
    const order_drawer::TimeState due = order_drawer::timeState(order.finishDate, now);
    const QString dateColor = due.dateColor ? due.dateColor->name() : QStringLiteral("#172033");
    const QString suffixColor = due.suffixColored ? dateColor : QStringLiteral("#172033");
    _time = new QLabel(QStringLiteral("<span style='color:%1'>%2</span><span style='color:%3'> 发货</span>")
                           .arg(dateColor, due.dateText.toHtmlEscaped(), suffixColor),
                       this);
    _time->setObjectName(QStringLiteral("order-time"));
    first->addWidget(_time);
    first->addStretch(1);
    ShowBasicOptions grey;
    QWidget* owner = nullptr;
    if (ownProduct)
        owner = new ShowCustomer(order.customerId, grey, this);
    else
        owner = new ShowItem(order.itemId, ShowItemOptions{}, this);
    owner->setStyleSheet(QStringLiteral("color:#667085;"));
    first->addWidget(owner);
    column->addLayout(first);

    auto* second = new QHBoxLayout();
    _remain = orderRightDrawerLabel(
        QStringLiteral("剩余量：") + orderRightDrawerRemainText(order) + QLatin1Char(' '),
        QStringLiteral("color:#344054;"), this);
    _remain->setObjectName(QStringLiteral("order-remain"));
    second->addWidget(_remain);
    second->addWidget(new ShowUnit(order.unitId, {}, this));
    second->addStretch(1);
    auto* code = orderRightDrawerLabel(QStringLiteral("单号：") + order.code.value_or(QStringLiteral("未知")),
                                       QStringLiteral("color:#667085;"), this);
    code->setMaximumWidth(150);
    code->setToolTip(code->text());
    second->addWidget(code);
    column->addLayout(second);

    auto* third = new QHBoxLayout();
    if (order.bindBatchCode && !order.bindBatchCode->isEmpty())
        third->addWidget(orderRightDrawerLabel(QStringLiteral("#") + *order.bindBatchCode,
                                               QStringLiteral("color:#3780F4;"), this));
    auto* bar = new QProgressBar(this);
    bar->setObjectName(QStringLiteral("order-share-bar"));
    bar->setRange(0, 1000);
    bar->setValue(int(std::clamp(order_drawer::shippedBarPercent(order), 0.0, 100.0) * 10));
    bar->setTextVisible(false);
    bar->setFixedHeight(5);
    bar->setStyleSheet(
        QStringLiteral("QProgressBar{background:#E4E7EC;border:none;border-radius:2px;}"
                       "QProgressBar::chunk{background:#3780F4;border-radius:2px;}"));
    third->addWidget(bar, 1);
    _share =
        orderRightDrawerLabel(order_drawer::shippedShareText(order), QStringLiteral("color:#344054;"), this);
    _share->setObjectName(QStringLiteral("order-share"));
    third->addWidget(_share);
    column->addLayout(third);
}

void OrderDataRow::setChecked(bool checked) {
    _check->setChecked(checked);
}

bool OrderDataRow::checked() const {
    return _check->isChecked();
}

void OrderDataRow::mouseReleaseEvent(QMouseEvent* event) {
    QFrame::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _onClick)
        _onClick();
}

// ---- OrderRightDrawer

OrderRightDrawer::OrderRightDrawer(ProductViewState& state, OrderDrawerPorts ports, QWidget* parent)
    : QWidget(parent), _state(state), _ports(std::move(ports)) {
    setObjectName(QStringLiteral("order-right-drawer"));
    _hasResource = _ports.hasResource && _ports.hasResource(order_drawer::kOrderReadRight);
    _mayWrite = _ports.hasResource && _ports.hasResource(order_drawer::kOrderWriteRight);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 6, 0, 0);
    column->setSpacing(6);

    auto* actions = new QHBoxLayout();
    actions->setSpacing(6);
    _add = new QPushButton(QStringLiteral("+ 添加"), this);
    _add->setObjectName(QStringLiteral("order-add"));
    _add->setStyleSheet(
        QStringLiteral("QPushButton{background:#3780F4;color:white;border-radius:4px;padding:4px "
                       "10px;}QPushButton:disabled{background:#A0C0F8;}"));
    actions->addWidget(_add);
    _ship = new QPushButton(QStringLiteral("发货"), this);
    _ship->setObjectName(QStringLiteral("order-ship"));
    actions->addWidget(_ship);
    if (_hasResource) {
        AppClock& clock = _ports.clock ? *_ports.clock : AppClock::system();
        auto* refresh =
            new RefreshButton([this]() -> QCoro::Task<> { return loadOrders(); }, clock, QString(), this);
        refresh->setObjectName(QStringLiteral("order-refresh"));
        _refresh = refresh;
        actions->addWidget(refresh);
    }
    actions->addStretch(1);
    _more = new QToolButton(this);
    _more->setObjectName(QStringLiteral("order-more"));
    _more->setText(QStringLiteral("⋯"));
    _more->setAutoRaise(true);
    _more->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(_more);
    _editAction = menu->addAction(QStringLiteral("修改订单"));
    _returnAction = menu->addAction(QStringLiteral("退货"));
    _finishAction = menu->addAction(QStringLiteral("强制完成"));
    _cancelAction = menu->addAction(QStringLiteral("撤销订单"));
    menu->addSeparator();
    QAction* full = menu->addAction(QStringLiteral("查看完整订单"));
    _more->setMenu(menu);
    actions->addWidget(_more);
    column->addLayout(actions);

    connect(_add, &QPushButton::clicked, this, [this] { startDetached(addOrder()); });
    connect(_ship, &QPushButton::clicked, this, [this] { startDetached(shipOrders()); });
    connect(_editAction, &QAction::triggered, this, [this] { startDetached(editOrder()); });
    connect(_returnAction, &QAction::triggered, this, [this] { startDetached(returnOrders()); });
    connect(_finishAction, &QAction::triggered, this, [this] { startDetached(finishOrders()); });
    connect(_cancelAction, &QAction::triggered, this, [this] { startDetached(cancelOrders()); });
    connect(full, &QAction::triggered, this, &OrderRightDrawer::openFullList);

    if (_hasResource) {
        auto* scroll = new QScrollArea(this);
        scroll->setObjectName(QStringLiteral("order-list"));
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        _listBody = new QWidget(scroll);
        _list = new QVBoxLayout(_listBody);
        _list->setContentsMargins(0, 0, 0, 0);
        _list->setSpacing(6);
        _list->addStretch(1);
        scroll->setWidget(_listBody);
        column->addWidget(scroll, 1);
    } else {
        column->addWidget(makeNoResourceData(0, this), 1);
    }

    auto* footer = new QFrame(this);
    footer->setObjectName(QStringLiteral("order-footer"));
    footer->setStyleSheet(QStringLiteral("#order-footer{background:#F2F4F7;border-radius:6px;}"));
    auto* footerRow = new QHBoxLayout(footer);
    _total = new QLabel(footer);
    _total->setObjectName(QStringLiteral("order-total"));
    _total->setAlignment(Qt::AlignCenter);
    _total->setStyleSheet(QStringLiteral("font-weight:bold;"));
    footerRow->addWidget(_total);
    column->addWidget(footer);

    if (_state.curItemVo())
        _itemId = _state.curItemVo()->id.value_or(QString());
    _nodeId = order_drawer::lockedNodeId(_state.curNodeVo());
    applyChecks();
    if (_hasResource)
        startDetached(loadOrders());
}

OrderRightDrawer::~OrderRightDrawer() = default;

bool OrderRightDrawer::alive() const {
    const WorkspaceControlSourcePtr source = DesktopWorkspaceControls::maybeOf(this);
    return !source || source->alive();
}

QString OrderRightDrawer::totalText() const {
    return order_drawer::sumText(_orders);
}

void OrderRightDrawer::followView() {
    const std::shared_ptr<ItemVo>& item = _state.curItemVo();
    const QString itemId = item ? item->id.value_or(QString()) : QString();
    const std::optional<QString> nodeId = order_drawer::lockedNodeId(_state.curNodeVo());
    const ItemOrderCarrier* carrier = _state.itemOrderCarrier();
    const bool changed = itemId != _itemId || nodeId != _nodeId || (carrier && carrier->changed);
    if (!changed || _state.mode() != 0)
        return;
    _itemId = itemId;
    _nodeId = nodeId;
    if (_hasResource)
        startDetached(loadOrders());
}

QCoro::Task<> OrderRightDrawer::loadOrders() {
    _anyChecked = false;
    applyChecks();
    const int generation = ++_generation;
    const QString path = order_drawer::listPath(_itemId, _nodeId);
    QPointer<OrderRightDrawer> self(this);
    std::optional<JsonArray> list;
    try {
        auto request = _ports.listOrders(path);
        list = co_await std::move(request);
    } catch (const StateError&) {
        // A refused envelope: the client has shown the server's message.
        co_return;
    }
    // Only the newest reply counts: an older one would bring back stale rows and carrier.
    if (!self || generation != _generation || !alive())
        co_return;
    _orders.clear();
    if (list) {
        for (const JsonValue& element : *list)
            _orders.push_back(OrderVo::fromJson(element));
    }
    _anyChecked = false;
    rebuildRows();
    handOverCarrier();
}

void OrderRightDrawer::handOverCarrier() {
    _state.setItemOrderCarrier(std::make_unique<ItemOrderCarrier>(_itemId, _orders));
}

void OrderRightDrawer::rebuildRows() {
    if (!_list)
        return;
    for (OrderDataRow* row : _rows)
        delete row;
    _rows.clear();
    AppClock& clock = _ports.clock ? *_ports.clock : AppClock::system();
    const QDateTime now = serverNow(clock);
    for (size_t i = 0; i < _orders.size(); ++i) {
        const bool own = _orders[i].itemId && *_orders[i].itemId == _itemId;
        auto* row = new OrderDataRow(
            _orders[i], own, now,
            [this, i] {
                if (i >= _orders.size())
                    return;
                _orders[i].selected = !_orders[i].selected;
                _rows[i]->setChecked(_orders[i].selected);
                _anyChecked =
                    std::any_of(_orders.begin(), _orders.end(), [](const OrderVo& o) { return o.selected; });
                applyChecks();
            },
            _listBody);
        _rows.push_back(row);
        _list->insertWidget(int(i), row);
    }
    applyChecks();
}

void OrderRightDrawer::applyChecks() {
    const size_t selected =
        size_t(std::count_if(_orders.begin(), _orders.end(), [](const OrderVo& o) { return o.selected; }));
    _add->setEnabled(_mayWrite);
    _ship->setEnabled(_mayWrite && _anyChecked);
    _editAction->setEnabled(_mayWrite && selected == 1);
    _returnAction->setEnabled(_mayWrite && _anyChecked);
    _finishAction->setEnabled(_mayWrite && _anyChecked);
    _cancelAction->setEnabled(_mayWrite && _anyChecked);
    _total->setText(QStringLiteral("合计: ") + totalText());
}

std::vector<OrderVo> OrderRightDrawer::selectedOrders() const {
    std::vector<OrderVo> out;
    for (const OrderVo& order : _orders) {
        if (order.selected)
            out.push_back(order);
    }
    return out;
}

QCoro::Task<> OrderRightDrawer::openDialog(OrderDialogKind kind, std::shared_ptr<NodeVo> stockNode) {
    if (!_mayWrite || !_ports.openOrderDialog)
        co_return;
    std::shared_ptr<ItemVo> item = _state.curItemVo();
    // A new order is for the product as the dictionary holds it, else as the view has it.
    if (kind == OrderDialogKind::add && _ports.findItem) {
        if (std::shared_ptr<ItemVo> known = _ports.findItem(_itemId))
            item = std::move(known);
    }
    const QString itemId = _itemId;
    const std::optional<QString> nodeId = _nodeId;
    QPointer<OrderRightDrawer> self(this);
    auto open = _ports.openOrderDialog(this, kind, std::move(item), std::move(stockNode), selectedOrders());
    const std::optional<QVariant> result = co_await std::move(open);
    // A result counts only for the product and node the dialog was opened for.
    if (!self || !alive() || itemId != _itemId || nodeId != _nodeId)
        co_return;
    if (result && result->toBool())
        co_await commonRefresh();
}

QCoro::Task<> OrderRightDrawer::commonRefresh() {
    _state.startRefresh();
    if (_ports.refreshOrderTables)
        _ports.refreshOrderTables();
    if (_hasResource)
        co_await loadOrders();
}

QCoro::Task<> OrderRightDrawer::addOrder() {
    co_await openDialog(OrderDialogKind::add, nullptr);
}

QCoro::Task<> OrderRightDrawer::shipOrders() {
    if (!_mayWrite || !_anyChecked)
        co_return;
    const std::shared_ptr<ItemVo>& item = _state.curItemVo();
    std::shared_ptr<NodeVo> node = item ? order_drawer::findRealStockNode(*item) : nullptr;
    if (!node) {
        if (_ports.errorToast)
            _ports.errorToast(QStringLiteral("当前配置有误，未找到结存节点"));
        co_return;
    }
    co_await openDialog(OrderDialogKind::ship, std::move(node));
}

QCoro::Task<> OrderRightDrawer::editOrder() {
    if (selectedOrders().size() != 1)
        co_return;
    co_await openDialog(OrderDialogKind::edit, nullptr);
}

QCoro::Task<> OrderRightDrawer::returnOrders() {
    if (!_mayWrite || !_anyChecked)
        co_return;
    const std::shared_ptr<ItemVo>& item = _state.curItemVo();
    std::shared_ptr<NodeVo> node = item ? order_drawer::findRealStockNode(*item) : nullptr;
    if (!node) {
        if (_ports.errorToast)
            _ports.errorToast(QStringLiteral("当前配置有误，未找到结存节点"));
        co_return;
    }
    co_await openDialog(OrderDialogKind::giveBack, std::move(node));
}

QCoro::Task<> OrderRightDrawer::postSelected(QString path, QString question) {
    if (!_mayWrite || !_anyChecked || !_ports.confirmPost)
        co_return;
    JsonArray ids;
    for (const OrderVo& order : selectedOrders())
        ids.append(order.id.value_or(QString()));
    JsonObject parame;
    parame.insert(QStringLiteral("listid"), JsonValue(std::move(ids)));
    const QString itemId = _itemId;
    const std::optional<QString> nodeId = _nodeId;
    QPointer<OrderRightDrawer> self(this);
    auto post = _ports.confirmPost(std::move(path), std::move(question), std::move(parame));
    const std::optional<CommonMessage> reply = co_await std::move(post);
    if (!self || !alive() || itemId != _itemId || nodeId != _nodeId)
        co_return;
    if (reply && reply->success)
        co_await commonRefresh();
}

QCoro::Task<> OrderRightDrawer::finishOrders() {
    co_await postSelected(QStringLiteral("biz/order/f/finish_list.do"), QStringLiteral("确认强制完成？"));
}

QCoro::Task<> OrderRightDrawer::cancelOrders() {
    co_await postSelected(QStringLiteral("biz/order/d/cancel_list.do"), QStringLiteral("是否确认撤销订单？"));
}

void OrderRightDrawer::openFullList() {
    if (_ports.openOrderList)
        _ports.openOrderList(this, _state.curItemVo());
}
