#include "pages/desktop/allocation/alloc_list_page.h"

#include "pages/desktop/table/list_page_frame.h"

#include "components/common/allocation/allocation_rules.h"
#include "components/common/machine_status/machine_status_form_requests.h"
#include "components/common/search_data/search_data_holder.h"
#include "components/desktop/allocation/allocation_actions.h"
#include "components/desktop/allocation/allocation_cells.h"
#include "components/desktop/allocation/update_allocation_dialog.h"
#include "components/desktop/basic/item/show_item.h"
#include "components/desktop/basic/search_item.h"
#include "components/desktop/basic/show_basic.h"
#include "components/desktop/common/change_log_view.h"
#include "components/desktop/common/clickable_frame.h"
#include "components/desktop/data_table/basic_data_source_async.h"
#include "components/desktop/data_table/basic_data_table.h"
#include "components/desktop/data_table/table_row_button.h"
#include "components/desktop/data_table/table_search_area.h"
#include "components/desktop/excel/excel_export_dialog.h"
#include "components/desktop/navigation/route_page_registry.h"
#include "components/desktop/product/forms/inwarehs_stock_update_dialog.h"
#include "dao/app_dio.h"
#include "dao/change_log_dao.h"
#include "dao/dao_utils.h"
#include "model/biz/node_vo.h"
#include "model/biz/order_vo.h"
#include "model/biz/stock_allocation_vo.h"
#include "state/bloc_provider.h"
#include "state/local_bloc.h"
#include "state/user_detail_bloc.h"
#include "utils/app_clock.h"
#include "utils/detached_task.h"
#include "utils/print/ordinary_excel_profiles.h"
#include "utils/template/bloc_provider_template_host.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

using Cell = AllocCell;
using Top = AllocTopField;

const QString kAllocListPath = QStringLiteral("biz/allocation/r/list.ajax");

JsonValue allocListVariantToJson(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::Bool:
            return JsonValue(value.toBool());
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
            return JsonValue(value.toLongLong());
        case QMetaType::Double:
            return JsonValue(value.toDouble());
        case QMetaType::QStringList:
        case QMetaType::QVariantList: {
            JsonArray out;
            for (const QVariant& v : value.toList())
                out.append(allocListVariantToJson(v));
            return JsonValue(std::move(out));
        }
        case QMetaType::QVariantMap: {
            JsonObject out;
            const QVariantMap map = value.toMap();
            for (auto it = map.begin(); it != map.end(); ++it)
                out.insert(it.key(), allocListVariantToJson(it.value()));
            return JsonValue(std::move(out));
        }
        default:
            return value.isNull() ? JsonValue() : JsonValue(value.toString());
    }
}

JsonValue allocListCodes(const QStringList& codes) {
    JsonArray out;
    for (const QString& c : codes)
        out.append(JsonValue(c));
    return JsonValue(std::move(out));
}

QSet<QString> allocListSet(const QStringList& codes) {
    return QSet<QString>(codes.begin(), codes.end());
}

Top allocListText(const char* label, const char* key, const char* placeholder) {
    return {Top::Kind::text, QString::fromUtf8(key), QString::fromUtf8(label), QString::fromUtf8(placeholder), {}, {}};
}

Top allocListLocal(const char* label, const char* key, const char* ns, const char* placeholder) {
    return {Top::Kind::local, QString::fromUtf8(key), QString::fromUtf8(label), QString::fromUtf8(placeholder),
            QString::fromUtf8(ns), {}};
}

Top allocListItem(const char* placeholder) {
    return {Top::Kind::item, QStringLiteral("simple#itemId"), QStringLiteral("产品"), QString::fromUtf8(placeholder),
            {}, {}};
}

Top allocListTypes(const std::optional<QStringList>& limit) {
    Top t{Top::Kind::dictionary, QStringLiteral("simple#allocType"), QStringLiteral("出入类型"),
          QStringLiteral("出入类型查询"), QStringLiteral("biz_alloc_type"), {}};
    if (limit)
        t.allowed = allocListSet(*limit);
    return t;
}

Top allocListSeries() {
    return allocListLocal("系列", "simple#typeId", "series", "产品系列查询");
}
Top allocListSerial() {
    return allocListText("流水号", "like#serialNumber#3", "流水号查询");
}
Top allocListBatch() {
    return allocListText("批次号", "like#batchCode#3", "批次号查询");
}

// The "更多查询" conditions by name.
ConditionPropPtr allocListCondition(const QString& name) {
    const auto local = [](const char* ns, const QString& label, const char* field) {
        return makeLocalVoConditionProp(QString::fromUtf8(ns), label, QString::fromUtf8(field));
    };
    const auto dic = [](const char* type, const QString& label, const char* field) {
        return makeDictionaryConditionProp(QString::fromUtf8(type), label, QString::fromUtf8(field));
    };
    if (name == u"AI 创建")
        return makeBooleanConditionProp(name, QStringLiteral("createByAi"));
    if (name == u"系列")
        return local("series", name, "typeId");
    if (name == u"节点类型")
        return dic("basic_node_type", name, "nodeStock.type");
    if (name == u"节点部件名")
        return makeTextConditionProp(name, QStringLiteral("nodeStock.partName"));
    if (name == u"节点名称")
        return makeTextConditionProp(name, QStringLiteral("nodeStock.name"));
    if (name == u"节点辖区" || name == u"辖区")
        return local("managedArea", name, "nodeStock.managedAreaId");
    if (name == u"客户")
        return local("customer", name, "customerId");
    if (name == u"供应商")
        return local("supplier", name, "supplierId");
    if (name == u"加工商")
        return local("partner", name, "partnerId");
    if (name == u"关联节点类型")
        return dic("basic_node_type", name, "relatedNodeStock.type");
    if (name == u"关联节点部件名")
        return makeTextConditionProp(name, QStringLiteral("relatedNodeStock.partName"));
    if (name == u"关联节点名称")
        return makeTextConditionProp(name, QStringLiteral("relatedNodeStock.name"));
    if (name == u"关联节点辖区")
        return local("managedArea", name, "relatedNodeStock.managedAreaId");
    if (name == u"合格/不良")
        return dic("biz_stock_type", name, "stockType");
    if (name == u"派工单")
        return makeDictionaryConditionFixedProp(QStringLiteral("common_associated"), name, QStringLiteral("hasTask"));
    if (name == u"加工记录")
        return dic("biz_has_feedback", name, "hasFeedback");
    if (name == u"填报日期")
        return makeDateConditionProp(name, QStringLiteral("filledDate"));
    if (name == u"创建日期")
        return makeDateConditionProp(name, QStringLiteral("createDate"));
    if (name == u"创建者")
        return local("user", name, "createUserId");
    if (name == u"状态")
        return dic("biz_alloc_sts", name, "sts");
    if (name == u"流水号")
        return makeTextConditionProp(name, QStringLiteral("serialNumber"));
    return nullptr;
}

std::function<QList<ConditionPropPtr>()> allocListConditions(const QStringList& names) {
    return [names] {
        QList<ConditionPropPtr> out;
        for (const QString& n : names)
            out << allocListCondition(n);
        return out;
    };
}

QString allocListQuantityTitle() {
    return QStringLiteral("数量(出/入)");
}

QList<SummaryEntry> allocListTotals(bool withPrice) {
    QList<SummaryEntry> out{{QStringLiteral("合计数量"), QStringLiteral("realAmountSum")},
                            {QStringLiteral("辅助数量"), QStringLiteral("secRealAmountSum")}};
    if (withPrice)
        out << SummaryEntry{QStringLiteral("合计金额"), QStringLiteral("totalPriceSum")};
    return out;
}

QString allocListText(const std::optional<QString>& text) {
    return text.value_or(QString());
}

TextStyle allocListStyle(const QColor& color, bool struck, int size = 12) {
    TextStyle style;
    style.font.setPixelSize(size);
    style.font.setStrikeOut(struck);
    style.color = color;
    return style;
}

// The page's style sheet outranks palettes: the colour that carries meaning is set here.
void allocListColour(QWidget* view, const QColor& colour) {
    view->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(colour.name()));
}

QWidget* allocListCentred(QWidget* child, bool centred, bool right, QWidget* parent) {
    if (!centred && !right)
        return child;
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    child->setParent(box);
    row->addWidget(child, 0, right ? (Qt::AlignRight | Qt::AlignVCenter) : Qt::AlignCenter);
    return box;
}

QWidget* allocListCounterpartView(const allocation_rules::Counterpart& counterpart, QWidget* parent) {
    ShowBasicOptions options;
    options.maxLines = 2;
    if (!counterpart.present())
        return new QWidget(parent);
    return new ShowLocalByNamespace(counterpart.ns, counterpart.id, options, parent);
}

using AllocListAction = QCoro::Task<> (AllocListPage::*)(JsonObject);

// Parameters live in the task's frame: the row's buttons may go while the action runs.
QCoro::Task<> allocListRun(QPointer<AllocListPage> self, JsonObject row, AllocListAction method) {
    if (!self)
        co_return;
    auto task = (self.data()->*method)(std::move(row));
    co_await std::move(task);
}

}  // namespace

// ---- definitions --------------------------------------------------------------------------

QStringList alloc_list::screens() {
    return {QStringLiteral("AllocAllListPage"),      QStringLiteral("AllocOrderListPage"),
            QStringLiteral("AllocPurchaseListPage"), QStringLiteral("AllocOutsourceListPage"),
            QStringLiteral("AllocProductListPage"),  QStringLiteral("AllocInventoryListPage")};
}

AllocListInputs alloc_list::inputsFromArguments(const QVariantMap& arguments) {
    AllocListInputs inputs;
    if (arguments.contains(QStringLiteral("types")))
        inputs.allocTypes = arguments.value(QStringLiteral("types")).toStringList();
    if (arguments.contains(QStringLiteral("taskId")))
        inputs.taskId = arguments.value(QStringLiteral("taskId")).toString();
    if (arguments.contains(QStringLiteral("initialParames"))) {
        const JsonValue params = allocListVariantToJson(arguments.value(QStringLiteral("initialParames")));
        if (params.isObject())
            inputs.initialParames = params.toObject();
    }
    return inputs;
}

AllocListInputs alloc_list::inputsFromContext(const RoutePageContext& context) {
    AllocListInputs inputs = inputsFromArguments(context.arguments);
    if (context.extra.metaType() != QMetaType::fromType<MachineTaskRecordListRequest>())
        return inputs;
    const auto request = context.extra.value<MachineTaskRecordListRequest>();
    if (!request.taskId.isEmpty())
        inputs.taskId = request.taskId;
    if (!request.allocTypes.isEmpty())
        inputs.allocTypes = request.allocTypes;
    return inputs;
}

std::optional<AllocListDefinition> alloc_list::definition(const QString& screen, const AllocListInputs& inputs) {
    AllocListDefinition d;
    d.screen = screen;
    const auto withTask = [&](JsonObject params) {
        if (inputs.taskId)
            params.insert(QStringLiteral("simple#taskId"), *inputs.taskId);
        return params;
    };
    const AllocListColumn serial{QStringLiteral("流水号"), 0, Cell::serial};
    const AllocListColumn product{QStringLiteral("所属产品"), 0, Cell::product};
    const AllocListColumn quantity{allocListQuantityTitle(), 0, Cell::quantity};
    const AllocListColumn secQuantity{QStringLiteral("辅助数量"), 0, Cell::secQuantity};
    const AllocListColumn price{QStringLiteral("金额"), 100, Cell::price, false, true};
    const AllocListColumn task{QStringLiteral("派工单"), 70, Cell::task, true};
    const AllocListColumn memo{QStringLiteral("备注"), 0, Cell::memo};
    const AllocListColumn status{QStringLiteral("状态"), 75, Cell::status};
    const AllocListColumn batchCentred{QStringLiteral("批次号"), 0, Cell::batch, true};

    if (screen == u"AllocAllListPage") {
        if (inputs.initialParames)
            d.rawParameters = *inputs.initialParames;
        d.takesSnapshot = true;
        d.topFields = {allocListSeries(), allocListSerial(), allocListItem("所属产品查询"), allocListTypes(std::nullopt),
                       {Top::Kind::dictionary, QStringLiteral("simple#stockType"), QStringLiteral("类型"),
                        QStringLiteral("合格/不良"), QStringLiteral("biz_stock_type"), {}},
                       allocListBatch()};
        d.conditions = allocListConditions({"AI 创建", "系列", "节点类型", "节点部件名", "节点名称", "节点辖区", "客户",
                                            "供应商", "加工商", "关联节点类型", "关联节点部件名", "关联节点名称",
                                            "关联节点辖区", "合格/不良", "派工单", "加工记录", "填报日期", "创建日期",
                                            "创建者", "状态"});
        d.columns = {serial,
                     product,
                     {QStringLiteral("节点流转"), 216, Cell::nodeTarget},
                     {QStringLiteral("对象"), 0, Cell::counterpart, true},
                     {QStringLiteral("类型"), 75, Cell::type},
                     quantity,
                     secQuantity,
                     price,
                     batchCentred,
                     task,
                     {QStringLiteral("库位"), 0, Cell::shelf, true},
                     memo,
                     status,
                     {QStringLiteral("操作"), 165, Cell::actions}};
        d.totals = allocListTotals(true);
        d.exportProfile = 103;
        d.fontSize = 12;
        d.actionCell = AllocActionCell::allFeedback;
        return d;
    }
    if (screen == u"AllocOrderListPage") {
        JsonObject params{{QStringLiteral("in#allocType"), allocListCodes(allocation_rules::orderTypes())}};
        if (inputs.initialParames) {
            for (const auto& [key, value] : *inputs.initialParames)
                params.insert(key, value);
        }
        d.rawParameters = params;
        d.pagePriceRight = QStringLiteral("biz_order_price_r");
        d.topFields = {allocListSeries(),
                       allocListItem("产品查询"),
                       allocListText("订单号", "like#orderCode#3", "订单号查询"),
                       allocListLocal("客户", "simple#customerId", "customer", "客户查询"),
                       allocListTypes(allocation_rules::orderTypes()),
                       allocListBatch()};
        d.conditions =
            allocListConditions({"AI 创建", "系列", "辖区", "流水号", "合格/不良", "创建日期", "创建者", "状态"});
        d.columns = {serial, {QStringLiteral("订单号"), 0, Cell::orderCode}, {QStringLiteral("产品"), 0, Cell::product}};
        if (inputs.sendAnywhere)
            d.columns << AllocListColumn{QStringLiteral("节点"), 150, Cell::nodeTarget};
        d.columns << AllocListColumn{QStringLiteral("客户"), 0, Cell::customer}
                  << AllocListColumn{QStringLiteral("类型"), 90, Cell::type} << quantity << secQuantity << price
                  << batchCentred << AllocListColumn{QStringLiteral("工艺说明"), 0, Cell::processMemo} << memo
                  << status << AllocListColumn{QStringLiteral("操作"), 130, Cell::actions};
        d.totals = allocListTotals(true);
        d.exportProfile = 104;
        d.exportNeedsRight = true;
        return d;
    }
    if (screen == u"AllocPurchaseListPage") {
        d.rawParameters = withTask({{QStringLiteral("in#allocType"), allocListCodes(allocation_rules::purchaseTypes())}});
        d.pagePriceRight = QStringLiteral("biz_purchase_price_r");
        d.topFields = {allocListSerial(), allocListText("节点名称", "like#nodeStock.name#3", "节点名称查询"),
                       allocListLocal("供应商", "simple#supplierId", "supplier", "供应商查询"),
                       allocListTypes(allocation_rules::purchaseTypes()), allocListBatch()};
        d.conditions = allocListConditions({"AI 创建", "辖区", "合格/不良", "派工单", "创建日期", "创建者", "状态"});
        d.columns = {serial,
                     {QStringLiteral("物料节点"), 0, Cell::purchaseNode},
                     {QStringLiteral("供应商"), 0, Cell::supplier},
                     {QStringLiteral("类型"), 76, Cell::type},
                     {allocListQuantityTitle(), 0, Cell::quantity, false, true},
                     {QStringLiteral("辅助数量"), 0, Cell::secQuantity, false, true},
                     price,
                     batchCentred,
                     task,
                     {QStringLiteral("库位"), 0, Cell::shelf},
                     memo,
                     status,
                     {QStringLiteral("操作"), 130, Cell::actions}};
        d.totals = allocListTotals(true);
        d.exportProfile = 105;
        d.exportNeedsRight = true;
        return d;
    }
    if (screen == u"AllocOutsourceListPage") {
        d.rawParameters = withTask({{QStringLiteral("in#allocType"), allocListCodes(allocation_rules::outsourceTypes())}});
        d.pagePriceRight = QStringLiteral("biz_outsource_price_r");
        d.topFields = {allocListSeries(), allocListSerial(), allocListItem("产品查询"),
                       allocListLocal("加工商", "simple#partnerId", "partner", "加工商查询"),
                       allocListTypes(allocation_rules::outsourceTypes()), allocListBatch()};
        d.conditions =
            allocListConditions({"AI 创建", "系列", "辖区", "合格/不良", "派工单", "创建日期", "创建者", "状态"});
        d.columns = {serial,
                     product,
                     {QStringLiteral("节点流转"), 180, Cell::nodeTarget},
                     {QStringLiteral("加工商"), 0, Cell::partner},
                     {QStringLiteral("类型"), 76, Cell::type},
                     quantity,
                     secQuantity,
                     price,
                     batchCentred,
                     task,
                     {QStringLiteral("库位"), 0, Cell::shelf, true},
                     memo,
                     status,
                     {QStringLiteral("操作"), 130, Cell::actions}};
        d.totals = allocListTotals(true);
        d.exportProfile = 106;
        d.exportNeedsRight = true;
        return d;
    }
    if (screen == u"AllocProductListPage") {
        d.rawParameters = withTask({{QStringLiteral("in#allocType"), allocListCodes(inputs.allocTypes)}});
        d.topFields = {allocListSeries(), allocListSerial(), allocListItem("所属产品查询"),
                       allocListTypes(inputs.allocTypes), allocListBatch()};
        d.conditions = allocListConditions({"AI 创建", "系列", "节点类型", "节点部件名", "节点名称", "节点辖区",
                                            "关联节点类型", "关联节点部件名", "关联节点名称", "关联节点辖区",
                                            "合格/不良", "派工单", "加工记录", "填报日期", "状态"});
        d.columns = {serial,
                     product,
                     {QStringLiteral("节点流转"), 236, Cell::nodeTarget},
                     {QStringLiteral("类型"), 76, Cell::type},
                     {allocListQuantityTitle(), 0, Cell::quantity, false, true},
                     {QStringLiteral("辅助数量"), 0, Cell::secQuantity, false, true},
                     {QStringLiteral("对象/来源"), 0, Cell::counterpartWithSource, true},
                     {QStringLiteral("库位"), 0, Cell::shelf, true},
                     {QStringLiteral("批次号"), 0, Cell::batchWhenId},
                     task,
                     memo,
                     status,
                     {QStringLiteral("操作"), 170, Cell::actions}};
        d.totals = allocListTotals(false);
        d.leadingGap = 300;
        d.exportProfile = allocation_rules::productExportProfile(inputs.allocTypes);
        d.actionCell = AllocActionCell::productFeedback;
        return d;
    }
    if (screen == u"AllocInventoryListPage") {
        d.rawParameters = {{QStringLiteral("in#allocType"), allocListCodes(inputs.allocTypes)}};
        d.topFields = {allocListSeries(), allocListSerial(), allocListItem("所属产品查询"),
                       allocListTypes(inputs.allocTypes), allocListBatch()};
        d.conditions = allocListConditions(
            {"AI 创建", "系列", "辖区", "节点类型", "节点部件名", "节点名称", "合格/不良", "创建日期", "创建者", "状态"});
        d.columns = {serial,
                     product,
                     {QStringLiteral("节点流转"), 236, Cell::nodeTarget},
                     {QStringLiteral("类型"), 90, Cell::type},
                     quantity,
                     secQuantity,
                     {QStringLiteral("对象"), 0, Cell::counterpartNoSupplier, true},
                     {QStringLiteral("库位"), 0, Cell::shelf, true},
                     {QStringLiteral("批次号"), 0, Cell::batch},
                     memo,
                     status,
                     {QStringLiteral("操作"), 170, Cell::actions}};
        d.totals = allocListTotals(false);
        d.leadingGap = 300;
        d.exportProfile = allocation_rules::inventoryExportProfile(inputs.allocTypes);
        d.actionCell = AllocActionCell::inventoryTwoLinks;
        return d;
    }
    return std::nullopt;
}

// ---- AllocListPage ------------------------------------------------------------------------

AllocListPage::AllocListPage(AllocListDefinition definition, BlocProvider& provider, AppClock& clock,
                             std::optional<SearchDataSnapshot> savedSearch, QWidget* parent)
    : QWidget(parent)
    , _definition(std::move(definition))
    , _provider(provider)
    , _clock(clock)
    , _hasResource(provider.userDetailBLoC().hasResource(QStringLiteral("biz_allocation_r")))
    , _listState(this)
    , _holder(SearchDataHolder::create())
    , _conditions(_definition.conditions ? _definition.conditions() : QList<ConditionPropPtr>()) {
    setObjectName(QStringLiteral("allocListPage-") + _definition.screen);
    _listState.didChangeDependencies();
    _holder->init(_definition.rawParameters);
    if (savedSearch && _definition.takesSnapshot)
        _holder->replaceFromSnapshot(*savedSearch);

    QList<AllocListColumn> columns = _definition.columns;
    DataRowsBuilder rows = [columns](BasicDataSourceAsync&, const std::vector<JsonObject>& records) {
        QList<DataTableRow> out;
        for (const JsonObject& record : records) {
            QStringList cells;
            for (const AllocListColumn& column : columns) {
                QString text;
                if (column.cell == Cell::memo)
                    text = record.value(u"memo").isString() ? record.value(u"memo").toString() : QString();
                else if (column.cell == Cell::processMemo)
                    text = record.value(u"processMemo").isString() ? record.value(u"processMemo").toString()
                                                                   : QString();
                else if (column.cell == Cell::orderCode)
                    text = record.value(u"orderVo")[u"code"].isString() ? record.value(u"orderVo")[u"code"].toString()
                                                                        : QString();
                cells << text;
            }
            out.append(DataTableRow{record, cells});
        }
        return out;
    };
    _source = new BasicDataSourceAsync(_hasResource, kAllocListPath, std::move(rows), _holder, {}, this);
    connect(_source, &BasicDataSourceAsync::changedNotified, this, &AllocListPage::followSelection);

    const ListPageFrame frame = makeListPageFrame(this, QStringLiteral("allocList"));
    QWidget* background = frame.background;
    QWidget* panel = frame.panel;
    QVBoxLayout* column = frame.column;
    column->setSpacing(12);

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
        QList<QWidget*> items;
        for (const AllocTopField& f : _definition.topFields) {
            QWidget* item = nullptr;
            switch (f.kind) {
                case AllocTopField::Kind::text:
                    item = new SearchText(_holder, f.key, f.label, f.placeholder, refresh, {}, parent);
                    break;
                case AllocTopField::Kind::local:
                    item = makeSearchLocalVo(_holder, f.key, f.label, f.source, f.placeholder, refresh, context, {},
                                             parent);
                    break;
                case AllocTopField::Kind::dictionary:
                    item = makeSearchDictionary(_holder, f.key, f.label, f.source, f.placeholder, refresh, context,
                                                f.allowed, parent);
                    break;
                case AllocTopField::Kind::item: {
                    SearchItemConfig config;
                    config.idKey = f.key;
                    config.textKey = QStringLiteral("itemId#itemName");
                    config.searchDataHolder = _holder.get();
                    config.onSearch = refresh;
                    config.placeholder = f.placeholder;
                    item = new SearchItem(config, _clock, parent);
                    break;
                }
            }
            item->setObjectName(QStringLiteral("allocQuick-") + f.key);
            item->setFixedWidth(220);
            items << item;
        }
        return items;
    };
    const bool showExport = !_definition.exportNeedsRight || _hasResource;
    if (showExport) {
        search.actions = [this](QWidget* parent) {
            _export = new QPushButton(style()->standardIcon(QStyle::SP_DialogSaveButton), QString(), parent);
            _export->setObjectName(QStringLiteral("allocListExport"));
            _export->setToolTip(QStringLiteral("导出"));
            connect(_export, &QPushButton::clicked, this, [this] { startDetached(openExport()); });
            return QList<QWidget*>{_export};
        };
    }
    _searchArea = new TableSearchArea(search, panel);
    column->addWidget(_searchArea);

    BasicDataTableConfig table;
    table.source = _source;
    table.columns = tableColumns();
    table.showCheckboxColumn = true;
    table.hasResource = _hasResource;
    table.minWidth = 1300;
    table.fontSize = _definition.fontSize;
    table.dataRowHeight = 52;
    _table = new BasicDataTable(table, clock, panel);
    column->addWidget(_table, 1);
    // The footer under the table: the document print and the totals.
    auto* footer = new QWidget(panel);
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(0, 0, 0, 0);
    _print = new QPushButton(style()->standardIcon(QStyle::SP_FileIcon), QStringLiteral(" 打印"), footer);
    _print->setObjectName(QStringLiteral("allocListPrint"));
    connect(_print, &QPushButton::clicked, this, [this] { startDetached(print()); });
    footerRow->addWidget(_print);
    TotalSummaryConfig totals;
    totals.url = QStringLiteral("biz/allocation/r/sum.ajax");
    totals.entries = _definition.totals;
    totals.leadingGap = _definition.leadingGap;
    _totals = new TotalSummary(totals, _holder, footer);
    footerRow->addWidget(_totals, 1);
    column->addWidget(footer);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_listState.workspaceListContent(background));
}

AllocListPage::~AllocListPage() {
    delete _table;
    _source->dispose();
}

void AllocListPage::followSelection() {
    // The source keeps a set; the document prints in the order the rows were ticked.
    const QSet<int>& selected = _source->selectedRows();
    const QList<DataTableRow>& rows = _source->rows();
    QList<JsonObject> kept;
    for (const JsonObject& record : _selectionOrder) {
        for (int i : selected) {
            if (i < rows.size() && rows[i].record == record) {
                kept << record;
                break;
            }
        }
    }
    QList<int> fresh(selected.begin(), selected.end());
    std::sort(fresh.begin(), fresh.end());
    for (int i : fresh) {
        if (i < rows.size() && !kept.contains(rows[i].record))
            kept << rows[i].record;
    }
    _selectionOrder = kept;
}

std::vector<StockAllocationVo> AllocListPage::selectedRecords() const {
    std::vector<StockAllocationVo> out;
    for (const JsonObject& record : _selectionOrder)
        out.push_back(StockAllocationVo::fromJson(JsonValue(record)));
    return out;
}

QList<DataColumn> AllocListPage::tableColumns() {
    QList<DataColumn> out;
    QPointer<AllocListPage> self(this);
    for (const AllocListColumn& c : _definition.columns) {
        DataColumn column;
        column.label = c.label;
        column.width = c.width;
        column.numeric = c.cell == Cell::quantity || c.cell == Cell::secQuantity || c.cell == Cell::price;
        if (c.cell != Cell::memo && c.cell != Cell::processMemo && c.cell != Cell::orderCode) {
            column.cellWidget = [self, c](const DataTableRow& row, int, QWidget* parent) -> QWidget* {
                return self ? self->cell(c, row.record, parent) : new QWidget(parent);
            };
        }
        out << column;
    }
    return out;
}

QWidget* AllocListPage::cell(const AllocListColumn& column, const JsonObject& row, QWidget* parent) {
    const StockAllocationVo rec = StockAllocationVo::fromJson(JsonValue(row));
    const bool struck = allocation_rules::cancelled(rec);
    const QColor grey(0x96, 0x9C, 0xA6);
    QPointer<AllocListPage> self(this);
    QWidget* view = nullptr;
    switch (column.cell) {
        case Cell::serial: {
            auto* lines = new QWidget(parent);
            auto* box = new QVBoxLayout(lines);
            box->setContentsMargins(0, 0, 0, 0);
            box->setSpacing(0);
            auto* serial = new QLabel(allocListText(rec.serialNumber), lines);
            serial->setObjectName(QStringLiteral("allocSerial"));
            auto* date = new QLabel(allocListText(rec.filledDate), lines);
            date->setStyleSheet(QStringLiteral("color: #666666;"));
            box->addWidget(serial);
            box->addWidget(date);
            view = new ShowCreateInfo(rec.createUserId, rec.createByAi,
                                      rec.createDate ? std::optional<QString>(rec.createDate->toString()) : std::nullopt,
                                      lines, parent);
            break;
        }
        case Cell::product: {
            auto* frame = new ClickableFrame(
                [self, rec] {
                    if (self)
                        openAllocationItem(self, rec, false, self->_listState.workspaceSource());
                },
                parent);
            auto* box = new QHBoxLayout(frame);
            box->setContentsMargins(0, 0, 0, 0);
            ShowItemOptions options;
            options.maxLines = 2;
            box->addWidget(new ShowItem(rec.belongItemId, options, _clock, frame));
            view = frame;
            break;
        }
        case Cell::nodeTarget:
            view = new NodeTarget(rec, parent);
            break;
        case Cell::purchaseNode: {
            auto* box = new QWidget(parent);
            auto* line = new QHBoxLayout(box);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(5);
            if (QWidget* badge = makeGetNodeInfo(rec.nodeStock ? rec.nodeStock->type : std::nullopt, box))
                line->addWidget(badge);
            line->addWidget(makeGetNodeStockId(rec.nodeStock.get(), box), 1);
            if (rec.nodeStock && rec.nodeStock->managedAreaId) {
                LocalBLoC* areas = _provider.local(QStringLiteral("managedArea"));
                box->setToolTip(QStringLiteral("辖区: ") +
                                (areas ? areas->getVoName(rec.nodeStock->managedAreaId) : QString()));
            }
            view = box;
            break;
        }
        case Cell::counterpart:
            view = allocListCounterpartView(allocation_rules::counterpart(rec), parent);
            break;
        case Cell::counterpartNoSupplier:
            view = allocListCounterpartView(allocation_rules::counterpartWithoutSupplier(rec), parent);
            break;
        case Cell::counterpartWithSource: {
            const allocation_rules::Counterpart who = allocation_rules::counterpartWithoutSupplier(rec);
            auto* box = new QWidget(parent);
            auto* lines = new QVBoxLayout(box);
            lines->setContentsMargins(0, 0, 0, 0);
            lines->setSpacing(4);
            if (who.present())
                lines->addWidget(allocListCounterpartView(who, box));
            if (rec.materialSourceType) {
                ShowBasicOptions options;
                options.prefix = QStringLiteral("(");
                options.suffix = QStringLiteral(")");
                options.style = allocListStyle(QColor(0xB0, 0xB4, 0xBA), false);
                lines->addWidget(
                    new ShowDic(QStringLiteral("biz_materials_source_type"), rec.materialSourceType, false, options, box));
            }
            view = box;
            break;
        }
        case Cell::customer:
        case Cell::supplier:
        case Cell::partner: {
            ShowBasicOptions options;
            options.maxLines = column.cell == Cell::customer ? 2 : 1;
            if (column.cell == Cell::customer)
                view = new ShowCustomer(rec.customerId, options, parent);
            else if (column.cell == Cell::supplier)
                view = new ShowSupplier(rec.supplierId, options, parent);
            else
                view = new ShowPartner(rec.partnerId, options, parent);
            break;
        }
        case Cell::type: {
            auto* box = new QWidget(parent);
            auto* lines = new QVBoxLayout(box);
            lines->setContentsMargins(0, 0, 0, 0);
            lines->setSpacing(0);
            ShowBasicOptions typeOptions;
            typeOptions.style = allocListStyle(QColor(0x30, 0x31, 0x33), false, 13);
            lines->addWidget(new ShowDic(QStringLiteral("biz_alloc_type"), rec.allocType, false, typeOptions, box));
            ShowBasicOptions stockOptions;
            stockOptions.prefix = QStringLiteral("(");
            stockOptions.suffix = QStringLiteral(")");
            stockOptions.style = allocListStyle(rec.stockType > 0 ? QColor(Qt::red) : QColor(0x66, 0x66, 0x66), false);
            auto* stock = new ShowDic(QStringLiteral("biz_stock_type"), QString::number(rec.stockType), false,
                                      stockOptions, box);
            stock->setObjectName(QStringLiteral("allocStockType"));
            allocListColour(stock, stockOptions.style->color);
            lines->addWidget(stock);
            view = box;
            break;
        }
        case Cell::quantity:
        case Cell::secQuantity: {
            ShowItemNumberConfig config;
            if (column.cell == Cell::quantity) {
                config.number = rec.number;
                config.amount = rec.realAmount;
                config.unitId = rec.unitId;
                config.style = allocListStyle(struck ? grey
                                              : allocation_rules::inbound(rec) ? QColor(0x40, 0x9E, 0xFF)
                                                                                : QColor(0x67, 0xC2, 0x3A),
                                              struck, 13);
            } else {
                config.number = rec.secNumber;
                config.amount = rec.secRealAmount;
                config.unitId = rec.secUnitId;
                config.style = allocListStyle(struck ? grey : QColor(Qt::black), struck, 13);
            }
            auto* number = new ShowItemNumber(config, parent);
            allocListColour(number, config.style->color);
            number->setObjectName(column.cell == Cell::quantity ? QStringLiteral("allocQuantity")
                                                                : QStringLiteral("allocSecQuantity"));
            view = number;
            break;
        }
        case Cell::price: {
            const std::optional<QString> right =
                _definition.pagePriceRight ? _definition.pagePriceRight : allocation_rules::rowPriceRight(rec);
            if (!right) {
                view = new QWidget(parent);
                break;
            }
            ShowPriceInfoConfig config;
            config.price = rec.singlePrice;
            config.unitId = rec.pricingUnitId;
            config.total = rec.totalPrice;
            config.canSeePrice = _provider.userDetailBLoC().hasResource(*right);
            config.style = allocListStyle(struck ? grey : QColor(0x66, 0x66, 0x66), struck);
            auto* price = new ShowPriceInfo(config, parent);
            allocListColour(price, config.style->color);
            price->setObjectName(QStringLiteral("allocPrice"));
            view = price;
            break;
        }
        case Cell::batch:
        case Cell::batchWhenId: {
            const bool taps = column.cell == Cell::batch || (rec.batchId && !rec.batchId->isEmpty());
            std::function<void()> tap;
            if (taps) {
                tap = [self, rec] {
                    if (self)
                        openAllocationItem(self, rec, true, self->_listState.workspaceSource());
                };
            }
            auto* frame = new ClickableFrame(tap, parent);
            frame->setObjectName(QStringLiteral("allocBatch"));
            frame->setProperty("taps", taps);
            auto* box = new QHBoxLayout(frame);
            box->setContentsMargins(0, 0, 0, 0);
            box->addWidget(new QLabel(allocListText(rec.batchCode), frame),
                           0, column.centred ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
            return frame;
        }
        case Cell::task: {
            std::function<void()> tap;
            if (allocation_rules::taskPresent(rec.taskId)) {
                const QString id = *rec.taskId;
                tap = [self, id] {
                    if (self)
                        startDetached(showAllocationTaskDialog(self, id, self->_listState.workspaceSource()));
                };
            }
            return new AllocationTaskStatusTag(rec.taskId, tap, parent);
        }
        case Cell::shelf: {
            ShowBasicOptions options;
            view = new ShowShelf(rec.shelfId, options, parent);
            break;
        }
        case Cell::status:
            view = new ShowStsDic(QStringLiteral("biz_alloc_sts"), rec.sts, std::nullopt, parent);
            break;
        case Cell::actions:
            return actionCell(row, parent);
        case Cell::orderCode:
        case Cell::processMemo:
        case Cell::memo:
            view = new QWidget(parent);
            break;
    }
    return allocListCentred(view, column.centred, column.right, parent);
}

QWidget* AllocListPage::actionCell(const JsonObject& row, QWidget* parent) {
    const StockAllocationVo rec = StockAllocationVo::fromJson(JsonValue(row));
    QPointer<AllocListPage> self(this);
    const auto run = [self, row](AllocListAction method) {
        return [self, row, method]() -> QCoro::Task<> { return allocListRun(self, row, method); };
    };
    QList<RowButtonItem> items;
    RowButtonItem log;
    log.label = QStringLiteral("变更记录");
    log.inMore = true;
    log.onPressed = run(&AllocListPage::openChangeLog);
    items << log;
    const bool responsibility = _definition.actionCell == AllocActionCell::inventoryTwoLinks &&
                                allocation_rules::inventoryResponsibility(rec);
    if (responsibility) {
        RowButtonItem duty;
        duty.label = QStringLiteral("责任人员");
        duty.onPressed = run(&AllocListPage::editFeedback);
        items << duty;
    }
    RowButtonItem cancel;
    cancel.label = QStringLiteral("撤销");
    cancel.disabled = allocation_rules::cancelled(rec);
    cancel.onPressed = run(&AllocListPage::cancelRecord);
    items << cancel;
    RowButtonItem edit;
    edit.label = QStringLiteral("详情编辑");
    edit.disabled = !allocation_rules::inForce(rec);
    edit.onPressed = run(&AllocListPage::editRecord);
    items << edit;

    QWidget* cell = nullptr;
    switch (_definition.actionCell) {
        case AllocActionCell::allFeedback:
        case AllocActionCell::productFeedback: {
            const bool feedback = _definition.actionCell == AllocActionCell::allFeedback
                                      ? allocation_rules::allListFeedback(rec)
                                      : allocation_rules::productListFeedback(rec);
            const QString label = _definition.actionCell == AllocActionCell::allFeedback
                                      ? allocation_rules::feedbackLabel(rec)
                                      : QStringLiteral("加工人员");
            auto onFeedback = [self, row] {
                if (self)
                    startDetached(self->editFeedback(row));
            };
            cell = new AllocationFeedbackActionColumn(feedback, label, allocation_rules::feedbackFilled(rec), onFeedback,
                                                      items, parent);
            break;
        }
        case AllocActionCell::oneLink:
            cell = new TableRowButton(1, items, parent);
            break;
        case AllocActionCell::inventoryTwoLinks:
            cell = new TableRowButton(2, items, parent);
            break;
    }
    cell->setObjectName(QStringLiteral("allocRowActions"));
    return cell;
}

void AllocListPage::reload() {
    if (_listState.workspaceReadAlive())
        _source->refreshDatasource();
}

QCoro::Task<> AllocListPage::openChangeLog(JsonObject row) {
    auto dao = std::make_shared<ChangeLogDao>(AppDio::instance());
    const QString id = row.value(u"id").isString() ? row.value(u"id").toString() : QString();
    ChangeLogController::Loader loader = [dao, id] { return dao->allocation(id); };
    ChangeLogServices services = ChangeLogServices::app(_provider, dao);
    auto dialog = _listState.showListBusinessDialog([loader, services](QWidget* parent) -> QWidget* {
        return new ChangeLogDialog(loader, services, parent);
    });
    co_await std::move(dialog);
}

QCoro::Task<> AllocListPage::cancelRecord(JsonObject row) {
    QPointer<AllocListPage> self(this);
    const QString id = row.value(u"id").isString() ? row.value(u"id").toString() : QString();
    auto request = DaoUtils::postByUrl(QStringLiteral("biz/allocation/d/cancel_list.do"),
                                       QStringLiteral("是否确认撤销该操作？"), JsonObject{{QStringLiteral("listid"), id}});
    const std::optional<CommonMessage> reply = co_await std::move(request);
    if (self && reply && reply->success)
        self->reload();
}

QCoro::Task<> AllocListPage::editRecord(JsonObject row) {
    QPointer<AllocListPage> self(this);
    const StockAllocationVo rec = StockAllocationVo::fromJson(JsonValue(row));
    const std::optional<QString> unitId = rec.nodeStock ? rec.nodeStock->unitId : std::nullopt;
    auto dialog = _listState.showListBusinessDialog([rec, unitId](QWidget* parent) -> QWidget* {
        return new UpdateAllocationDialog(rec, unitId, parent);
    });
    const std::optional<QVariant> result = co_await std::move(dialog);
    if (self && result && *result == QVariant(true))
        self->reload();
}

QCoro::Task<> AllocListPage::editFeedback(JsonObject row) {
    QPointer<AllocListPage> self(this);
    auto record = std::make_shared<StockAllocationVo>(StockAllocationVo::fromJson(JsonValue(row)));
    auto dialog = _listState.showListBusinessDialog(
        [record](QWidget* parent) -> QWidget* { return new InwarehsStockUpdateDialog(record, parent); });
    const std::optional<QVariant> result = co_await std::move(dialog);
    if (!self || !result || *result != QVariant(true))
        co_return;
    self->reload();
    DataSourceFactory::instance().refreshDatasource(TableId::FeedbackList);
}

QCoro::Task<> AllocListPage::print() {
    auto open = openPrintDialog(this, selectedRecords(), _listState.workspaceSource());
    co_await std::move(open);
}

QCoro::Task<> AllocListPage::openExport() {
    const qint64 total = _source->total();
    const int profile = _definition.exportProfile;
    auto host = std::make_shared<BlocProviderTemplateHost>(_provider);
    ExcelRowTransformer hook = OrdinaryExcelProfiles::interceptor(profile, host);
    const QString url = _source->url();
    std::shared_ptr<SearchDataHolder> holder = _holder;
    auto dialog = _listState.showListBusinessDialog([profile, total, url, holder, hook](QWidget* parent) -> QWidget* {
        return new ExcelExportDialog(profile, total, url, holder, hook, ExcelFileDialogs::platform(), parent);
    });
    co_await std::move(dialog);
}

void AllocListPage::registerRoutes(RoutePageRegistry& screens) {
    for (const QString& screen : alloc_list::screens()) {
        screens.registerScreen(screen, [screen](const RoutePageContext& context, QWidget* parent) -> QWidget* {
            BlocProvider& provider = BlocProvider::of(parent);
            AllocListInputs inputs = alloc_list::inputsFromContext(context);
            const JsonValue anywhere = provider.userDetailBLoC().getTenantConfigByKey(
                QStringLiteral("biz_send_anywhere_allow"), JsonValue(true));
            inputs.sendAnywhere = !anywhere.isBool() || anywhere.toBool();
            return new AllocListPage(*alloc_list::definition(screen, inputs), provider, AppClock::system(),
                                     std::nullopt, parent);
        });
    }
}
