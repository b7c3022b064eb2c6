#include "pages/desktop/basic_local/item_list_page.h"

#include "pages/desktop/table/list_page_frame.h"

#include "components/common/search_data/search_data_holder.h"
#include "components/desktop/basic/item/image_preview.h"
#include "components/desktop/basic/search_item.h"
#include "components/desktop/basic/show_basic.h"
#include "components/desktop/common/prop/customize_prop.h"
#include "components/desktop/data_table/basic_data_source_async.h"
#include "components/desktop/data_table/basic_data_table.h"
#include "components/desktop/data_table/table_row_button.h"
#include "components/desktop/data_table/table_search_area.h"
#include "components/desktop/navigation/route_page_registry.h"
#include "components/desktop/navigation/router.h"
#include "dao/dao_utils.h"
#include "model/biz/item_vo.h"
#include "state/bloc_provider.h"
#include "state/local_bloc.h"
#include "state/user_detail_bloc.h"
#include "utils/app_clock.h"
#include "utils/detached_task.h"

#include <QCoroFuture>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

QString itemListText(const JsonObject& row, QStringView key) {
    const JsonValue& value = row.value(key);
    if (value.isString())
        return value.toString();
    if (value.isNumber())
        return value.toNumber().text();
    return {};
}

std::optional<QString> itemListId(const JsonObject& row, QStringView key) {
    const QString text = itemListText(row, key);
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

QString itemListName(BlocProvider& provider, const QString& ns, const std::optional<QString>& id) {
    LocalBLoC* local = provider.local(ns);
    return local && id ? local->getVoName(id) : QString();
}

// The list properties only: one column each.
std::vector<PropDefineVo> itemListColumnProps(const std::vector<PropDefineVo>& props) {
    std::vector<PropDefineVo> out;
    for (const PropDefineVo& p : props) {
        if (p.list)
            out.push_back(p);
    }
    return out;
}

QCoro::Task<> itemListRun(QPointer<ItemListPage> page, std::function<QCoro::Task<>(ItemListPage&)> action) {
    if (!page)
        co_return;
    auto task = action(*page);
    co_await std::move(task);
}

}  // namespace

QList<item_list::RowAction> item_list::rowActions(const std::optional<QString>& sts) {
    return {{QStringLiteral("编辑"), true},
            {QStringLiteral("禁用"), sts == u"Y"},
            {QStringLiteral("启用"), sts == u"N"}};
}

QString item_list::listPath(bool withSnapshot) {
    return withSnapshot ? QStringLiteral("basic/item/r/list.ajax") : QStringLiteral("/basic/item/r/list_local.ajax");
}

QString item_list::statusPath(const QString& itemId, bool enable) {
    return (enable ? QStringLiteral("basic/item/w/enabled.ajax?id=") : QStringLiteral("basic/item/w/disabled.ajax?id="))
           + QString::fromLatin1(QUrl::toPercentEncoding(itemId));
}

int item_list::widthCount(const std::vector<PropDefineVo>& props) {
    double sum = 0;
    for (const PropDefineVo& p : props)
        sum += p.width.value_or(130);
    return qRound(sum);
}

QList<ConditionPropPtr> item_list::conditions() {
    return {makeBooleanConditionProp(QStringLiteral("AI 创建"), QStringLiteral("createByAi")),
            makeLocalVoConditionProp(QStringLiteral("series"), QStringLiteral("系列"), QStringLiteral("typeId")),
            makeDictionaryConditionProp(QStringLiteral("common_sts"), QStringLiteral("状态"), QStringLiteral("sts"))};
}

QStringList item_list::columnLabels(const std::vector<PropDefineVo>& props) {
    QStringList labels{QStringLiteral("产品系列"), QStringLiteral("产品名称"), QStringLiteral("产品编码"),
                       QStringLiteral("单位"), QStringLiteral("只重")};
    for (const PropListColumn& c : CustomizePropUtils::getDataColumns(props))
        labels << c.title;
    labels << QStringLiteral("创建人") << QStringLiteral("最后同步时间") << QStringLiteral("最后同步人")
           << QStringLiteral("备注") << QStringLiteral("状态") << QStringLiteral("操作");
    return labels;
}

// ---- ItemListPage ---------------------------------------------------------------------------

ItemListPage::ItemListPage(BlocProvider& provider, AppClock& clock, std::optional<SearchDataSnapshot> snapshot,
                           Options options, QWidget* parent)
    : QWidget(parent)
    , _provider(provider)
    , _options(std::move(options))
    , _props(provider.userDetailBLoC().getProps(QStringLiteral("item_content")))
    , _hasResource(provider.userDetailBLoC().hasResource(QStringLiteral("basic_item_r")))
    , _widthCount(item_list::widthCount(_props))
    , _listState(this)
    , _holder(SearchDataHolder::create())
    , _conditions(item_list::conditions()) {
    setObjectName(QStringLiteral("itemListPage"));
    if (!_options.openEditor) {
        _options.openEditor = [](std::optional<ItemVo> item) -> QCoro::Task<bool> {
            QFuture<QVariant> result =
                item ? router().push(QStringLiteral("/item/edit"),
                                     QVariant::fromValue(BasicLocalVoPtr(std::make_shared<ItemVo>(*item))))
                     : router().push(QStringLiteral("/item/add"));
            const QVariant returned = co_await result;
            co_return returned.typeId() == QMetaType::Bool && returned.toBool();
        };
    }
    _listState.didChangeDependencies();
    if (snapshot)
        _holder->replaceFromSnapshot(*snapshot);

    const std::vector<PropDefineVo> listProps = itemListColumnProps(_props);
    const CustomizePropContext propContext = CustomizePropContext::app();
    DataRowsBuilder rows = [listProps, propContext, &provider](BasicDataSourceAsync&,
                                                               const std::vector<JsonObject>& records) {
        QList<DataTableRow> out;
        for (const JsonObject& record : records) {
            QStringList cells;
            cells << itemListName(provider, QStringLiteral("series"), itemListId(record, u"typeId"))
                  << itemListText(record, u"name") << itemListText(record, u"code")
                  << itemListName(provider, QStringLiteral("unit"), itemListId(record, u"unitId")) << QString();
            const ItemVo item = ItemVo::fromJson(JsonValue(record));
            for (const PropDefineVo& p : listProps) {
                const BasicPropBuilder* builder = CustomizePropFactory::builderOf(p);
                cells << (builder ? builder->viewText(p, item, propContext) : QString());
            }
            cells << QString() << itemListText(record, u"lastSyncTime")
                  << itemListName(provider, QStringLiteral("user"), itemListId(record, u"lastSyncUserId"))
                  << itemListText(record, u"memo") << QString() << QString();
            out.append(DataTableRow{record, cells});
        }
        return out;
    };
    _source = new BasicDataSourceAsync(_hasResource, item_list::listPath(snapshot.has_value()), std::move(rows),
                                       _holder, {}, this);

    const ListPageFrame frame = makeListPageFrame(this, QStringLiteral("itemList"));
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
        QWidget* series = makeSearchLocalVo(_holder, QStringLiteral("simple#typeId"), QStringLiteral("系列"),
                                            QStringLiteral("series"), QStringLiteral("产品系列查询"), refresh,
                                            context, {}, parent);
        series->setObjectName(QStringLiteral("itemListQuick-simple#typeId"));
        SearchItemConfig product;
        product.idKey = QStringLiteral("simple#id");
        product.textKey = QStringLiteral("itemId#itemName");
        product.searchDataHolder = _holder.get();
        product.onSearch = refresh;
        product.placeholder = QStringLiteral("产品名称查询");
        auto* item = new SearchItem(std::move(product), parent);
        item->setObjectName(QStringLiteral("itemListQuick-simple#id"));
        auto* code = new SearchText(_holder, QStringLiteral("like#code#3"), QStringLiteral("编码"),
                                    QStringLiteral("产品编码查询"), refresh, {}, parent);
        code->setObjectName(QStringLiteral("itemListQuick-like#code#3"));
        QList<QWidget*> items{series, item, code};
        for (QWidget* w : items)
            w->setFixedWidth(240);
        return items;
    };
    search.actions = [this](QWidget* parent) {
        _create = new QPushButton(QStringLiteral("创建产品"), parent);
        _create->setObjectName(QStringLiteral("itemListCreate"));
        _create->setProperty("buttonStyle", QStringLiteral("filled"));
        connect(_create, &QPushButton::clicked, this, [this] { startDetached(openEditor(std::nullopt)); });
        return QList<QWidget*>{_create};
    };
    _searchArea = new TableSearchArea(search, panel);
    column->addWidget(_searchArea);

    BasicDataTableConfig table;
    table.source = _source;
    table.columns = tableColumns();
    table.hasResource = _hasResource;
    table.minWidth = 1200 + _widthCount;
    table.fontSize = 13;
    table.dataRowHeight = 58;
    _table = new BasicDataTable(table, clock, panel);
    column->addWidget(_table, 1);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_listState.workspaceListContent(background));
}

ItemListPage::~ItemListPage() {
    // The table follows the source until it goes: it goes first.
    delete _table;
    _source->dispose();
}

QList<DataColumn> ItemListPage::tableColumns() {
    const auto text = [](const QString& label, int width = 0) {
        DataColumn c;
        c.label = label;
        c.width = width;
        return c;
    };
    QList<DataColumn> out;
    out << text(QStringLiteral("产品系列"));
    DataColumn name = text(QStringLiteral("产品名称"));
    name.cellWidget = [](const DataTableRow& row, int, QWidget* parent) -> QWidget* {
        auto* box = new QWidget(parent);
        auto* line = new QHBoxLayout(box);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        ImagePreviewConfig picture;
        picture.picPath = itemListText(row.record, u"picPath");
        picture.size = 40;
        line->addWidget(new ImagePreview(picture, box));
        auto* label = new QLabel(itemListText(row.record, u"name"), box);
        label->setObjectName(QStringLiteral("itemListName"));
        label->setWordWrap(true);
        label->setMaximumHeight(label->fontMetrics().lineSpacing() * 2 + 2);
        label->setToolTip(label->text());
        line->addWidget(label, 1);
        return box;
    };
    out << name << text(QStringLiteral("产品编码")) << text(QStringLiteral("单位"), 100);
    DataColumn weight = text(QStringLiteral("只重"), 90);
    weight.cellWidget = [](const DataTableRow& row, int, QWidget* parent) -> QWidget* {
        const ItemVo item = ItemVo::fromJson(JsonValue(row.record));
        if (!item.singleWeight)
            return new QWidget(parent);
        ShowItemNumberConfig config;
        config.number = item.singleWeight;
        config.unitId = item.singleWeightUnitId;
        return new ShowItemNumber(config, parent);
    };
    out << weight;
    for (const PropListColumn& c : CustomizePropUtils::getDataColumns(_props))
        out << text(c.title, c.fixedWidth ? qRound(*c.fixedWidth) : 0);
    DataColumn creator = text(QStringLiteral("创建人"));
    creator.cellWidget = [](const DataTableRow& row, int, QWidget* parent) -> QWidget* {
        std::optional<bool> ai;
        if (row.record.value(u"createByAi").isBool())
            ai = row.record.value(u"createByAi").toBool();
        ShowBasicOptions options;
        options.style = AppTextStyles::caption();
        return new ShowUser(itemListId(row.record, u"createUserId"), ai, options, parent);
    };
    out << creator << text(QStringLiteral("最后同步时间"), 180) << text(QStringLiteral("最后同步人"), 120)
        << text(QStringLiteral("备注"));
    DataColumn sts = text(QStringLiteral("状态"), 60);
    sts.cellWidget = [](const DataTableRow& row, int, QWidget* parent) -> QWidget* {
        return new ShowDic(QStringLiteral("common_sts"), itemListId(row.record, u"sts"), false, {}, parent);
    };
    out << sts;
    DataColumn actions = text(QStringLiteral("操作"), 200);
    QPointer<ItemListPage> self(this);
    actions.cellWidget = [self](const DataTableRow& row, int, QWidget* parent) -> QWidget* {
        return self ? self->actionCell(row, parent) : new QWidget(parent);
    };
    out << actions;
    return out;
}

QWidget* ItemListPage::actionCell(const DataTableRow& row, QWidget* parent) {
    QPointer<ItemListPage> self(this);
    const JsonObject record = row.record;
    QList<RowButtonItem> items;
    for (const item_list::RowAction& action : item_list::rowActions(itemListId(record, u"sts"))) {
        RowButtonItem item;
        item.label = action.label;
        item.disabled = !action.enabled;
        if (action.label == u"编辑") {
            item.onPressed = [self, record] {
                return itemListRun(self, [record](ItemListPage& p) { return p.openEditor(record); });
            };
        } else {
            const bool enable = action.label == u"启用";
            item.onPressed = [self, record, enable] {
                return itemListRun(self,
                                   [record, enable](ItemListPage& p) { return p.setEnabledState(record, enable); });
            };
        }
        items << item;
    }
    auto* buttons = new TableRowButton(2, items, parent);
    buttons->setObjectName(QStringLiteral("itemListRowActions"));
    return buttons;
}

void ItemListPage::reload() {
    if (_listState.workspaceReadAlive())
        _source->refreshDatasource();
}

QCoro::Task<> ItemListPage::openEditor(std::optional<JsonObject> row) {
    QPointer<ItemListPage> self(this);
    std::optional<ItemVo> item;
    if (row)
        item = ItemVo::fromJson(JsonValue(*row));
    auto editor = _options.openEditor(std::move(item));
    const bool saved = co_await std::move(editor);
    if (self && saved)
        self->reload();
}

QCoro::Task<> ItemListPage::setEnabledState(JsonObject row, bool enable) {
    QPointer<ItemListPage> self(this);
    auto request = DaoUtils::postByUrl(item_list::statusPath(itemListText(row, u"id"), enable),
                                       enable ? QStringLiteral("是否重新启用该产品？")
                                              : QStringLiteral("是否需要禁用该产品？"));
    const std::optional<CommonMessage> reply = co_await std::move(request);
    if (self && reply && reply->success)
        self->reload();
}

void ItemListPage::registerRoute(RoutePageRegistry& screens) {
    screens.registerScreen(QStringLiteral("ItemListPage"), [](const RoutePageContext&, QWidget* parent) -> QWidget* {
        return new ItemListPage(BlocProvider::of(parent), AppClock::system(), std::nullopt, {}, parent);
    });
}
