#include "pages/desktop/stock/stock_list_page.h"

#include "pages/desktop/table/list_page_frame.h"

#include "components/common/search_data/search_data_holder.h"
#include "components/desktop/allocation/allocation_actions.h"
#include "components/desktop/basic/item/image_preview.h"
#include "components/desktop/basic/item/show_item.h"
#include "components/desktop/basic/search_item.h"
#include "components/desktop/basic/show_basic.h"
#include "components/desktop/common/clickable_frame.h"
#include "components/desktop/data_table/basic_data_source_async.h"
#include "components/desktop/data_table/basic_data_table.h"
#include "components/desktop/data_table/painted_cells.h"
#include "components/desktop/data_table/table_search_area.h"
#include "components/desktop/data_table/total_summary.h"
#include "components/desktop/navigation/navigator.h"
#include "components/desktop/navigation/route_page_registry.h"
#include "components/desktop/navigation/router.h"
#include "components/desktop/product/drawer/order_right_drawer.h"
#include "components/desktop/product/node_evo/operation/node_operation_launcher.h"
#include "components/desktop/product/node_evo/parts/batch_tooltips.h"
#include "model/biz/item_vo.h"
#include "model/biz/stock_vo.h"
#include "pages/desktop/table/workspace_list_state.h"
#include "state/bloc_provider.h"
#include "state/local_bloc.h"
#include "state/user_detail_bloc.h"
#include "utils/app_clock.h"
#include "utils/detached_task.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

namespace {

QCoro::Task<> stockListRun(QPointer<StockListPage> page, QString label, JsonObject row) {
    if (!page)
        co_return;
    auto task = page->runAction(std::move(label), std::move(row));
    co_await std::move(task);
}

// Which card button's opener an action uses.
std::optional<NodeCardButtonId> stockListOpener(const QString& label) {
    if (label == u"盘亏")
        return NodeCardButtonId::inventoryLoss;
    if (label == u"盘盈")
        return NodeCardButtonId::inventoryProfit;
    if (label == u"订单发货")
        return NodeCardButtonId::sendOrder;
    if (label == u"发货")
        return NodeCardButtonId::directCustomerShipment;
    if (label == u"订单退货")
        return NodeCardButtonId::returnOrder;
    if (label == u"退货")
        return NodeCardButtonId::directCustomerReturn;
    if (label == u"查看派单记录")
        return NodeCardButtonId::taskRecords;
    return std::nullopt;
}

// The record views open at most 90 % of the screen each way.
QWidget* stockListBounded(QWidget* page, QWidget* parent) {
    if (QScreen* display = parent->screen())
        page->setMaximumSize(display->availableSize() * 0.9);
    return page;
}

RowButtonItem stockListAction(const QString& label, std::function<QCoro::Task<>()> onPressed, bool disabled = false,
                              bool inMore = false) {
    RowButtonItem item;
    item.label = label;
    item.onPressed = std::move(onPressed);
    item.disabled = disabled;
    item.inMore = inMore;
    return item;
}

}  // namespace

// ---- pure pieces ------------------------------------------------------------------------------

QList<RowButtonItem> stock_list::buildFinalStockShipmentActions(
    bool sendAnywhere, bool orderlessShipment, const std::optional<QString>& finalItemId, bool mayReturn, bool mayShip,
    std::function<QCoro::Task<>()> onDirectReturn, std::function<QCoro::Task<>()> onDirectShipment,
    std::function<QCoro::Task<>()> onOrderReturn, std::function<QCoro::Task<>()> onOrderShipment) {
    QList<RowButtonItem> out;
    const bool final = finalItemId.has_value();
    if (mayShip && (sendAnywhere || final)) {
        RowButtonItem item = stockListAction(QStringLiteral("订单发货"), std::move(onOrderShipment));
        item.shipment = true;
        out << item;
    }
    if (mayShip && orderlessShipment && final) {
        RowButtonItem item = stockListAction(QStringLiteral("发货"), std::move(onDirectShipment));
        item.shipment = true;
        out << item;
    }
    if (mayReturn && final) {
        out << stockListAction(QStringLiteral("订单退货"), std::move(onOrderReturn), false, true);
        out << stockListAction(QStringLiteral("退货"), std::move(onDirectReturn), false, true);
    }
    return out;
}

QList<RowButtonItem> stock_list::buildStockRowActions(QList<RowButtonItem> actions,
                                                      const std::optional<QString>& finalItemId) {
    if (!finalItemId)
        return actions;
    QList<RowButtonItem> out;
    for (const RowButtonItem& a : actions) {
        if (a.shipment)
            out << a;
    }
    for (const RowButtonItem& a : actions) {
        if (!a.shipment && a.inMore)
            out << a;
    }
    for (const RowButtonItem& a : actions) {
        if (!a.shipment && !a.inMore) {
            RowButtonItem copy = a;
            copy.inMore = true;
            out << copy;
        }
    }
    return out;
}

QList<RowButtonItem> stock_list::rowActions(const StockVo& record, const RowContext& context,
                                            const std::function<QCoro::Task<>(QString label)>& run) {
    const auto press = [run](const QString& label) -> std::function<QCoro::Task<>()> {
        return [run, label] { return run(label); };
    };
    const auto permitted = [&](const QString& right, const QString& key) {
        return context.hasPermission && context.hasPermission(right, record.managedAreaId, key);
    };
    const bool hasItems = record.itemIds && !record.itemIds->isEmpty();
    // Inventory changes need the node card's own right, and a product to count for.
    const bool mayCount = hasItems && permitted(QStringLiteral("biz_allocation_pw"), QStringLiteral("inventory"));
    QList<RowButtonItem> actions{stockListAction(QStringLiteral("盘亏"), press(QStringLiteral("盘亏")), !mayCount),
                                 stockListAction(QStringLiteral("盘盈"), press(QStringLiteral("盘盈")), !mayCount)};
    if (record.itemId) {
        const bool known = context.itemKnown && context.itemKnown(*record.itemId);
        actions << stockListAction(QStringLiteral("添加订单"), press(QStringLiteral("添加订单")), !known);
    }
    actions << buildFinalStockShipmentActions(
        context.sendAnywhere, context.orderlessShipment, record.itemId,
        permitted(QStringLiteral("biz_allocation_w"), QStringLiteral("order")),
        permitted(QStringLiteral("biz_allocation_sw"), QStringLiteral("order")), press(QStringLiteral("退货")),
        press(QStringLiteral("发货")), press(QStringLiteral("订单退货")), press(QStringLiteral("订单发货")));
    actions << stockListAction(QStringLiteral("查看流转记录"), press(QStringLiteral("查看流转记录")));
    if (context.mayReadTasks)
        actions << stockListAction(QStringLiteral("查看派单记录"), press(QStringLiteral("查看派单记录")));
    if (record.type != u"Outsource" && record.type != u"Purchase")
        actions << stockListAction(QStringLiteral("员工加工记录"), press(QStringLiteral("员工加工记录")));
    return buildStockRowActions(std::move(actions), record.itemId);
}

Decimal stock_list::distributedAmount(const StockVo& record) {
    return record.availableStockAmount - record.stockAmount;
}

QList<ConditionPropPtr> stock_list::conditions() {
    return {makeDictionaryConditionProp(QStringLiteral("basic_node_type"), QStringLiteral("节点类型"), QStringLiteral("type")),
            makeLocalVoConditionProp(QStringLiteral("series"), QStringLiteral("系列"), QStringLiteral("typeId")),
            makeDecimalConditionProp(QStringLiteral("结存数"), QStringLiteral("stockAmount")),
            makeDecimalConditionProp(QStringLiteral("不良数"), QStringLiteral("badAmount")),
            makeDecimalConditionProp(QStringLiteral("已转交数"), QStringLiteral("distributedAmount")),
            makeDecimalConditionProp(QStringLiteral("可用数量\r\n(结存+转交)"), QStringLiteral("availableStockAmount")),
            makeDecimalConditionProp(QStringLiteral("毛需求数"), QStringLiteral("needAmount")),
            makeDecimalConditionProp(QStringLiteral("净需求数"), QStringLiteral("lackedAmount")),
            makeTextConditionProp(QStringLiteral("部件名"), QStringLiteral("partName")),
            makeLocalVoConditionProp(QStringLiteral("materialSeries"), QStringLiteral("物料材质"), QStringLiteral("seriesId")),
            makeLocalVoConditionProp(QStringLiteral("materialType"), QStringLiteral("物料类型"),
                                     QStringLiteral("materialTypeId"))};
}

QWidget* stock_list::nodeNameCell(const std::optional<QString>& type, const QString& name,
                                  const std::optional<QString>& partName, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* line = new QHBoxLayout(box);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    if (type) {
        auto* badge = new ShowDic(QStringLiteral("basic_node_type"), type, true, ShowBasicOptions{}, box);
        badge->setObjectName(QStringLiteral("nodeNameCellType"));
        line->addWidget(badge);
    }
    auto* label = new QLabel(nodeNameText(name, partName), box);
    label->setObjectName(QStringLiteral("nodeNameCellName"));
    line->addWidget(label, 1);
    return box;
}

QString stock_list::nodeNameText(const QString& name, const std::optional<QString>& partName) {
    return partName && !partName->isEmpty() ? name + QLatin1Char('-') + *partName : name;
}

QStringList stock_list::columnLabels() {
    return {QStringLiteral("图片"),   QStringLiteral("产品/物料"), QStringLiteral("节点"),   QStringLiteral("辖区"),
            QStringLiteral("结存数"), QStringLiteral("已转交数"),  QStringLiteral("不良数"), QStringLiteral("毛需求"),
            QStringLiteral("净需求"), QStringLiteral("已派单数"),  QStringLiteral("操作")};
}

std::optional<QString> stock_list::routeStockType(const QVariantMap& arguments) {
    const QString type = arguments.value(QStringLiteral("stockType")).toString();
    return type.isEmpty() ? std::nullopt : std::optional<QString>(type);
}

QList<SearchVoPtr> stock_list::routeConditions(const QVariantMap& arguments) {
    const QVariantMap preset = arguments.value(QStringLiteral("presetCondition")).toMap();
    if (preset.value(QStringLiteral("kind")).toString() != u"decimal")
        return {};
    const std::optional<Decimal> value = Decimal::parse(preset.value(QStringLiteral("value")).toString());
    return {std::make_shared<DecimalSearchVo>(preset.value(QStringLiteral("key")).toString(),
                                              preset.value(QStringLiteral("label")).toString(), value)};
}

// ---- StockListPage ----------------------------------------------------------------------------

StockListPage::StockListPage(BlocProvider& provider, AppClock& clock, std::optional<QString> stockType,
                             QList<SearchVoPtr> initialConditions, std::optional<SearchDataSnapshot> snapshot,
                             QWidget* parent)
    : QWidget(parent)
    , _provider(provider)
    , _listState(this)
    , _holder(SearchDataHolder::create())
    , _conditions(stock_list::conditions()) {
    setObjectName(QStringLiteral("stockListPage"));
    _listState.didChangeDependencies();
    if (stockType)
        _holder->searchParames().insert(stock_list::kStockTypeParam, JsonValue(*stockType));
    if (!initialConditions.isEmpty())
        _holder->addAll(initialConditions);
    if (snapshot)
        _holder->replaceFromSnapshot(*snapshot);

    DataRowsBuilder rows = [&provider](BasicDataSourceAsync&, const std::vector<JsonObject>& records) {
        QList<DataTableRow> out;
        LocalBLoC* areas = provider.local(QStringLiteral("managedArea"));
        for (const JsonObject& record : records) {
            const StockVo stock = StockVo::fromJson(JsonValue(record));
            QStringList cells{QString(), QString(), QString(),
                              areas && stock.managedAreaId ? areas->getVoName(stock.managedAreaId) : QString()};
            for (int i = 0; i < 7; ++i)
                cells << QString();
            out.append(DataTableRow{record, cells});
        }
        return out;
    };
    _source = new BasicDataSourceAsync(true, QStringLiteral("biz/stock/r/list.ajax"), std::move(rows), _holder, {}, this);

    const ListPageFrame frame = makeListPageFrame(this, QStringLiteral("stockList"));
    QWidget* background = frame.background;
    QWidget* panel = frame.panel;
    QVBoxLayout* column = frame.column;

    TableSearchAreaConfig search;
    search.dataSource = _source;
    search.searchDataHolder = _holder;
    search.moreConditions = _conditions;
    search.context = listSearchContext(provider, clock);
    search.itemsBuilder = [this, context = search.context](QWidget* parent) {
        auto refresh = [source = QPointer<BasicDataSourceAsync>(_source)] {
            if (source)
                source->refreshDatasource();
        };
        QWidget* series = makeSearchLocalVo(_holder, stock_list::kTypeIdKey, QStringLiteral("系列"),
                                            QStringLiteral("series"), QStringLiteral("产品系列查询"), refresh,
                                            context, {}, parent);
        series->setFixedWidth(200);
        SearchItemConfig product;
        product.idKey = stock_list::kItemIdKey;
        product.textKey = stock_list::kItemNameKey;
        product.searchDataHolder = _holder.get();
        product.onSearch = refresh;
        product.placeholder = QStringLiteral("产品查询");
        product.textSearch = true;
        auto* item = new SearchItem(std::move(product), parent);
        item->setFixedWidth(200);
        QWidget* material = makeSearchLocalVo(_holder, QStringLiteral("simple#materialTypeId"),
                                              QStringLiteral("物料类型"), QStringLiteral("materialType"),
                                              QStringLiteral("物料类型查询"), refresh, context, {}, parent);
        material->setFixedWidth(200);
        QWidget* type = makeSearchDictionary(_holder, QStringLiteral("simple#type"), QStringLiteral("节点类型"),
                                             QStringLiteral("basic_node_type"), QStringLiteral("节点类型查询"), refresh,
                                             context, std::nullopt, parent);
        type->setFixedWidth(220);
        QWidget* area = makeSearchLocalVo(_holder, QStringLiteral("simple#managedAreaId"), QStringLiteral("辖区"),
                                          QStringLiteral("managedArea"), QStringLiteral("辖区查询"), refresh, context,
                                          {}, parent);
        area->setFixedWidth(200);
        auto* name = new SearchText(_holder, QStringLiteral("like#name#3"), QStringLiteral("节点查询"),
                                    QStringLiteral("节点名称查询"), refresh, {}, parent);
        name->setObjectName(QStringLiteral("stockListQuick-like#name#3"));
        name->setFixedWidth(200);
        return QList<QWidget*>{series, item, material, type, area, name};
    };
    search.actions = [this](QWidget* parent) {
        _export = makeListExportButton(
            {QStringLiteral("stockListExport"), 112, QStringLiteral("biz/stock/r/list.ajax"), _holder,
             [this] { return _source->total(); }},
            _listState, _provider, parent);
        return QList<QWidget*>{_export};
    };
    _searchArea = new TableSearchArea(search, panel);
    column->addWidget(_searchArea);

    BasicDataTableConfig table;
    table.source = _source;
    table.columns = tableColumns(clock);
    table.hasResource = true;
    table.minWidth = 1300;
    table.fontSize = 13;
    table.dataRowHeight = 52;
    _table = new BasicDataTable(table, clock, panel);
    PaintedCellLookups(_provider).follow(_table->view()->viewport());
    column->addWidget(_table, 1);
    TotalSummaryConfig totalsConfig;
    totalsConfig.url = QStringLiteral("biz/stock/r/sum.ajax");
    totalsConfig.entries = {{QStringLiteral("结存数"), QStringLiteral("stockAmountSum")},
                            {QStringLiteral("已转交数"), QStringLiteral("distributedAmountSum")},
                            {QStringLiteral("不良数"), QStringLiteral("badAmountSum")},
                            {QStringLiteral("净需求数"), QStringLiteral("lackedAmountSum")}};
    totalsConfig.leadingGap = 0;
    auto* totals = TotalSummary::loadingOnSearch(std::move(totalsConfig), _holder, panel);
    column->addWidget(totals);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_listState.workspaceListContent(background));
}

StockListPage::~StockListPage() {
    // The table follows the source until it goes: it goes first.
    delete _table;
    _source->dispose();
}

QList<DataColumn> StockListPage::tableColumns(AppClock& clock) {
    const auto column = [](const QString& label, int width = 0) {
        DataColumn c;
        c.label = label;
        c.width = width;
        return c;
    };
    // Cells are painted; the one cell under the pointer gets a widget for its rich tooltip.
    const auto lookups = std::make_shared<PaintedCellLookups>(_provider);
    const auto picPathOf = [](const DataTableRow& row) {
        return row.record.value(u"picPath").isString() ? row.record.value(u"picPath").toString() : QString();
    };
    const auto centredHost = [](QWidget* content, QWidget* parent) {
        auto* host = new QWidget(parent);
        auto* line = new QHBoxLayout(host);
        line->setContentsMargins(4, 0, 4, 0);
        line->addWidget(content, 1, Qt::AlignLeft | Qt::AlignVCenter);
        return host;
    };
    QList<DataColumn> out;
    DataColumn picture = column(QStringLiteral("图片"), 40);
    picture.cell = [picPathOf](const DataTableRow& row, int) {
        DataCell cell;
        cell.picture = picPathOf(row);
        cell.pictureSize = 40;
        return cell;
    };
    picture.cellHover = [picPathOf, centredHost](const DataTableRow& row, QWidget* parent) -> QWidget* {
        ImagePreviewConfig config;
        config.picPath = picPathOf(row);
        config.size = 40;
        if (config.picPath.isEmpty())
            return nullptr;
        return centredHost(new ImagePreview(config, nullptr), parent);
    };
    out << picture;
    DataColumn products = column(QStringLiteral("产品/物料"));
    BlocProvider* provider = &_provider;
    products.cell = [lookups](const DataTableRow& row, int) {
        const StockVo stock = StockVo::fromJson(JsonValue(row.record));
        DataCell cell;
        if (!stock.itemIds || stock.itemIds->isEmpty()) {
            DataCellRun none;
            none.text = QStringLiteral("无数据");
            none.color = QColor(0xB0, 0xB4, 0xBA);
            cell.lines = {{none}};
            return cell;
        }
        const QString itemId = stock.itemIds->first();
        DataCellRun name;
        name.text = lookups->localName(QStringLiteral("item"), itemId).value_or(QString());
        DataCellLine line{name};
        if (stock.itemIds->size() > 1) {
            DataCellRun badge;
            badge.text = QStringLiteral("%1\n产品").arg(stock.itemIds->size());
            badge.background = QColor(0x98, 0xA2, 0xB3);
            badge.color = Qt::white;
            badge.pixelSize = 10;
            QStringList names;
            for (const QString& id : *stock.itemIds) {
                const QString shown = lookups->localName(QStringLiteral("item"), id).value_or(QString());
                names << (shown.isEmpty() ? id : shown);
            }
            badge.toolTip = names.join(QStringLiteral("\n\n"));
            line << badge;
        }
        cell.lines = {line};
        // A press opens the first product's graph on this node.
        const std::optional<QString> nodeId = stock.id;
        cell.onClick = [itemId, nodeId](QWidget* view) {
            openItemGraphDialog(view, itemId, nodeId, std::nullopt, WorkspaceListState(view).explicitWorkspaceSource());
        };
        return cell;
    };
    products.cellHover = [provider, &clock](const DataTableRow& row, QWidget* parent) -> QWidget* {
        const StockVo stock = StockVo::fromJson(JsonValue(row.record));
        LocalBLoC* items = provider->local(QStringLiteral("item"));
        if (!stock.itemIds || stock.itemIds->isEmpty() || !items)
            return nullptr;
        auto item = std::dynamic_pointer_cast<const ItemVo>(items->get(stock.itemIds->first()));
        if (!item)
            return nullptr;
        auto* host = new QWidget(parent);
        auto* line = new QHBoxLayout(host);
        line->setContentsMargins(4, 0, 4, 0);
        line->addWidget(new ShowItemMessage(new QWidget, item, clock, host));
        return host;
    };
    out << products;
    DataColumn node = column(QStringLiteral("节点"));
    node.cell = [lookups](const DataTableRow& row, int) {
        const StockVo stock = StockVo::fromJson(JsonValue(row.record));
        DataCellLine line;
        if (stock.type)
            line << lookups->dictionaryText(QStringLiteral("basic_node_type"), stock.type);
        DataCellRun name;
        name.text = stock_list::nodeNameText(stock.name.value_or(QString()), stock.partName);
        line << name;
        DataCell cell;
        cell.lines = {line};
        return cell;
    };
    out << node << column(QStringLiteral("辖区"), 100);
    AppClock* clk = &clock;
    const auto amount = [&column, clk, lookups](const QString& label, std::function<Decimal(const StockVo&)> value,
                                                std::optional<int> batchType) {
        DataColumn c = column(label);
        c.numeric = true;
        c.cell = [value, batchType, lookups](const DataTableRow& row, int) {
            const StockVo stock = StockVo::fromJson(JsonValue(row.record));
            const QColor color = batchType == 0 && stock.id ? QColor(0x16, 0x77, 0xFF) : QColor();
            DataCell cell;
            cell.lines = {lookups->itemNumber(std::nullopt, value(stock), stock.unitId, color)};
            return cell;
        };
        c.cellToolTip = [value, lookups](const DataTableRow& row) {
            const StockVo stock = StockVo::fromJson(JsonValue(row.record));
            return lookups->itemNumberToolTip(std::nullopt, value(stock), stock.unitId);
        };
        if (batchType)
            c.cellHover = [batchType, clk](const DataTableRow& row, QWidget* parent) -> QWidget* {
                const StockVo stock = StockVo::fromJson(JsonValue(row.record));
                if (!stock.id)
                    return nullptr;
                return new AsyncStockBatchTooltip(new QWidget, stock.unitId, *stock.id, *batchType, *clk, {}, {},
                                                  parent);
            };
        return c;
    };
    out << amount(QStringLiteral("结存数"), [](const StockVo& s) { return s.stockAmount; }, 0)
        << amount(QStringLiteral("已转交数"), [](const StockVo& s) { return stock_list::distributedAmount(s); }, std::nullopt)
        << amount(QStringLiteral("不良数"), [](const StockVo& s) { return s.badAmount; }, -1)
        << amount(QStringLiteral("毛需求"), [](const StockVo& s) { return s.needAmount; }, std::nullopt)
        << amount(QStringLiteral("净需求"), [](const StockVo& s) { return s.lackedAmount(); }, std::nullopt)
        << amount(QStringLiteral("已派单数"), [](const StockVo& s) { return s.inTransitAmount; }, std::nullopt);
    DataColumn actions = column(QStringLiteral("操作"), 240);
    QPointer<StockListPage> self(this);
    actions.cell = [self](const DataTableRow& row, int) {
        DataCell cell;
        if (self)
            cell.actions = self->rowActions(row);
        return cell;
    };
    out << actions;
    return out;
}

stock_list::RowContext StockListPage::rowContext() const {
    stock_list::RowContext context;
    const UserDetailBLoC& user = _provider.userDetailBLoC();
    const JsonValue anywhere = user.getTenantConfigByKey(QStringLiteral("biz_send_anywhere_allow"), JsonValue(false));
    context.sendAnywhere = anywhere.isBool() && anywhere.toBool();
    const JsonValue orderless =
        user.getTenantConfigByKey(QStringLiteral("biz_orderless_customer_shipment_allow"), JsonValue(false));
    context.orderlessShipment = orderless.isBool() && orderless.toBool();
    BlocProvider* provider = &_provider;
    context.hasPermission = [provider](const QString& right, const std::optional<QString>& area, const QString& key) {
        return provider->userDetailBLoC().hasPermission(right, area, key);
    };
    context.mayReadTasks = user.hasResource(QStringLiteral("biz_task_r"));
    context.itemKnown = [provider](const QString& itemId) {
        LocalBLoC* items = provider->local(QStringLiteral("item"));
        return items && items->get(itemId) != nullptr;
    };
    return context;
}

QList<RowButtonItem> StockListPage::rowActions(const DataTableRow& row) {
    QPointer<StockListPage> self(this);
    const JsonObject record = row.record;
    const StockVo stock = StockVo::fromJson(JsonValue(record));
    const auto run = [self, record](QString label) { return stockListRun(self, std::move(label), record); };
    return stock_list::rowActions(stock, rowContext(), run);
}

void StockListPage::reload() {
    if (_listState.workspaceReadAlive())
        _source->refreshDatasource();
}

QCoro::Task<> StockListPage::runAction(QString label, JsonObject row) {
    QPointer<StockListPage> self(this);
    auto stock = std::make_shared<StockVo>(StockVo::fromJson(JsonValue(row)));
    const QString nodeId = stock->id.value_or(QString());
    bool reloadAfter = false;
    if (label == u"添加订单") {
        LocalBLoC* items = _provider.local(QStringLiteral("item"));
        auto item = items && stock->itemId ? std::dynamic_pointer_cast<ItemVo>(items->get(stock->itemId)) : nullptr;
        if (!item)
            co_return;
        OrderDialogRequest request;
        request.kind = OrderDialogKind::add;
        request.item = std::move(item);
        WorkspaceContentBuilder builder = [request](QWidget* parent) {
            return router().screens().build(orderDialogContext(request), parent);
        };
        auto dialog = _listState.showListBusinessDialog(std::move(builder));
        const std::optional<QVariant> result = co_await std::move(dialog);
        reloadAfter = result && result->typeId() == QMetaType::Bool && result->toBool();
    } else if (label == u"查看流转记录" || label == u"员工加工记录") {
        RoutePageContext context;
        if (label == u"查看流转记录") {
            context.screen = QStringLiteral("AllocAllListPage");
            context.path = QStringLiteral("/allocation/all");
            context.arguments.insert(QStringLiteral("simple#nodeId"), nodeId);
        } else {
            context.screen = QStringLiteral("ProcessListPage");
            context.path = QStringLiteral("/process");
            context.arguments.insert(QStringLiteral("nodeId"), nodeId);
        }
        context.location = context.path;
        WorkspaceContentBuilder builder = [context](QWidget* parent) {
            return stockListBounded(router().screens().build(context, parent), parent);
        };
        auto dialog = _listState.showListBusinessDialogOrPage(std::move(builder));
        co_await std::move(dialog);
    } else if (const std::optional<NodeCardButtonId> id = stockListOpener(label)) {
        NodeOperationOpener opener = NodeOperationOpeners::instance().find(*id);
        if (!opener)
            co_return;
        NodeOperationLaunchInputs inputs;
        inputs.stock = stock;
        if (label == u"盘亏" || label == u"盘盈")
            inputs.itemId = stock->itemIds && !stock->itemIds->isEmpty() ? std::optional<QString>(stock->itemIds->first())
                                                                         : std::nullopt;
        else
            inputs.itemId = stock->itemId;
        inputs.context = this;
        auto task = opener(std::move(inputs), [](NodeOperationReceipt) {});
        const std::optional<bool> result = co_await std::move(task);
        reloadAfter = result.value_or(false);
    }
    if (self && reloadAfter)
        self->reload();
}

void StockListPage::registerRoute(RoutePageRegistry& screens) {
    screens.registerScreen(QStringLiteral("StockListPage"), [](const RoutePageContext& context, QWidget* parent) -> QWidget* {
        return new StockListPage(BlocProvider::of(parent), AppClock::system(), stock_list::routeStockType(context.arguments),
                                 stock_list::routeConditions(context.arguments), std::nullopt, parent);
    });
}

// ---- StockPage --------------------------------------------------------------------------------

StockPage::StockPage(QWidget* child, SideNavRouting routing, QWidget* parent)
    : SideNavFrame(QStringLiteral("stock"), buildItems(), child, std::move(routing), parent) {}

QList<SideNavItem> StockPage::buildItems() {
    return {{QStringLiteral("最终成品节点"), QStringLiteral("/stock/FG")},
            {QStringLiteral("组装部件节点"), QStringLiteral("/stock/SFG")},
            {QStringLiteral("采购物料节点"), QStringLiteral("/stock/RM")},
            {},
            {QStringLiteral("含不良节点"), QStringLiteral("/stock/bad")},
            {QStringLiteral("全部节点"), QStringLiteral("/stock")}};
}

void StockPage::registerRoute(RoutePageRegistry& screens) {
    screens.registerScreen(QStringLiteral("StockPage"), [](const RoutePageContext& context, QWidget* parent) {
        SideNavRouting routing;
        routing.location = [] { return router().location(); };
        routing.go = [](const QString& route) { router().go(route); };
        auto* page = new StockPage(context.innerNavigator, std::move(routing), parent);
        QObject::connect(&router(), &AppRouter::locationChanged, page, &StockPage::refreshSelection);
        return static_cast<QWidget*>(page);
    });
}
