#include "pages/desktop/order/order_list_page.h"

#include "pages/desktop/table/list_page_frame.h"

#include "components/common/search_data/search_data_holder.h"
#include "components/common/search_data/search_vo.h"
#include "components/desktop/basic/item/show_item.h"
#include "components/desktop/basic/search_item.h"
#include "components/desktop/basic/show_basic.h"
#include "components/desktop/common/change_log_view.h"
#include "components/desktop/common/prop/customize_prop.h"
#include "components/desktop/data_table/basic_data_source_async.h"
#include "components/desktop/data_table/basic_data_table.h"
#include "components/desktop/data_table/painted_cells.h"
#include "components/desktop/basic/item/image_preview.h"
#include "components/desktop/data_table/table_row_button.h"
#include "components/desktop/data_table/table_search_area.h"
#include "components/desktop/data_table/total_summary.h"
#include "components/desktop/excel/excel_importer.h"
#include "components/desktop/navigation/route_page_registry.h"
#include "components/desktop/navigation/router.h"
#include "components/desktop/product/drawer/order_drawer_logic.h"
#include "components/desktop/product/drawer/order_right_drawer.h"
#include "components/desktop/product/graph/work_panel.h"
#include "components/desktop/product/state/item_order_carrier.h"
#include "components/desktop/product/state/product_view_state.h"
#include "components/desktop/product/view/product_view_layout_controls.h"
#include "dao/app_dio.h"
#include "dao/change_log_dao.h"
#include "dao/common_dao.h"
#include "dao/dao_utils.h"
#include "dao/sys_dao.h"
#include "model/biz/item_vo.h"
#include "model/biz/stock_vo.h"
#include "pages/desktop/order/order_code_search.h"
#include "state/bloc_provider.h"
#include "state/local_bloc.h"
#include "state/local_unit_bloc.h"
#include "state/user_detail_bloc.h"
#include "utils/app_clock.h"
#include "utils/detached_task.h"
#include "utils/num_utils.h"
#include "utils/print/ordinary_excel_profiles.h"
#include "utils/template/bloc_provider_template_host.h"

#include <QCoroFuture>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

QString orderListText(const JsonObject& row, QStringView key) {
    const JsonValue& value = row.value(key);
    if (value.isString())
        return value.toString();
    if (value.isNumber())
        return value.toNumber().text();
    return {};
}

std::vector<PropDefineVo> orderListListed(const std::vector<PropDefineVo>& props) {
    std::vector<PropDefineVo> out;
    for (const PropDefineVo& p : props) {
        if (p.list)
            out.push_back(p);
    }
    return out;
}

QCoro::Task<> orderListRun(QPointer<OrderListPage> page, QString label, JsonObject row) {
    if (!page)
        co_return;
    auto task = page->runAction(std::move(label), std::move(row));
    co_await std::move(task);
}

// A quantity in the order's unit, from base units.
// The record views open at most 90 % of the screen each way.
QWidget* orderListBounded(QWidget* page, QWidget* parent, double width, double height) {
    if (QScreen* display = parent->screen()) {
        const QSize available = display->availableSize();
        page->setMaximumSize(qRound(available.width() * width), qRound(available.height() * height));
    }
    return page;
}

// The progress view: the product graph with its compact toolbar in the top-right corner.
class OrderProgressView : public QWidget {
public:
    OrderProgressView(const OrderVo& order, std::optional<QString> realRootId, std::shared_ptr<bool> changed,
                      QWidget* parent)
        : QWidget(parent), _changed(std::move(changed)) {
        setObjectName(QStringLiteral("orderProgressView"));
        ProductViewStateOptions options;
        options.initItemId = order.itemId;
        options.orderList = std::vector<OrderVo>{order};
        options.initCurNodeId = std::move(realRootId);
        _state = std::make_unique<ProductViewState>(std::move(options));
        auto* grid = new QGridLayout(this);
        grid->setContentsMargins(0, 0, 0, 0);
        _panel = new WorkPanel(*_state, order.itemId, false, false, this);
        grid->addWidget(_panel, 0, 0);
        grid->addWidget(new NodeViewToolbar(*_state, this), 0, 0, Qt::AlignTop | Qt::AlignRight);
        resize(1200, 760);
    }
    ~OrderProgressView() override {
        // What the opener reads once the view has gone: whether an order moved inside it.
        *_changed = _state->itemOrderCarrier() && _state->itemOrderCarrier()->changed;
        // The canvas follows the state: it goes first.
        delete _panel;
    }

private:
    std::shared_ptr<bool> _changed;
    std::unique_ptr<ProductViewState> _state;
    WorkPanel* _panel = nullptr;
};

}  // namespace

// ---- pure pieces ------------------------------------------------------------------------------

QList<order_list::RowAction> order_list::rowActions(const std::optional<QString>& sts) {
    const bool u = sts == u"U";
    const bool open = sts == u"Y" || sts == u"B";
    QList<RowAction> out{{QStringLiteral("查看进度"), !u, false},
                         {QStringLiteral("发货"), open, false},
                         {QStringLiteral("提交"), u, false},
                         {QStringLiteral("编辑"), u || open, false},
                         {QStringLiteral("变更记录"), true, true},
                         {QStringLiteral("流转记录"), true, false},
                         {QStringLiteral("强制完成"), open, false}};
    if (sts == u"E")
        out.append({QStringLiteral("取消强制完成"), true, true});
    out.append({QStringLiteral("删除"), u, false});
    out.append({QStringLiteral("撤销"), !u && sts != u"R", false});
    return out;
}

std::optional<order_list::StatusPost> order_list::statusPost(const QString& action) {
    if (action == u"提交")
        return StatusPost{QStringLiteral("biz/order/c/confirm_list.do"), QStringLiteral("订单已就绪,确认提交？"),
                          QStringLiteral("提示")};
    if (action == u"强制完成")
        return StatusPost{QStringLiteral("biz/order/f/finish_list.do"), QStringLiteral("确认强制完成？"),
                          QStringLiteral("提示")};
    if (action == u"取消强制完成")
        return StatusPost{QStringLiteral("biz/order/f/cancel_finish_list.do"),
                          QStringLiteral("订单将恢复为已提交状态并重新计入未完成需求，确认取消强制完成？"),
                          QStringLiteral("提示")};
    if (action == u"删除")
        return StatusPost{QStringLiteral("biz/order/w/delete_list.do"), QStringLiteral("确认删除该未提交的订单？"),
                          QStringLiteral("提示")};
    if (action == u"撤销")
        return StatusPost{QStringLiteral("biz/order/d/cancel_list.do"),
                          QStringLiteral("同步将撤销该订单相关的发货和退货，物品数量将返回仓库，请谨慎操作！"),
                          QStringLiteral("订单撤销")};
    return std::nullopt;
}

Decimal order_list::waitingAmount(const OrderVo& order) {
    const Decimal real = order.realAmount.value_or(Decimal());
    const Decimal actual = order.actualAmount.value_or(Decimal());
    return real > actual ? real - actual : Decimal();
}

order_list::DeliveryState order_list::deliveryState(const std::optional<QString>& finishDate, const QDateTime& now,
                                                    const std::optional<QString>& sts) {
    const order_drawer::TimeState due = order_drawer::timeState(finishDate, now);
    const bool open = sts == u"Y" || sts == u"B" || sts == u"U";
    const bool dated = finishDate && !finishDate->isEmpty();
    if (dated && !open)
        return {due.dateText, std::nullopt, false};
    const bool overdue = dated && due.dateColor && due.dateColor->rgba() == order_drawer::kLateColor;
    return {due.dateText, due.dateColor, overdue};
}

QList<ConditionPropPtr> order_list::conditions() {
    return {makeBooleanConditionProp(QStringLiteral("AI 创建"), QStringLiteral("createByAi")),
            makeLocalVoConditionProp(QStringLiteral("series"), QStringLiteral("系列"), QStringLiteral("typeId")),
            makeDateConditionProp(QStringLiteral("发货日期"), QStringLiteral("finishDate")),
            makeDateConditionProp(QStringLiteral("下单日期"), QStringLiteral("publishDate")),
            makeDictionaryConditionProp(QStringLiteral("biz_order_sts"), QStringLiteral("状态"), QStringLiteral("sts")),
            makeDictionaryConditionProp(QStringLiteral("biz_order_tax_included"), QStringLiteral("是否含税"),
                                        QStringLiteral("taxIncluded"))};
}

int order_list::flexibleMinWidth(std::optional<double> width) {
    if (!width)
        return 100;
    return std::max(100, qRound(*width));
}

QStringList order_list::columnLabels(const std::vector<PropDefineVo>& itemExtend,
                                     const std::vector<PropDefineVo>& orderContent) {
    QStringList labels{QStringLiteral("产品")};
    for (const PropListColumn& c : CustomizePropUtils::getDataColumns(itemExtend))
        labels << c.title;
    labels << QStringLiteral("订单号") << QStringLiteral("客户") << QStringLiteral("数量") << QStringLiteral("发货数")
           << QStringLiteral("待发数") << QStringLiteral("退货数") << QStringLiteral("金额") << QStringLiteral("是否含税")
           << QStringLiteral("日期");
    for (const PropListColumn& c : CustomizePropUtils::getDataColumns(orderContent))
        labels << c.title;
    labels << QStringLiteral("工艺说明") << QStringLiteral("备注") << QStringLiteral("状态") << QStringLiteral("操作");
    return labels;
}

order_list::ShipmentLookup order_list::ShipmentLookup::app(BlocProvider& provider) {
    ShipmentLookup lookup;
    lookup.realRootId = [&provider](QString itemId) -> QCoro::Task<std::optional<QString>> {
        auto resolve = SysDao::localCheckAwait(provider, QStringLiteral("item"), std::optional<QString>(itemId));
        const BasicLocalVoPtr record = co_await std::move(resolve);
        const auto item = std::dynamic_pointer_cast<ItemVo>(record);
        co_return item ? item->realRootId : std::nullopt;
    };
    lookup.load = [](QString path) { return CommonDao::load(std::move(path)); };
    return lookup;
}

QCoro::Task<order_list::ShipmentStock> order_list::loadShipmentStock(OrderVo order,
                                                                     std::optional<QString> realRootId,
                                                                     ShipmentLookup lookup) {
    const auto alive = [&lookup] { return !lookup.alive || lookup.alive(); };
    std::optional<QString> nodeId = realRootId;
    if (!nodeId || nodeId->isEmpty()) {
        if (!order.itemId || order.itemId->isEmpty())
            co_return ShipmentStock{nullptr, QStringLiteral("订单缺少产品信息，无法定位发货节点")};
        auto resolve = lookup.realRootId(*order.itemId);
        nodeId = co_await std::move(resolve);
        if (!alive())
            co_return ShipmentStock{};
    }
    if (!nodeId || nodeId->isEmpty())
        co_return ShipmentStock{nullptr, QStringLiteral("未找到订单产品的结存节点，无法发货")};
    const QString failed = QStringLiteral("节点信息加载失败，请关闭后重试");
    if (!alive())
        co_return ShipmentStock{};
    auto request =
        lookup.load(QStringLiteral("biz/stock/r/load.ajax?nodeId=") + QString::fromLatin1(QUrl::toPercentEncoding(*nodeId)));
    const std::optional<JsonObject> reply = co_await std::move(request);
    if (!alive())
        co_return ShipmentStock{};
    if (!reply || reply->value(u"id") != JsonValue(*nodeId))
        co_return ShipmentStock{nullptr, failed};
    co_return ShipmentStock{std::make_shared<StockVo>(StockVo::fromJson(JsonValue(*reply))), QString()};
}

// ---- OrderShipmentLoadingDialog ---------------------------------------------------------------

OrderShipmentLoadingDialog::OrderShipmentLoadingDialog(OrderVo order, std::optional<QString> realRootId,
                                                       order_list::ShipmentLookup lookup, ShipmentBuilder builder,
                                                       QWidget* parent)
    : QWidget(parent), _order(std::move(order)), _realRootId(std::move(realRootId)), _builder(std::move(builder)) {
    setObjectName(QStringLiteral("orderShipmentLoadingDialog"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    _box = new QFrame(this);
    _box->setObjectName(QStringLiteral("orderShipmentLoadingBox"));
    _box->setStyleSheet(QStringLiteral(
        "QFrame#orderShipmentLoadingBox { background: #E6202833; border-radius: 10px; } QLabel { color: white; }"));
    _box->setMinimumWidth(240);
    _box->setMaximumWidth(420);
    auto* row = new QHBoxLayout(_box);
    row->setContentsMargins(20, 16, 12, 16);
    row->setSpacing(10);
    auto* icon = new QLabel(_box);
    icon->setObjectName(QStringLiteral("orderShipmentLoadingIcon"));
    icon->setPixmap(style()->standardIcon(QStyle::SP_BrowserReload).pixmap(16, 16));
    row->addWidget(icon);
    _message = new QLabel(QStringLiteral("正在加载节点信息…"), _box);
    _message->setObjectName(QStringLiteral("orderShipmentLoadingMessage"));
    _message->setWordWrap(true);
    row->addWidget(_message, 1);
    _close = new QPushButton(QStringLiteral("×"), _box);
    _close->setObjectName(QStringLiteral("orderShipmentLoadingClose"));
    _close->setFlat(true);
    _close->setFixedSize(22, 22);
    _close->hide();
    connect(_close, &QPushButton::clicked, this, [this] {
        if (WorkspaceDialogHandle* handle = WorkspaceDialogScope::maybeOf(this))
            handle->complete();
    });
    row->addWidget(_close, 0, Qt::AlignTop);
    outer->addWidget(_box, 0, Qt::AlignCenter);
    QPointer<OrderShipmentLoadingDialog> self(this);
    lookup.alive = [self] { return !self.isNull() && (!WorkspaceDialogScope::maybeOf(self) ||
                                                       WorkspaceDialogScope::maybeOf(self)->isAlive()); };
    startDetached(load(std::move(lookup)));
}

QCoro::Task<> OrderShipmentLoadingDialog::load(order_list::ShipmentLookup lookup) {
    QPointer<OrderShipmentLoadingDialog> self(this);
    order_list::ShipmentStock found;
    try {
        auto task = order_list::loadShipmentStock(_order, _realRootId, std::move(lookup));
        found = co_await std::move(task);
    } catch (...) {
        found.error = QStringLiteral("节点信息加载失败，请关闭后重试");
    }
    if (!self)
        co_return;
    _loading = false;
    if (found.stock && _builder) {
        _shipment = _builder(found.stock, _order, this);
        _box->hide();
        layout()->addWidget(_shipment);
        co_return;
    }
    auto* icon = _box->findChild<QLabel*>(QStringLiteral("orderShipmentLoadingIcon"));
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(16, 16));
    _message->setText(found.error.isEmpty() ? QStringLiteral("节点信息加载失败，请关闭后重试") : found.error);
    _close->show();
}

// ---- OrderListPage ----------------------------------------------------------------------------

OrderListPage::Ports OrderListPage::Ports::app() {
    Ports ports;
    ports.ship = [](OrderListPage& page, OrderVo order, std::optional<QString> realRootId) -> QCoro::Task<bool> {
        BlocProvider* provider = &page.provider();
        WorkspaceContentBuilder builder = [order, realRootId, provider](QWidget* parent) -> QWidget* {
            OrderShipmentLoadingDialog::ShipmentBuilder shipment = [](std::shared_ptr<StockVo> stock,
                                                                      const OrderVo& o, QWidget* host) {
                OrderDialogRequest request;
                request.kind = OrderDialogKind::ship;
                request.stockNode = std::move(stock);
                request.orders = {o};
                return router().screens().build(orderDialogContext(request), host);
            };
            return new OrderShipmentLoadingDialog(order, realRootId, order_list::ShipmentLookup::app(*provider),
                                                  std::move(shipment), parent);
        };
        auto dialog = page.listState().showListBusinessDialog(std::move(builder));
        const std::optional<QVariant> result = co_await std::move(dialog);
        co_return result && result->typeId() == QMetaType::Bool && result->toBool();
    };
    ports.edit = [](OrderListPage& page, OrderVo order) -> QCoro::Task<bool> {
        OrderDialogRequest request;
        request.kind = OrderDialogKind::edit;
        request.orders = {std::move(order)};
        WorkspaceContentBuilder builder = [request](QWidget* parent) {
            return router().screens().build(orderDialogContext(request), parent);
        };
        auto dialog = page.listState().showListBusinessDialog(std::move(builder));
        const std::optional<QVariant> result = co_await std::move(dialog);
        co_return result && result->typeId() == QMetaType::Bool && result->toBool();
    };
    ports.progress = [](OrderListPage& page, OrderVo order, std::optional<QString> realRootId) -> QCoro::Task<bool> {
        auto changed = std::make_shared<bool>(false);
        WorkspaceContentBuilder builder = [order, realRootId, changed](QWidget* parent) -> QWidget* {
            auto* view = new OrderProgressView(order, realRootId, changed, parent);
            return orderListBounded(view, parent, 0.8, 0.9);
        };
        auto dialog = page.listState().showListBusinessDialogOrPage(std::move(builder));
        co_await std::move(dialog);
        co_return *changed;
    };
    ports.movements = [](OrderListPage& page, OrderVo order) -> QCoro::Task<> {
        RoutePageContext context;
        context.screen = QStringLiteral("AllocOrderListPage");
        context.path = QStringLiteral("/allocation");
        context.location = context.path;
        context.arguments.insert(QStringLiteral("simple#orderId"), order.id.value_or(QString()));
        WorkspaceContentBuilder builder = [context](QWidget* parent) {
            return orderListBounded(router().screens().build(context, parent), parent, 0.9, 0.9);
        };
        auto dialog = page.listState().showListBusinessDialogOrPage(std::move(builder));
        co_await std::move(dialog);
    };
    ports.changeLog = [](OrderListPage& page, OrderVo order) -> QCoro::Task<> {
        auto dao = std::make_shared<ChangeLogDao>(AppDio::instance());
        const QString id = order.id.value_or(QString());
        ChangeLogController::Loader loader = [dao, id] { return dao->order(id); };
        ChangeLogServices services = ChangeLogServices::app(page.provider(), dao);
        auto dialog = page.listState().showListBusinessDialog([loader, services](QWidget* parent) -> QWidget* {
            return new ChangeLogDialog(loader, services, parent);
        });
        co_await std::move(dialog);
    };
    ports.create = [](OrderListPage&) -> QCoro::Task<bool> {
        QFuture<QVariant> result = router().push(QStringLiteral("/orders/add"));
        const QVariant returned = co_await result;
        co_return returned.typeId() == QMetaType::Bool && returned.toBool();
    };
    ports.import = [](OrderListPage& page) -> QCoro::Task<> {
        auto dialog = page.listState().showListBusinessDialog(
            [](QWidget* parent) -> QWidget* { return new ExcelImporter(1, AppClock::system(), ExcelFileDialogs::platform(), parent); });
        co_await std::move(dialog);
    };
    return ports;
}

OrderListPage::OrderListPage(BlocProvider& provider, AppClock& clock, std::shared_ptr<ItemVo> item,
                             std::optional<SearchDataSnapshot> snapshot, Ports ports, QWidget* parent)
    : QWidget(parent)
    , _provider(provider)
    , _ports(std::move(ports))
    , _orderProps(provider.userDetailBLoC().getProps(QStringLiteral("order_content")))
    , _itemProps(provider.userDetailBLoC().getProps(QStringLiteral("item_extend")))
    , _hasResource(provider.userDetailBLoC().hasResource(QStringLiteral("biz_order_r")))
    , _hasOrderPriceR(provider.userDetailBLoC().hasResource(QStringLiteral("biz_order_price_r")))
    , _cached(!snapshot)
    , _now(clock.now())
    , _listState(this)
    , _holder(SearchDataHolder::create())
    , _conditions(order_list::conditions()) {
    setObjectName(QStringLiteral("orderListPage"));
    _listState.didChangeDependencies();
    if (item && item->id)
        _holder->add(std::make_shared<LocalSearchVo>(QStringLiteral("simple#itemId"), item, QStringLiteral("产品")));

    const QList<DataColumn> columns = tableColumns();
    _minTableWidth = 90;
    for (const DataColumn& c : columns)
        _minTableWidth += c.width > 0 ? c.width : 100;
    for (const PropDefineVo& p : orderListListed(_itemProps))
        _minTableWidth += order_list::flexibleMinWidth(p.listWidth ? p.listWidth : (p.width ? std::optional<double>(*p.width * 0.8) : std::nullopt)) - 100;
    for (const PropDefineVo& p : orderListListed(_orderProps))
        _minTableWidth += order_list::flexibleMinWidth(p.listWidth ? p.listWidth : (p.width ? std::optional<double>(*p.width * 0.8) : std::nullopt)) - 100;

    if (snapshot)
        _holder->replaceFromSnapshot(*snapshot);

    const std::vector<PropDefineVo> itemProps = orderListListed(_itemProps);
    const std::vector<PropDefineVo> orderProps = orderListListed(_orderProps);
    const CustomizePropContext propContext = CustomizePropContext::app();
    DataRowsBuilder rows = [itemProps, orderProps, propContext, &provider](BasicDataSourceAsync&,
                                                                           const std::vector<JsonObject>& records) {
        QList<DataTableRow> out;
        LocalBLoC* items = provider.local(QStringLiteral("item"));
        LocalBLoC* customers = provider.local(QStringLiteral("customer"));
        for (const JsonObject& record : records) {
            const OrderVo order = OrderVo::fromJson(JsonValue(record));
            QStringList cells{QString()};
            ItemVo product;
            if (items && order.itemId) {
                if (const auto known = std::dynamic_pointer_cast<ItemVo>(items->get(order.itemId)))
                    product = *known;
            }
            for (const PropDefineVo& p : itemProps) {
                const BasicPropBuilder* builder = CustomizePropFactory::builderOf(p);
                cells << (builder ? builder->viewText(p, product, propContext) : QString());
            }
            cells << QString()
                  << (customers && order.customerId ? customers->getVoName(order.customerId) : QString());
            // "数量" to "日期" are controls.
            for (int i = 0; i < 7; ++i)
                cells << QString();
            for (const PropDefineVo& p : orderProps) {
                const BasicPropBuilder* builder = CustomizePropFactory::builderOf(p);
                cells << (builder ? builder->viewText(p, order, propContext) : QString());
            }
            cells << order.processMemo.value_or(QString()) << order.memo.value_or(QString()) << QString() << QString();
            out.append(DataTableRow{record, cells});
        }
        return out;
    };
    _source = DataSourceFactory::instance().getDataSource(TableId::OrderList, _cached, _hasResource, this,
                                                          QStringLiteral("biz/order/r/list.ajax"), std::move(rows),
                                                          _holder);

    const ListPageFrame frame = makeListPageFrame(this, QStringLiteral("orderList"));
    QWidget* background = frame.background;
    QWidget* panel = frame.panel;
    QVBoxLayout* column = frame.column;

    TableSearchAreaConfig search;
    search.dataSource = _source.get();
    search.searchDataHolder = _holder;
    search.moreConditions = _conditions;
    search.context = listSearchContext(provider, clock);
    search.itemsBuilder = [this, context = search.context](QWidget* parent) {
        auto refresh = [source = std::weak_ptr<BasicDataSourceAsync>(_source)] {
            if (auto s = source.lock())
                s->refreshDatasource();
        };
        QWidget* series = makeSearchLocalVo(_holder, QStringLiteral("simple#typeId"), QStringLiteral("系列"),
                                            QStringLiteral("series"), QStringLiteral("产品系列查询"), refresh,
                                            context, {}, parent);
        series->setFixedWidth(200);
        QWidget* customer = makeSearchLocalVo(_holder, QStringLiteral("simple#customerId"), QStringLiteral("客户"),
                                              QStringLiteral("customer"), QStringLiteral("客户查询"), refresh,
                                              context, {}, parent);
        customer->setFixedWidth(200);
        SearchItemConfig product;
        product.idKey = QStringLiteral("simple#itemId");
        product.textKey = QStringLiteral("itemId#itemName");
        product.searchDataHolder = _holder.get();
        product.onSearch = refresh;
        product.placeholder = QStringLiteral("产品名称查询");
        auto* item = new SearchItem(std::move(product), parent);
        item->setFixedWidth(200);
        auto* code = new OrderCodeSearch(_holder, _source.get(), parent);
        code->setFixedWidth(250);
        QWidget* hasDate = makeSearchDictionary(_holder, QStringLiteral("hasFinishDate"), QStringLiteral("发货日期"),
                                                QStringLiteral("biz_order_has_finish_date"),
                                                QStringLiteral("发货日期:全部"), refresh, context, std::nullopt, parent);
        hasDate->setFixedWidth(215);
        return QList<QWidget*>{series, customer, item, code, hasDate};
    };
    search.actions = [this](QWidget* parent) {
        QList<QWidget*> out;
        _create = new QPushButton(QStringLiteral("创建订单"), parent);
        _create->setObjectName(QStringLiteral("orderListCreate"));
        _create->setProperty("buttonStyle", QStringLiteral("filled"));
        QPointer<OrderListPage> self(this);
        connect(_create, &QPushButton::clicked, this, [self] {
            if (!self || !self->_ports.create)
                return;
            startDetached([](QPointer<OrderListPage> page) -> QCoro::Task<> {
                auto task = page->_ports.create(*page);
                const bool saved = co_await std::move(task);
                if (page && saved)
                    page->reload();
            }(self));
        });
        out << _create;
        auto* import = new QPushButton(parent);
        import->setObjectName(QStringLiteral("orderListImport"));
        import->setToolTip(QStringLiteral("导入"));
        import->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
        connect(import, &QPushButton::clicked, this, [self] {
            if (!self || !self->_ports.import)
                return;
            startDetached([](QPointer<OrderListPage> page) -> QCoro::Task<> {
                auto task = page->_ports.import(*page);
                co_await std::move(task);
                if (page)
                    page->reload();
            }(self));
        });
        out << import;
        if (_hasResource) {
            _export = makeListExportButton(
                {QStringLiteral("orderListExport"), 101, QStringLiteral("biz/order/r/list.ajax"), _holder,
                 [this] { return _source->total(); }},
                _listState, _provider, parent);
            out << _export;
        }
        return out;
    };
    _searchArea = new TableSearchArea(search, panel);
    column->addWidget(_searchArea);

    BasicDataTableConfig table;
    table.source = _source.get();
    table.columns = columns;
    table.hasResource = _hasResource;
    table.minWidth = _minTableWidth;
    table.fontSize = 13;
    table.dataRowHeight = 52;
    _table = new BasicDataTable(table, clock, panel);
    PaintedCellLookups(_provider).follow(_table->view()->viewport());
    column->addWidget(_table, 1);
    // The totals of the current search under the table.
    TotalSummaryConfig totalsConfig;
    totalsConfig.url = QStringLiteral("biz/order/r/sum.ajax");
    totalsConfig.entries = {{QStringLiteral("合计数量"), QStringLiteral("realAmountSum")},
                            {QStringLiteral("发货数"), QStringLiteral("actualAmountSum")},
                            {QStringLiteral("待发数"), QStringLiteral("watingAmountSum")},
                            {QStringLiteral("退回数"), QStringLiteral("returnAmountSum")},
                            {QStringLiteral("合计金额"), QStringLiteral("totalPriceSum")}};
    totalsConfig.leadingGap = 250;
    column->addWidget(TotalSummary::loadingOnSearch(std::move(totalsConfig), _holder, panel));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_listState.workspaceListContent(background));
}

OrderListPage::~OrderListPage() {
    // The table follows the source until it goes: it goes first.
    delete _table;
    if (_cached)
        DataSourceFactory::instance().removeDataSource(TableId::OrderList, this);
    _source->dispose();
}

QList<DataColumn> OrderListPage::tableColumns() {
    const auto text = [](const QString& label, int width = 0) {
        DataColumn c;
        c.label = label;
        c.width = width;
        return c;
    };
    // Cells are painted; the one cell under the pointer gets a widget for its rich tooltip.
    const auto lookups = std::make_shared<PaintedCellLookups>(_provider);
    BlocProvider* provider = &_provider;
    const auto itemOf = [provider](const DataTableRow& row) -> std::shared_ptr<const ItemVo> {
        const QString id = orderListText(row.record, u"itemId");
        LocalBLoC* items = provider->local(QStringLiteral("item"));
        return id.isEmpty() || !items ? nullptr : std::dynamic_pointer_cast<const ItemVo>(items->get(id));
    };
    QList<DataColumn> out;
    DataColumn product = text(QStringLiteral("产品"), 250);
    product.cell = [lookups, itemOf](const DataTableRow& row, int) {
        // The item's thumbnail, then its name over its series.
        const QString id = orderListText(row.record, u"itemId");
        const std::shared_ptr<const ItemVo> item = itemOf(row);
        DataCell cell;
        cell.picture = item ? item->picPath.value_or(QString()) : QString();
        DataCellRun name;
        name.text = lookups->localName(QStringLiteral("item"), id.isEmpty() ? std::nullopt : std::optional<QString>(id))
                        .value_or(QString());
        DataCellRun series;
        series.text = item ? lookups->localName(QStringLiteral("series"), item->typeId).value_or(QString()) : QString();
        series.color = QColor(0x96, 0x9C, 0xA6);
        series.pixelSize = 12;
        cell.lines = {{name}, {series}};
        return cell;
    };
    product.cellHover = [itemOf](const DataTableRow& row, QWidget* parent) -> QWidget* {
        const std::shared_ptr<const ItemVo> item = itemOf(row);
        if (!item)
            return nullptr;
        auto* host = new QWidget(parent);
        auto* line = new QHBoxLayout(host);
        line->setContentsMargins(4, 0, 4, 0);
        line->setSpacing(12);
        ImagePreviewConfig config;
        config.picPath = item->picPath.value_or(QString());
        config.size = 32;
        line->addWidget(new ImagePreview(config, host), 0, Qt::AlignVCenter);
        line->addWidget(new ShowItemMessage(new QWidget, item, AppClock::system(), host), 1);
        return host;
    };
    out << product;
    for (const PropListColumn& c : CustomizePropUtils::getDataColumns(_itemProps))
        out << text(c.title);
    DataColumn code = text(QStringLiteral("订单号"), 120);
    code.cell = [lookups](const DataTableRow& row, int) {
        DataCellRun number;
        number.text = orderListText(row.record, u"code");
        const QString creator = orderListText(row.record, u"createUserId");
        DataCellRun user;
        user.text = lookups->localName(QStringLiteral("user"),
                                       creator.isEmpty() ? std::nullopt : std::optional<QString>(creator))
                        .value_or(QString());
        user.pixelSize = 12;
        DataCellLine second{user};
        if (row.record.value(u"createByAi").isBool() && row.record.value(u"createByAi").toBool()) {
            DataCellRun ai;
            ai.text = QStringLiteral("AI");
            ai.background = QColor(0xE8, 0xF0, 0xFE);
            ai.color = QColor(0x24, 0x59, 0xA6);
            ai.pixelSize = 10;
            ai.weight = 600;
            ai.toolTip = QStringLiteral("AI 代创建");
            second << ai;
        }
        DataCell cell;
        cell.lines = {{number}, second};
        return cell;
    };
    out << code << text(QStringLiteral("客户"));
    const auto number = [&text, lookups](const QString& label,
                                         std::function<std::optional<Decimal>(const OrderVo&)> value) {
        DataColumn c = text(label, 110);
        c.numeric = true;
        c.cell = [value, lookups](const DataTableRow& row, int) {
            const OrderVo order = OrderVo::fromJson(JsonValue(row.record));
            const std::optional<Decimal> amount = value(order);
            DataCell cell;
            cell.lines = {lookups->itemNumber(amount ? std::nullopt : order.number, amount, order.unitId)};
            return cell;
        };
        c.cellToolTip = [value, lookups](const DataTableRow& row) {
            const OrderVo order = OrderVo::fromJson(JsonValue(row.record));
            const std::optional<Decimal> amount = value(order);
            return lookups->itemNumberToolTip(amount ? std::nullopt : order.number, amount, order.unitId);
        };
        return c;
    };
    out << number(QStringLiteral("数量"), [](const OrderVo& o) { return o.realAmount; })
        << number(QStringLiteral("发货数"), [](const OrderVo& o) { return o.actualAmount; })
        << number(QStringLiteral("待发数"), [](const OrderVo& o) { return std::optional<Decimal>(order_list::waitingAmount(o)); })
        << number(QStringLiteral("退货数"), [](const OrderVo& o) { return o.returnAmount; });
    DataColumn price = text(QStringLiteral("金额"), 100);
    price.numeric = true;
    const bool canSee = _hasOrderPriceR;
    price.cell = [canSee, provider](const DataTableRow& row, int) {
        // A unit price over its total, or "无权限" without the price right.
        const OrderVo order = OrderVo::fromJson(JsonValue(row.record));
        const bool revoked = order.sts == u"R";
        const auto run = [revoked](const QString& shown, const QColor& color, int weight) {
            DataCellRun r;
            r.text = shown;
            r.color = revoked ? QColor(0xB0, 0xB4, 0xBA) : color;
            r.weight = weight;
            r.strike = revoked;
            return r;
        };
        DataCell cell;
        if (!canSee) {
            cell.lines = {{run(QStringLiteral("无权限"), QColor(0x97, 0x95, 0x93), 0)}};
            return cell;
        }
        if (!order.singlePrice)
            return cell;
        QString first = NumUtils::DecimalToString(order.singlePrice) + QStringLiteral(" 元");
        if (order.pricingUnitId)
            if (const BasicLocalVoPtr unit = provider->unitBloc().get(*order.pricingUnitId); unit && !unit->vname().isEmpty())
                first += QStringLiteral("/") + unit->vname();
        const Decimal total = order.totalPrice ? order.totalPrice->abs() : Decimal(0);
        cell.lines = {{run(first, QColor(0x79, 0x77, 0x75), 0)},
                      {run(NumUtils::DecimalToString(total) + QStringLiteral(" 元"), QColor(), 600)}};
        return cell;
    };
    out << price;
    DataColumn tax = text(QStringLiteral("是否含税"), 70);
    tax.cell = [lookups](const DataTableRow& row, int) {
        const QString value = orderListText(row.record, u"taxIncluded");
        DataCellRun shown = lookups->dictionaryText(QStringLiteral("biz_order_tax_included"),
                                                    value.isEmpty() ? std::nullopt : std::optional<QString>(value));
        shown.color = QColor();
        DataCell cell;
        cell.lines = {{shown}};
        return cell;
    };
    out << tax;
    DataColumn date = text(QStringLiteral("日期"), 140);
    const QDateTime now = _now;
    date.cell = [now](const DataTableRow& row, int) {
        const OrderVo order = OrderVo::fromJson(JsonValue(row.record));
        const order_list::DeliveryState due = order_list::deliveryState(order.finishDate, now, order.sts);
        DataCellRun finishLabel;
        finishLabel.text = QStringLiteral("发货：");
        DataCellRun finish;
        finish.text = (due.overdue ? QStringLiteral("⚠") : QString()) + due.text;
        finish.color = due.color ? *due.color : QColor(0x17, 0x20, 0x33);
        DataCellRun publish;
        publish.text = QStringLiteral("下单：") + order.publishDate.value_or(QString());
        publish.color = QColor(0x8A, 0x8F, 0x98);
        publish.pixelSize = 12;
        DataCell cell;
        cell.lines = {{finishLabel, finish}, {publish}};
        return cell;
    };
    out << date;
    for (const PropListColumn& c : CustomizePropUtils::getDataColumns(_orderProps))
        out << text(c.title);
    out << text(QStringLiteral("工艺说明")) << text(QStringLiteral("备注"));
    DataColumn sts = text(QStringLiteral("状态"), 75);
    sts.cell = [lookups](const DataTableRow& row, int) {
        const QString value = orderListText(row.record, u"sts");
        DataCell cell;
        const DataCellRun chip = lookups->dictionaryChip(QStringLiteral("biz_order_sts"),
                                                         value.isEmpty() ? std::nullopt : std::optional<QString>(value));
        if (!chip.text.isEmpty())
            cell.lines = {{chip}};
        return cell;
    };
    out << sts;
    DataColumn actions = text(QStringLiteral("操作"), 235);
    QPointer<OrderListPage> self(this);
    actions.cell = [self](const DataTableRow& row, int) {
        DataCell cell;
        if (self)
            cell.actions = self->rowActions(row);
        return cell;
    };
    out << actions;
    return out;
}

QList<RowButtonItem> OrderListPage::rowActions(const DataTableRow& row) {
    QPointer<OrderListPage> self(this);
    const JsonObject record = row.record;
    const QString sts = orderListText(record, u"sts");
    QList<RowButtonItem> items;
    for (const order_list::RowAction& action :
         order_list::rowActions(sts.isEmpty() ? std::nullopt : std::optional<QString>(sts))) {
        RowButtonItem item;
        item.label = action.label;
        item.inMore = action.inMore;
        item.disabled = !action.enabled;
        const QString label = action.label;
        item.onPressed = [self, label, record] { return orderListRun(self, label, record); };
        items << item;
    }
    return items;
}

void OrderListPage::reload() {
    if (_listState.workspaceReadAlive())
        _source->refreshDatasource();
}

std::optional<QString> OrderListPage::realRootOf(const OrderVo& order) const {
    LocalBLoC* items = _provider.local(QStringLiteral("item"));
    if (!items || !order.itemId)
        return std::nullopt;
    const auto item = std::dynamic_pointer_cast<ItemVo>(items->get(order.itemId));
    return item ? item->realRootId : std::nullopt;
}

QCoro::Task<> OrderListPage::post(order_list::StatusPost post, QString id) {
    QPointer<OrderListPage> self(this);
    auto request = DaoUtils::postByUrl(post.path, post.question, JsonObject{{QStringLiteral("listid"), id}}, post.title);
    const std::optional<CommonMessage> reply = co_await std::move(request);
    if (self && reply && reply->success)
        self->reload();
}

QCoro::Task<> OrderListPage::runAction(QString label, JsonObject row) {
    QPointer<OrderListPage> self(this);
    const OrderVo order = OrderVo::fromJson(JsonValue(row));
    if (const auto status = order_list::statusPost(label)) {
        auto task = post(*status, order.id.value_or(QString()));
        co_await std::move(task);
        co_return;
    }
    bool reloadAfter = false;
    if (label == u"查看进度" && _ports.progress) {
        auto task = _ports.progress(*this, order, realRootOf(order));
        reloadAfter = co_await std::move(task);
    } else if (label == u"发货" && _ports.ship) {
        auto task = _ports.ship(*this, order, realRootOf(order));
        reloadAfter = co_await std::move(task);
    } else if (label == u"编辑" && _ports.edit) {
        auto task = _ports.edit(*this, order);
        reloadAfter = co_await std::move(task);
    } else if (label == u"变更记录" && _ports.changeLog) {
        auto task = _ports.changeLog(*this, order);
        co_await std::move(task);
    } else if (label == u"流转记录" && _ports.movements) {
        auto task = _ports.movements(*this, order);
        co_await std::move(task);
    }
    if (self && reloadAfter)
        self->reload();
}

void OrderListPage::registerRoute(RoutePageRegistry& screens) {
    screens.registerScreen(QStringLiteral("OrderListPage"), [](const RoutePageContext& context, QWidget* parent) -> QWidget* {
        BlocProvider& provider = BlocProvider::of(parent);
        std::shared_ptr<ItemVo> item;
        const QString itemId = context.arguments.value(QStringLiteral("itemId")).toString();
        if (!itemId.isEmpty()) {
            if (LocalBLoC* items = provider.local(QStringLiteral("item")))
                item = std::dynamic_pointer_cast<ItemVo>(items->get(itemId));
            if (!item) {
                item = std::make_shared<ItemVo>();
                item->id = itemId;
            }
        }
        return new OrderListPage(provider, AppClock::system(), std::move(item), std::nullopt, Ports::app(), parent);
    });
}
