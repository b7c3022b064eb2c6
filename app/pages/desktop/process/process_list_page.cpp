#include "pages/desktop/process/process_list_page.h"

#include "pages/desktop/table/list_page_frame.h"

#include "components/common/search_data/search_data_holder.h"
#include "components/common/search_data/search_vo.h"
#include "components/desktop/allocation/allocation_actions.h"
#include "components/desktop/basic/search_item.h"
#include "components/desktop/basic/show_basic.h"
#include "components/desktop/common/change_log_view.h"
#include "components/desktop/common/clickable_frame.h"
#include "components/desktop/data_table/basic_data_source_async.h"
#include "components/desktop/data_table/basic_data_table.h"
#include "components/desktop/data_table/table_row_button.h"
#include "components/desktop/data_table/table_search_area.h"
#include "components/desktop/data_table/total_summary.h"
#include "components/desktop/navigation/route_page_registry.h"
#include "components/desktop/navigation/router.h"
#include "dao/app_dio.h"
#include "dao/change_log_dao.h"
#include "dao/dao_utils.h"
#include "model/biz/process/process_feedback_vo.h"
#include "pages/desktop/process/forms/feedback_price_settings_dialog.h"
#include "pages/desktop/process/forms/feedback_update_dialog.h"
#include "pages/desktop/stock/stock_list_page.h"
#include "pages/desktop/table/workspace_list_state.h"
#include "state/bloc_provider.h"
#include "state/local_bloc.h"
#include "state/user_detail_bloc.h"
#include "utils/app_clock.h"
#include "utils/detached_task.h"
#include "utils/num_utils.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Every column in detail order, with the summary field that shows it ("" always shown,
// "detail" only in detail mode).
struct ProcessListColumnDef {
    const char* label;
    const char* field;
    int width;
};
const ProcessListColumnDef kProcessListColumns[] = {
    {"月份", "", 0},
    {"产品", "belong_item_id", 0},
    {"节点名称", "stock_name", 180},
    {"工序名称", "process_name", 0},
    {"辖区", "managed_area_id", 0},
    {"员工", "employe_id", 0},
    {"数量", "", 0},
    {"时长", "detail", 0},
    {"工价", "price", 0},
    {"总价", "", 0},
    {"批次号", "batch_id", 0},
    {"类型", "type", 90},
    {"备注", "detail", 0},
    {"状态", "sts", 80},
    {"操作", "detail", 240},
};

bool processListShows(const ProcessListColumnDef& def, const std::optional<QStringList>& fields) {
    const QString field = QString::fromLatin1(def.field);
    if (!fields || field.isEmpty())
        return true;
    if (field == u"detail")
        return false;
    if (field == u"price")
        return fields->contains(QStringLiteral("belong_item_id")) && fields->contains(QStringLiteral("process_name")) &&
               fields->contains(QStringLiteral("type"));
    return fields->contains(field);
}

QCoro::Task<> processListRun(QPointer<ProcessListPage> page, QString label, JsonObject row) {
    if (!page)
        co_return;
    auto task = page->runAction(std::move(label), std::move(row));
    co_await std::move(task);
}

QString processListName(BlocProvider& provider, const QString& ns, const std::optional<QString>& id) {
    LocalBLoC* local = provider.local(ns);
    return local && id && !id->isEmpty() ? local->getVoName(id) : QString();
}

// Grey and struck through for a revoked record.
QString processListStatusStyle(const ProcessFeedbackVo& record) {
    return record.sts == u"R" ? QStringLiteral("color: #FFB0B4BA; text-decoration: line-through;")
                              : QStringLiteral("color: #FF172033;");
}

QWidget* processListTwoLines(const QString& first, const QString& second, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* lines = new QVBoxLayout(box);
    lines->setContentsMargins(0, 2, 0, 2);
    lines->setSpacing(0);
    auto* top = new QLabel(first, box);
    top->setObjectName(QStringLiteral("processListFirstLine"));
    lines->addWidget(top);
    auto* bottom = new QLabel(second, box);
    bottom->setObjectName(QStringLiteral("processListSecondLine"));
    bottom->setStyleSheet(QStringLiteral("color: #FF8A8F98; font-size: 12px;"));
    lines->addWidget(bottom);
    return box;
}

}  // namespace

// ---- pure pieces ------------------------------------------------------------------------------

std::optional<QStringList> process_list::summaryFields(const SearchDataHolder& holder) {
    const SearchVoPtr group = holder[QStringLiteral("groupFields")];
    if (!group || !group->isActive() || !group->value().isArray())
        return std::nullopt;
    QStringList fields;
    for (const JsonValue& f : group->value().toArray()) {
        if (f.isString())
            fields << f.toString();
    }
    if (fields.isEmpty())
        return std::nullopt;
    return fields;
}

QStringList process_list::columnLabels(const std::optional<QStringList>& fields) {
    QStringList out;
    for (const ProcessListColumnDef& def : kProcessListColumns) {
        if (processListShows(def, fields))
            out << QString::fromUtf8(def.label);
    }
    return out;
}

QList<process_list::RowAction> process_list::rowActions(const std::optional<QString>& sts) {
    const bool open = sts == u"W";
    return {{QStringLiteral("变更记录"), true, true},        {QStringLiteral("工价配置"), open, false},
            {QStringLiteral("修改"), open, false},            {QStringLiteral("结算"), open, false},
            {QStringLiteral("取消结算"), sts == u"Y", false}, {QStringLiteral("撤销记录"), open, false},
            {QStringLiteral("查看流转记录"), true, false}};
}

std::optional<process_list::StatusPost> process_list::statusPost(const QString& action) {
    if (action == u"结算")
        return StatusPost{QStringLiteral("biz/process/j/settle_feedback_list.do"), QStringLiteral("是否确认结算？")};
    if (action == u"取消结算")
        return StatusPost{QStringLiteral("biz/process/j/cancel_settle_feedback_list.do"),
                          QStringLiteral("是否确认取消结算？")};
    if (action == u"撤销记录")
        return StatusPost{QStringLiteral("biz/process/w/cancel_list.do"), QStringLiteral("是否确认撤销该加工记录？")};
    return std::nullopt;
}

QString process_list::batchQuestion(bool settle, qint64 count) {
    return QStringLiteral("即将对当前搜索结果中的 ") + QString::number(count) +
           (settle ? QStringLiteral(" 条记录进行全部结算，确认执行吗？") : QStringLiteral(" 条记录进行重新计算，确认执行吗？"));
}

QString process_list::batchPath(bool settle) {
    return settle ? QStringLiteral("biz/process/j/settle_feedback_by_condition.do")
                  : QStringLiteral("biz/process/w/calculate_price_by_condition.do");
}

QList<ConditionPropPtr> process_list::conditions() {
    return {makeBooleanConditionProp(QStringLiteral("AI 创建"), QStringLiteral("createByAi")),
            makeFieldOptionConditionProp(),
            makeLocalVoConditionProp(QStringLiteral("series"), QStringLiteral("系列"), QStringLiteral("typeId")),
            makeDictionaryConditionProp(QStringLiteral("basic_node_type"), QStringLiteral("节点类型"),
                                        QStringLiteral("nodeType")),
            makeTextConditionProp(QStringLiteral("节点部件名"), QStringLiteral("nodePartName")),
            makeTextConditionProp(QStringLiteral("节点名称"), QStringLiteral("nodeName")),
            makeLocalVoConditionProp(QStringLiteral("managedArea"), QStringLiteral("辖区"), QStringLiteral("managedAreaId")),
            makeLocalVoConditionProp(QStringLiteral("processTemplate"), QStringLiteral("工艺模板"),
                                     QStringLiteral("templateId")),
            makeLocalVoConditionProp(QStringLiteral("team"), QStringLiteral("工作组"), QStringLiteral("teamId")),
            makeLocalVoConditionProp(QStringLiteral("employeType"), QStringLiteral("员工类型"),
                                     QStringLiteral("employeType")),
            makeTextConditionProp(QStringLiteral("月份"), QStringLiteral("months")),
            makeDateConditionProp(QStringLiteral("报工日期"), QStringLiteral("filledDate")),
            makeDateConditionProp(QStringLiteral("创建日期"), QStringLiteral("createDate")),
            makeLocalVoConditionProp(QStringLiteral("user"), QStringLiteral("创建者"), QStringLiteral("createUserId")),
            makeDictionaryConditionProp(QStringLiteral("common_bit_value"), QStringLiteral("是否返修"),
                                        QStringLiteral("isRepair")),
            makeDictionaryConditionProp(QStringLiteral("biz_feedback_sts"), QStringLiteral("状态"), QStringLiteral("sts"))};
}

// ---- DesktopProcessMonthCell ------------------------------------------------------------------

DesktopProcessMonthCell::DesktopProcessMonthCell(const QString& month, const QString& filledDate, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("desktopProcessMonthCell"));
    auto* lines = new QVBoxLayout(this);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(0);
    lines->addStretch(1);
    if (!month.isEmpty()) {
        _month = new QLabel(month, this);
        _month->setObjectName(QStringLiteral("processMonth"));
        _month->setStyleSheet(QStringLiteral("font-size: 12.5px;"));
        lines->addWidget(_month);
    }
    if (!filledDate.isEmpty()) {
        lines->addSpacing(2);
        _date = new QLabel(filledDate, this);
        _date->setObjectName(QStringLiteral("processFilledDate"));
        _date->setStyleSheet(QStringLiteral("color: #666666; font-size: 10px;"));
        lines->addWidget(_date);
    }
    lines->addStretch(1);
}

// ---- ProcessListPage --------------------------------------------------------------------------

ProcessListPage::ProcessListPage(BlocProvider& provider, AppClock& clock, Filter filter,
                                 std::optional<SearchDataSnapshot> snapshot, QWidget* parent)
    : QWidget(parent)
    , _provider(provider)
    , _hasResource(provider.userDetailBLoC().hasResource(QStringLiteral("biz_process_r")))
    , _hasProductPriceR(provider.userDetailBLoC().hasResource(QStringLiteral("biz_product_price_r")))
    , _cached(!snapshot)
    , _listState(this)
    , _holder(SearchDataHolder::create())
    , _conditions(process_list::conditions()) {
    setObjectName(QStringLiteral("processListPage"));
    _listState.didChangeDependencies();
    if (filter.nodeId)
        _holder->searchParames().insert(QStringLiteral("simple#nodeId"), JsonValue(*filter.nodeId));
    if (filter.taskId)
        _holder->searchParames().insert(QStringLiteral("simple#taskId"), JsonValue(*filter.taskId));
    if (filter.batchId)
        _holder->searchParames().insert(QStringLiteral("simple#batchId"), JsonValue(*filter.batchId));
    if (snapshot)
        _holder->replaceFromSnapshot(*snapshot);

    // Rows are never keyed by id: summed rows have none. The search of a completed load is
    // what "批量操作" acts on.
    QPointer<ProcessListPage> self(this);
    DataRowsBuilder rows = [self](BasicDataSourceAsync&, const std::vector<JsonObject>& records) {
        QList<DataTableRow> out;
        for (const JsonObject& record : records)
            out.append(DataTableRow{record, QStringList()});
        if (self) {
            self->_loadedSearch = self->_holder->toJson();
            self->_loadedTotal = -1;
        }
        return out;
    };
    _source = DataSourceFactory::instance().getDataSource(TableId::FeedbackList, _cached, _hasResource, this,
                                                          QStringLiteral("biz/process/r/list.ajax"), std::move(rows),
                                                          _holder);

    const ListPageFrame frame = makeListPageFrame(this, QStringLiteral("processList"));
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
        series->setFixedWidth(180);
        SearchItemConfig product;
        product.idKey = QStringLiteral("simple#itemId");
        product.textKey = QStringLiteral("itemId#itemName");
        product.searchDataHolder = _holder.get();
        product.onSearch = refresh;
        product.placeholder = QStringLiteral("产品查询");
        auto* item = new SearchItem(std::move(product), parent);
        item->setFixedWidth(230);
        auto* process = new SearchText(_holder, QStringLiteral("like#name#3"), QStringLiteral("工序名称"),
                                       QStringLiteral("工序名称查询"), refresh, {}, parent);
        process->setFixedWidth(200);
        QWidget* type = makeSearchDictionary(_holder, QStringLiteral("simple#type"), QStringLiteral("类型"),
                                             QStringLiteral("biz_stock_type"), QStringLiteral("合格/不良"), refresh,
                                             context, std::nullopt, parent);
        type->setFixedWidth(190);
        QWidget* employe = makeSearchLocalVo(_holder, QStringLiteral("simple#employeId"), QStringLiteral("员工"),
                                             QStringLiteral("employe"), QStringLiteral("员工查询"), refresh, context, {},
                                             parent);
        employe->setFixedWidth(200);
        auto* batch = new SearchText(_holder, QStringLiteral("like#batchCode#3"), QStringLiteral("批次号"),
                                     QStringLiteral("批次号查询"), refresh, {}, parent);
        batch->setFixedWidth(200);
        return QList<QWidget*>{series, item, process, type, employe, batch};
    };
    search.actions = [this](QWidget* parent) {
        QList<QWidget*> out;
        _batch = new QToolButton(parent);
        _batch->setObjectName(QStringLiteral("processListBatch"));
        _batch->setText(QStringLiteral("批量操作"));
        _batch->setPopupMode(QToolButton::InstantPopup);
        // Offered once a load has told what the search finds.
        _batch->setEnabled(false);
        auto* menu = new QMenu(_batch);
        QPointer<ProcessListPage> page(this);
        for (const bool settle : {true, false}) {
            QAction* action =
                menu->addAction(settle ? QStringLiteral("按搜索结果结算") : QStringLiteral("按搜索结果重算总价"));
            connect(action, &QAction::triggered, this, [page, menu, settle] {
                menu->close();
                // The menu is gone before the confirmation opens.
                QTimer::singleShot(0, page, [page, settle] {
                    if (page)
                        startDetached(page->runBatch(settle));
                });
            });
        }
        _batch->setMenu(menu);
        out << _batch;
        if (_hasResource) {
            _export = makeListExportButton(
                {QStringLiteral("processListExport"), 102, QStringLiteral("biz/process/r/list.ajax"), _holder,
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
    table.columnsBuilder = [self] { return self ? self->tableColumns() : QList<DataColumn>(); };
    table.hasResource = _hasResource;
    table.minWidth = 1300;
    table.fontSize = 12.5;
    table.dataRowHeight = 52;
    table.showCheckboxColumn = true;
    table.onDataChanged = [self] {
        if (self)
            self->onDataChanged();
    };
    _table = new BasicDataTable(table, clock, panel);
    column->addWidget(_table, 1);
    // Below the table: " 批量结算" (detail mode only) and the totals.
    auto* line = new QHBoxLayout();
    _settleSelected = new QPushButton(QStringLiteral(" 批量结算"), panel);
    _settleSelected->setObjectName(QStringLiteral("processListSettleSelected"));
    _settleSelected->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
    _settleSelected->setEnabled(false);
    connect(_settleSelected, &QPushButton::clicked, this, [self] {
        if (self)
            startDetached(self->settleSelected());
    });
    line->addWidget(_settleSelected);
    TotalSummaryConfig totalsConfig;
    totalsConfig.url = QStringLiteral("biz/process/r/sum.ajax");
    totalsConfig.entries = {{QStringLiteral("合计数量"), QStringLiteral("realAmountSum")},
                            {QStringLiteral("合计金额"), QStringLiteral("priceAmountSum")}};
    totalsConfig.leadingGap = 0;
    auto* totals = TotalSummary::loadingOnSearch(std::move(totalsConfig), _holder, panel);
    totals->setFixedWidth(500);
    line->addWidget(totals);
    line->addStretch(1);
    column->addLayout(line);
    connect(_source.get(), &BasicDataSourceAsync::changedNotified, this, &ProcessListPage::onDataChanged);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_listState.workspaceListContent(background));
}

ProcessListPage::~ProcessListPage() {
    // The table follows the source until it goes: it goes first.
    delete _table;
    if (_cached)
        DataSourceFactory::instance().removeDataSource(TableId::FeedbackList, this);
    _source->dispose();
}

bool ProcessListPage::anySelected() const {
    return !_source->selectedRows().isEmpty();
}

bool ProcessListPage::detailMode() const {
    return !process_list::summaryFields(*_holder);
}

void ProcessListPage::onDataChanged() {
    if (_source->state() == BasicDataSourceAsync::LoadState::data && _loadedSearch && _loadedTotal < 0)
        _loadedTotal = _source->total();
    if (_settleSelected) {
        _settleSelected->setVisible(detailMode());
        _settleSelected->setEnabled(anySelected());
    }
    if (_batch)
        _batch->setEnabled(_loadedSearch.has_value() && _loadedTotal >= 0);
}

QList<DataColumn> ProcessListPage::tableColumns() {
    const std::optional<QStringList> fields = process_list::summaryFields(*_holder);
    const bool detail = !fields;
    const bool priceR = _hasProductPriceR;
    BlocProvider* provider = &_provider;
    QPointer<ProcessListPage> self(this);
    QList<DataColumn> out;
    for (const ProcessListColumnDef& def : kProcessListColumns) {
        if (!processListShows(def, fields))
            continue;
        DataColumn c;
        c.label = QString::fromUtf8(def.label);
        c.width = def.width;
        const QString label = c.label;
        if (label == u"月份") {
            c.cellWidget = [detail, provider](const DataTableRow& row, int, QWidget* parent) -> QWidget* {
                const ProcessFeedbackVo r = ProcessFeedbackVo::fromJson(JsonValue(row.record));
                auto* cell = new DesktopProcessMonthCell(r.months.value_or(QString()), r.filledDate.value_or(QString()),
                                                         parent);
                if (detail) {
                    QString tip = processListName(*provider, QStringLiteral("user"), r.createUserId);
                    if (r.createByAi.value_or(false))
                        tip += QStringLiteral("（AI 创建）");
                    if (r.createDateTime)
                        tip += QLatin1Char('\n') + row.record.value(u"createDateTime").toString();
                    cell->setToolTip(tip.trimmed());
                }
                return cell;
            };
        } else if (label == u"产品") {
            c.cellWidget = [provider](const DataTableRow& row, int, QWidget* parent) -> QWidget* {
                const ProcessFeedbackVo r = ProcessFeedbackVo::fromJson(JsonValue(row.record));
                // A tap opens the product's graph on the record's node.
                auto self = std::make_shared<QPointer<QWidget>>();
                const QString itemId = r.belongItemId.value_or(QString());
                const std::optional<QString> nodeId = r.nodeId;
                auto* cell = new ClickableFrame(
                    [self, itemId, nodeId] {
                        if (QWidget* c = *self; c && !itemId.isEmpty())
                            openItemGraphDialog(c, itemId, nodeId, std::nullopt,
                                                WorkspaceListState(c).explicitWorkspaceSource());
                    },
                    parent);
                *self = cell;
                cell->setObjectName(QStringLiteral("processListProduct"));
                auto* column = new QVBoxLayout(cell);
                column->setContentsMargins(0, 0, 0, 0);
                auto* name = new QLabel(processListName(*provider, QStringLiteral("item"), r.belongItemId), cell);
                name->setWordWrap(true);
                name->setMaximumHeight(name->fontMetrics().lineSpacing() * 2 + 2);
                column->addWidget(name);
                return cell;
            };
        } else if (label == u"节点名称") {
            c.cellWidget = [](const DataTableRow& row, int, QWidget* parent) -> QWidget* {
                const JsonValue& stock = row.record.value(u"stockVo");
                const auto text = [&stock](const char16_t* key) {
                    const JsonValue& v = stock[QStringView(key)];
                    return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
                };
                return stock_list::nodeNameCell(text(u"type"), text(u"name").value_or(QString()), text(u"partName"),
                                                parent);
            };
        } else if (label == u"工序名称") {
            c.cellWidget = [provider](const DataTableRow& row, int, QWidget* parent) -> QWidget* {
                const ProcessFeedbackVo r = ProcessFeedbackVo::fromJson(JsonValue(row.record));
                const QString tpl = processListName(*provider, QStringLiteral("processTemplate"), r.templateId);
                return processListTwoLines(tpl.isEmpty() ? QString() : QString(tpl + QLatin1Char(':')), r.vname(), parent);
            };
        } else if (label == u"辖区") {
            c.cellWidget = [provider](const DataTableRow& row, int, QWidget* parent) -> QWidget* {
                const ProcessFeedbackVo r = ProcessFeedbackVo::fromJson(JsonValue(row.record));
                return new QLabel(processListName(*provider, QStringLiteral("managedArea"), r.managedAreaId), parent);
            };
        } else if (label == u"员工") {
            c.cellWidget = [provider](const DataTableRow& row, int, QWidget* parent) -> QWidget* {
                const ProcessFeedbackVo r = ProcessFeedbackVo::fromJson(JsonValue(row.record));
                QWidget* cell = processListTwoLines(processListName(*provider, QStringLiteral("employe"), r.employeId),
                                                    processListName(*provider, QStringLiteral("employeType"),
                                                                    r.employeTypeId),
                                                    parent);
                cell->setToolTip(processListName(*provider, QStringLiteral("team"), r.teamId));
                return cell;
            };
        } else if (label == u"数量") {
            c.numeric = true;
            c.cellWidget = [](const DataTableRow& row, int, QWidget* parent) -> QWidget* {
                const ProcessFeedbackVo r = ProcessFeedbackVo::fromJson(JsonValue(row.record));
                ShowItemNumberConfig config;
                config.amount = r.realAmount;
                if (!r.realAmount)
                    config.number = r.number;
                config.unitId = r.unitId;
                auto* shown = new ShowItemNumber(config, parent);
                shown->setStyleSheet(processListStatusStyle(r));
                return shown;
            };
        } else if (label == u"时长") {
            c.numeric = true;
            c.cellWidget = [](const DataTableRow& row, int, QWidget* parent) -> QWidget* {
                const ProcessFeedbackVo r = ProcessFeedbackVo::fromJson(JsonValue(row.record));
                auto* text = new QLabel(NumUtils::DecimalToString(r.duration, 4), parent);
                text->setStyleSheet(processListStatusStyle(r));
                return text;
            };
        } else if (label == u"工价") {
            c.numeric = true;
            c.cellWidget = [priceR](const DataTableRow& row, int, QWidget* parent) -> QWidget* {
                const ProcessFeedbackVo r = ProcessFeedbackVo::fromJson(JsonValue(row.record));
                if (!priceR)
                    return new QLabel(QStringLiteral("无权限"), parent);
                auto* box = new QWidget(parent);
                auto* line = new QHBoxLayout(box);
                line->setContentsMargins(0, 0, 0, 0);
                line->setSpacing(4);
                auto* text = new QLabel(NumUtils::DecimalToString(r.singlePrice, 6), box);
                text->setObjectName(QStringLiteral("processListPrice"));
                text->setStyleSheet(processListStatusStyle(r));
                line->addWidget(text);
                if (r.singlePrice && r.overridePrice.value_or(false)) {
                    auto* warn = new QLabel(QStringLiteral("⚠"), box);
                    warn->setObjectName(QStringLiteral("processListPriceOverridden"));
                    warn->setStyleSheet(QStringLiteral("color: #FFF59E0B;"));
                    warn->setToolTip(QStringLiteral("工价已重写"));
                    line->addWidget(warn);
                }
                line->addStretch(1);
                return box;
            };
        } else if (label == u"总价") {
            c.numeric = true;
            c.cellWidget = [priceR](const DataTableRow& row, int, QWidget* parent) -> QWidget* {
                const ProcessFeedbackVo r = ProcessFeedbackVo::fromJson(JsonValue(row.record));
                if (!priceR)
                    return new QLabel(QStringLiteral("无权限"), parent);
                auto* text = new QLabel(NumUtils::DecimalToString(r.priceAmount, 6), parent);
                text->setObjectName(QStringLiteral("processListTotal"));
                QString style = QStringLiteral("font-weight: 500; ");
                if (r.sts == u"R")
                    style += QStringLiteral("color: #FFB0B4BA; text-decoration: line-through;");
                else if (r.priceAmount.value_or(Decimal()) < Decimal())
                    style += QStringLiteral("color: #FFF62B2B;");
                else
                    style += QStringLiteral("color: #FF0891B2;");
                text->setStyleSheet(style);
                return text;
            };
        } else if (label == u"批次号") {
            c.cellWidget = [](const DataTableRow& row, int, QWidget* parent) -> QWidget* {
                const JsonValue& code = row.record.value(u"batchCode");
                return new QLabel(code.isString() ? code.toString() : QString(), parent);
            };
        } else if (label == u"类型") {
            c.cellWidget = [](const DataTableRow& row, int, QWidget* parent) -> QWidget* {
                const ProcessFeedbackVo r = ProcessFeedbackVo::fromJson(JsonValue(row.record));
                auto* box = new QWidget(parent);
                auto* line = new QHBoxLayout(box);
                line->setContentsMargins(0, 0, 0, 0);
                line->setSpacing(2);
                line->addStretch(1);
                ShowBasicOptions options;
                auto* type = new ShowDic(QStringLiteral("biz_stock_type"),
                                         r.type ? std::optional<QString>(QString::number(*r.type)) : std::nullopt, false,
                                         options, box);
                type->setStyleSheet(r.type.value_or(0) > 0 ? QStringLiteral("color: #FFF62B2B;")
                                                           : QStringLiteral("color: #FF8A8F98;"));
                line->addWidget(type);
                if (r.isRepair.value_or(false)) {
                    auto* repair = new QLabel(QStringLiteral("🔧"), box);
                    repair->setToolTip(QStringLiteral("返修加工记录"));
                    line->addWidget(repair);
                }
                line->addStretch(1);
                return box;
            };
        } else if (label == u"备注") {
            c.cellWidget = [](const DataTableRow& row, int, QWidget* parent) -> QWidget* {
                const JsonValue& memo = row.record.value(u"memo");
                return new QLabel(memo.isString() ? memo.toString() : QString(), parent);
            };
        } else if (label == u"状态") {
            c.cellWidget = [](const DataTableRow& row, int, QWidget* parent) -> QWidget* {
                const JsonValue& sts = row.record.value(u"sts");
                return new ShowStsDic(QStringLiteral("biz_feedback_sts"),
                                      sts.isString() ? std::optional<QString>(sts.toString()) : std::nullopt,
                                      std::nullopt, parent);
            };
        } else if (label == u"操作") {
            c.cellWidget = [self](const DataTableRow& row, int, QWidget* parent) -> QWidget* {
                return self ? self->actionCell(row, parent) : new QWidget(parent);
            };
        }
        out << c;
    }
    return out;
}

QWidget* ProcessListPage::actionCell(const DataTableRow& row, QWidget* parent) {
    QPointer<ProcessListPage> self(this);
    const JsonObject record = row.record;
    const JsonValue& sts = record.value(u"sts");
    QList<RowButtonItem> items;
    for (const process_list::RowAction& action :
         process_list::rowActions(sts.isString() ? std::optional<QString>(sts.toString()) : std::nullopt)) {
        RowButtonItem item;
        item.label = action.label;
        item.inMore = action.inMore;
        item.disabled = !action.enabled;
        const QString label = action.label;
        item.onPressed = [self, label, record] { return processListRun(self, label, record); };
        items << item;
    }
    auto* buttons = new TableRowButton(2, items, parent);
    buttons->setObjectName(QStringLiteral("processListRowActions"));
    return buttons;
}

void ProcessListPage::reload() {
    if (_listState.workspaceReadAlive())
        _source->refreshDatasource();
}

QCoro::Task<> ProcessListPage::runAction(QString label, JsonObject row) {
    QPointer<ProcessListPage> self(this);
    const ProcessFeedbackVo record = ProcessFeedbackVo::fromJson(JsonValue(row));
    const QString id = record.id.value_or(QString());
    if (const auto status = process_list::statusPost(label)) {
        auto request = DaoUtils::postByUrl(status->path, status->question,
                                           JsonObject{{QStringLiteral("listid"), JsonValue(JsonArray{JsonValue(id)})}});
        const std::optional<CommonMessage> reply = co_await std::move(request);
        if (self && reply && reply->success)
            self->reload();
        co_return;
    }
    if (label == u"工价配置" || label == u"修改") {
        WorkspaceContentBuilder builder;
        if (label == u"工价配置") {
            FeedbackPriceSettingsDialog::Args args{record.baseProcessId.value_or(QString()),
                                                   record.sourceNodeId.value_or(QString()), record.type.value_or(0),
                                                   record.isRepair.value_or(false)};
            builder = [args](QWidget* parent) -> QWidget* { return new FeedbackPriceSettingsDialog(args, parent); };
        } else {
            builder = [record](QWidget* parent) -> QWidget* { return new Feedbackupdatedialog(record, parent); };
        }
        auto dialog = _listState.showListBusinessDialog(std::move(builder));
        const std::optional<QVariant> result = co_await std::move(dialog);
        if (self && result && result->typeId() == QMetaType::Bool && result->toBool())
            self->reload();
    } else if (label == u"变更记录") {
        auto dao = std::make_shared<ChangeLogDao>(AppDio::instance());
        ChangeLogController::Loader loader = [dao, id] { return dao->processing(id); };
        ChangeLogServices services = ChangeLogServices::app(_provider, dao);
        auto dialog = _listState.showListBusinessDialog([loader, services](QWidget* parent) -> QWidget* {
            return new ChangeLogDialog(loader, services, parent);
        });
        co_await std::move(dialog);
    } else if (label == u"查看流转记录") {
        RoutePageContext context;
        context.screen = QStringLiteral("AllocAllListPage");
        context.path = QStringLiteral("/allocation/all");
        context.location = context.path;
        context.arguments.insert(QStringLiteral("simple#id"), record.allocationId.value_or(QString()));
        WorkspaceContentBuilder builder = [context](QWidget* parent) {
            QWidget* page = router().screens().build(context, parent);
            if (QScreen* display = parent->screen())
                page->setMaximumSize(display->availableSize() * 0.9);
            return page;
        };
        auto dialog = _listState.showListBusinessDialogOrPage(std::move(builder));
        co_await std::move(dialog);
    }
}

QCoro::Task<> ProcessListPage::runBatch(bool settle) {
    QPointer<ProcessListPage> self(this);
    // What the user saw loaded is what is settled: never a search changed since.
    if (!_loadedSearch || _loadedTotal < 0)
        co_return;
    const JsonObject search = *_loadedSearch;
    auto request = DaoUtils::postByConditions(process_list::batchPath(settle),
                                              process_list::batchQuestion(settle, _loadedTotal), search);
    const std::optional<CommonMessage> reply = co_await std::move(request);
    if (self && reply && reply->success)
        self->reload();
}

QCoro::Task<> ProcessListPage::settleSelected() {
    QPointer<ProcessListPage> self(this);
    JsonArray ids;
    // In the table's order.
    QList<int> rows = _source->selectedRows().values();
    std::sort(rows.begin(), rows.end());
    for (const int row : rows) {
        if (row < 0 || row >= _source->rows().size())
            continue;
        const JsonValue& id = _source->rows()[row].record.value(u"id");
        if (id.isString())
            ids.append(id);
    }
    if (ids.isEmpty())
        co_return;
    const QString question =
        QStringLiteral("已选择 ") + QString::number(ids.size()) + QStringLiteral(" 项，是否确认批量结算？");
    auto request = DaoUtils::postByUrl(QStringLiteral("biz/process/j/settle_feedback_list.do"), question,
                                       JsonObject{{QStringLiteral("listid"), JsonValue(std::move(ids))}});
    const std::optional<CommonMessage> reply = co_await std::move(request);
    if (self && reply && reply->success)
        self->reload();
}

void ProcessListPage::registerRoute(RoutePageRegistry& screens) {
    screens.registerScreen(QStringLiteral("ProcessListPage"), [](const RoutePageContext& context, QWidget* parent) -> QWidget* {
        Filter filter;
        const auto text = [&context](const char* key) -> std::optional<QString> {
            const QString value = context.arguments.value(QString::fromLatin1(key)).toString();
            return value.isEmpty() ? std::nullopt : std::optional<QString>(value);
        };
        filter.nodeId = text("nodeId");
        filter.taskId = text("taskId");
        filter.batchId = text("batchId");
        return new ProcessListPage(BlocProvider::of(parent), AppClock::system(), filter, std::nullopt, parent);
    });
}
