#include "pages/desktop/workbenches/workbenches_table.h"

#include "components/common/search_data/search_data_holder.h"
#include "components/desktop/basic/dictionary/dictionary_flyout.h"
#include "components/desktop/basic/item/image_preview.h"
#include "components/desktop/basic/item/show_item.h"
#include "components/desktop/basic/search_item.h"
#include "components/desktop/basic/show_basic.h"
#include "components/desktop/data_table/basic_data_source_async.h"
#include "components/desktop/data_table/basic_data_table.h"
#include "components/desktop/data_table/table_search_area.h"
#include "components/desktop/navigation/desktop_workspace.h"
#include "components/desktop/navigation/desktop_workspace_dialog.h"
#include "components/desktop/navigation/route_page_registry.h"
#include "components/desktop/navigation/router.h"
#include "components/desktop/navigation/workspace_controls.h"
#include "components/desktop/product/tag/global_tag_action_forms.h"
#include "model/biz/stock_vo.h"
#include "model/search_data_snapshot.h"
#include "pages/desktop/stock/stock_list_page.h"
#include "pages/desktop/workbenches/expander.h"
#include "pages/desktop/workbenches/form/add_task_batch_form.h"
#include "pages/desktop/workbenches/production_task_transition.h"
#include "pages/desktop/workbenches/show_item_dialog.h"
#include "pages/desktop/workbenches/workbenches_card.h"
#include "model/biz/process/base_process_vo.h"
#include "state/bloc_provider.h"
#include "state/local_bloc.h"
#include "state/local_unit_bloc.h"
#include "state/user_detail_bloc.h"
#include "utils/app_clock.h"
#include "utils/detached_task.h"
#include "utils/info_utils.h"
#include "utils/unit_conversion.h"

#include <QCheckBox>
#include <QCoroFuture>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

const quint32 kWorkbenchesTableGreen = 0xFF0ACC2D;
const quint32 kWorkbenchesTableRed = 0xFFFF0000;

QString workbenchesTableColor(quint32 argb) {
    return QColor::fromRgba(argb).name(QColor::HexRgb);
}

// A bar filled to the urgency in its colour.
class WorkbenchesUrgencyBar : public QWidget {
public:
    WorkbenchesUrgencyBar(double urgency, QWidget* parent) : QWidget(parent), _urgency(urgency) {
        setObjectName(QStringLiteral("workbenches-table-urgency"));
        setMinimumHeight(12);
        setToolTip(QString::number(_urgency * 100, 'f', 0) + QLatin1Char('%'));
    }
    double urgency() const { return _urgency; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const QRectF track(0, (height() - 4.5) / 2, width(), 4.5);
        p.setBrush(QColor(0xEC, 0xEF, 0xF3));
        p.drawRoundedRect(track, 2, 2);
        QRectF fill = track;
        fill.setWidth(track.width() * _urgency);
        if (fill.width() > 0) {
            p.setBrush(QColor::fromRgba(workbenches_table::urgencyColor(_urgency)));
            p.drawRoundedRect(fill, 2, 2);
        }
    }

private:
    double _urgency;
};

// A cell that opens something when clicked.
class WorkbenchesTableClickable : public QWidget {
public:
    WorkbenchesTableClickable(std::function<void()> onClick, QWidget* parent)
        : QWidget(parent), _onClick(std::move(onClick)) {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _onClick)
            _onClick();
    }

private:
    std::function<void()> _onClick;
};

QString workbenchesTableName(BlocProvider* provider, const QString& ns, const std::optional<QString>& id) {
    if (!provider || !id)
        return {};
    LocalBLoC* local = provider->local(ns);
    return local ? local->getVoName(id) : QString();
}

DataColumn workbenchesTableColumn(const QString& label, int width = 0, bool numeric = false) {
    DataColumn c;
    c.label = label;
    c.width = width;
    c.numeric = numeric;
    return c;
}

QWidget* workbenchesTableAmount(const Decimal& amount, const std::optional<QString>& unitId, QWidget* parent,
                                const QString& style = {}) {
    ShowItemNumberConfig config;
    config.amount = amount;
    config.unitId = unitId;
    auto* shown = new ShowItemNumber(config, parent);
    if (!style.isEmpty())
        shown->setStyleSheet(style);
    return shown;
}

QCoro::Task<> workbenchesTableOpenItem(QPointer<QWidget> context, ShowItemDialogArgs args) {
    if (!context)
        co_return;
    auto shown = ShowItemDialog::show(context, std::move(args));
    co_await std::move(shown);
}

}  // namespace

// ---- rules ------------------------------------------------------------------------------------

double workbenches_table::clampUrgency(double urgency) {
    if (!std::isfinite(urgency))
        return 0;
    return std::clamp(urgency, 0.0, 1.0);
}

quint32 workbenches_table::urgencyColor(double urgency) {
    const double u = clampUrgency(urgency);
    if (u <= 0.5)
        return kWorkbenchesTableGreen;
    if (u >= 0.9)
        return kWorkbenchesTableRed;
    const double t = (u - 0.5) / 0.4;
    const auto channel = [t](int shift) {
        const double a = (kWorkbenchesTableGreen >> shift) & 0xFF;
        const double b = (kWorkbenchesTableRed >> shift) & 0xFF;
        return quint32(std::lround(a + (b - a) * t)) << shift;
    };
    return 0xFF000000u | channel(16) | channel(8) | channel(0);
}

QString workbenches_table::materialLabel(MaterialStatus status) {
    switch (status) {
        case MaterialStatus::sufficient:
            return QStringLiteral("物料齐备");
        case MaterialStatus::partialShortage:
            return QStringLiteral("部分短缺");
        case MaterialStatus::criticalShortage:
            return QStringLiteral("短缺");
        case MaterialStatus::notRequired:
            break;
    }
    return QStringLiteral("无需物料");
}

workbenches_table::MaterialState workbenches_table::materialState(const StockVo& node, const UnitConversion& units) {
    MaterialUtil::AvailableAmounts available;
    if (node.childRelationList) {
        available.emplace();
        for (const StockRelationVo& relation : *node.childRelationList)
            available->push_back(relation.availableStockAmount);
    }
    const Decimal lacked = node.lackedAmount();
    MaterialState state;
    state.status = MaterialUtil::calculateStatus(lacked, node.childRelationList, available);
    const std::vector<MaterialShortageInfo> shortages =
        state.status == MaterialStatus::notRequired
            ? std::vector<MaterialShortageInfo>()
            : MaterialUtil::getShortageInfo(lacked, node.childRelationList, available);
    state.label = materialLabel(state.status);
    state.color = MaterialUtil::getStatusColor(state.status);
    state.summary = MaterialUtil::generateSummary(shortages, state.status, units);
    return state;
}

QString workbenches_table::materialSummaryHtml(const std::vector<MaterialSummaryPiece>& summary) {
    QStringList lines;
    for (const MaterialSummaryPiece& piece : summary) {
        if (!piece.text.isEmpty())
            lines << piece.text.toHtmlEscaped();
        for (const MaterialSummaryPiece::Row& row : piece.rows)
            lines << row.name.toHtmlEscaped() + QLatin1Char(' ') + row.amountText.toHtmlEscaped() +
                         QStringLiteral("<span style='color:#FF0000'>") +
                         MaterialSummaryPiece::shortageMarker.toHtmlEscaped() + QStringLiteral("</span>");
    }
    return lines.join(QStringLiteral("<br/>"));
}

bool workbenches_table::selectable(const StockVo& node) {
    return node.type == QStringLiteral("Purchase");
}

QStringList workbenches_table::columnLabels() {
    return {QStringLiteral("图片"),     QStringLiteral("节点"),     QStringLiteral("所属产品"), QStringLiteral("辖区"),
            QStringLiteral("工艺"),     QStringLiteral("当前结存"), QStringLiteral("净需求"),   QStringLiteral("可生产数"),
            QStringLiteral("待生产数"), QStringLiteral("物料状态"), QStringLiteral("紧急度"),   QStringLiteral("当前工单"),
            QStringLiteral("操作")};
}

// ---- StockValueKey ----------------------------------------------------------------------------

StockValueKey::StockValueKey(std::shared_ptr<const StockVo> node) : _node(std::move(node)) {}

QString StockValueKey::id() const {
    return _node && _node->id ? *_node->id : QString();
}

bool StockValueKey::operator==(const StockValueKey& other) const {
    return id() == other.id();
}

size_t qHash(const StockValueKey& key, size_t seed) {
    return qHashMulti(seed, QStringLiteral("StockValueKey"), key.id());
}

// ---- StatusDot --------------------------------------------------------------------------------

StatusDot::StatusDot(MaterialStatus status, const std::vector<MaterialSummaryPiece>& summary, QString label,
                     QWidget* parent)
    : QWidget(parent), _status(status) {
    setObjectName(QStringLiteral("status-dot"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(3);
    auto* dot = new QLabel(this);
    dot->setObjectName(QStringLiteral("status-dot-circle"));
    dot->setFixedSize(10, 10);
    dot->setStyleSheet(QStringLiteral("background:%1;border-radius:5px;")
                           .arg(workbenchesTableColor(MaterialUtil::getStatusColor(status))));
    row->addWidget(dot);
    _label = new QLabel(label, this);
    _label->setObjectName(QStringLiteral("status-dot-label"));
    _label->setToolTip(workbenches_table::materialSummaryHtml(summary));
    row->addWidget(_label);
    row->addStretch(1);
}

// ---- WorkbenchesTable -------------------------------------------------------------------------

WorkbenchesTable::WorkbenchesTable(WorkbenchesTableConfig config, QWidget* parent)
    : QWidget(parent), _config(std::move(config)) {
    setObjectName(QStringLiteral("workbenches-table"));
    if (!_config.clock)
        _config.clock = &AppClock::system();
    if (_config.provider) {
        _hasResource = _config.provider->userDetailBLoC().hasResource(QStringLiteral("biz_task_r"));
        _authIds = _config.provider->userDetailBLoC().fetchAuthIds();
    }
    _holder = SearchDataHolder::create();
    if (_config.initialSearch)
        _holder->replaceFromSnapshot(*_config.initialSearch);
    BlocProvider* provider = _config.provider;
    DataRowsBuilder rows = [provider](BasicDataSourceAsync&, const std::vector<JsonObject>& records) {
        QList<DataTableRow> out;
        for (const JsonObject& record : records) {
            const StockVo stock = StockVo::fromJson(JsonValue(record));
            QStringList cells;
            for (int i = 0; i < 14; ++i)
                cells << QString();
            cells[4] = workbenchesTableName(provider, QStringLiteral("managedArea"), stock.managedAreaId);
            out.append(DataTableRow{record, cells});
        }
        return out;
    };
    _source = new BasicDataSourceAsync(_hasResource, QStringLiteral("biz/benches/r/list.ajax"), std::move(rows),
                                       _holder, {}, this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    MyExpanderConfig frame;
    frame.screen = ScreenExpander::tableExpander;
    frame.title = QStringLiteral("待派工序");
    frame.actions = buildActions();
    QPointer<BasicDataSourceAsync> source(_source);
    frame.onRefresh = [source]() -> QCoro::Task<> {
        if (source)
            source->refreshDatasource();
        co_return;
    };
    frame.constrained = _config.constrained;
    frame.onClose = _config.onClose;
    frame.expanderState = _config.expanderState;
    frame.clock = _config.clock;
    _expander = new MyExpander(std::move(frame), this);
    column->addWidget(_expander);

    auto* body = new QWidget(_expander);
    body->setObjectName(QStringLiteral("workbenches-table-body"));
    body->setAttribute(Qt::WA_StyledBackground);
    body->setStyleSheet(QStringLiteral("#workbenches-table-body{background:white;}"));
    auto* bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 0, 0, 10);
    BasicDataTableConfig table;
    table.source = _source;
    table.columns = columns();
    table.hasResource = _hasResource;
    table.minWidth = 1300;
    table.fontSize = 13;
    table.dataRowHeight = 60;
    _table = new BasicDataTable(table, *_config.clock, body);
    bodyColumn->addWidget(_table, 1);
    _expander->setBody(body, {});
}

WorkbenchesTable::~WorkbenchesTable() {
    // The table follows the source until it goes: it goes first.
    delete _table;
    _source->dispose();
}

QList<QWidget*> WorkbenchesTable::buildActions() {
    QList<QWidget*> actions;
    QPointer<BasicDataSourceAsync> source(_source);
    const auto reload = [source] {
        if (source)
            source->refreshDatasource();
    };
    ConditionInputContext context;
    BlocProvider* provider = _config.provider;
    if (provider) {
        context.dictionaries = &provider->dictionaryBLoC();
        context.locals = [provider](const QString& key) { return provider->local(key); };
    }
    context.clock = _config.clock;
    FlyoutDictionaryConfig type;
    type.holder = _holder.get();
    type.onChanged = reload;
    auto* typeFlyout = new FlyoutDictionary(type);
    typeFlyout->setObjectName(QStringLiteral("workbenches-table-type"));
    actions << typeFlyout;
    const std::optional<QStringList> auth = _authIds;
    QWidget* area = makeSearchLocalVo(_holder, QStringLiteral("simple#managedAreaId"), QStringLiteral("辖区"),
                                      QStringLiteral("managedArea"), QStringLiteral("辖区查询"), reload, context,
                                      [auth](const BasicLocalVo& record) {
                                          return !auth || (record.id && auth->contains(*record.id));
                                      });
    area->setObjectName(QStringLiteral("workbenches-table-area"));
    area->setFixedWidth(230);
    actions << area;
    auto* name = new SearchText(_holder, QStringLiteral("like#name#3"), QStringLiteral("节点名称"),
                                QStringLiteral("节点名称查询"), reload);
    name->setObjectName(QStringLiteral("workbenches-table-name"));
    name->setFixedWidth(230);
    actions << name;
    SearchItemConfig item;
    item.idKey = QStringLiteral("itemId");
    item.textKey = QStringLiteral("itemName");
    item.searchDataHolder = _holder.get();
    item.onSearch = reload;
    item.placeholder = QStringLiteral("产品查询");
    item.textSearch = true;
    auto* product = new SearchItem(std::move(item), *_config.clock);
    product->setObjectName(QStringLiteral("workbenches-table-product"));
    product->setFixedWidth(280);
    actions << product;
    QList<ConditionPropPtr> conditions{
        makeTextConditionProp(QStringLiteral("部件名"), QStringLiteral("partName")),
        makeTextConditionProp(QStringLiteral("节点名称"), QStringLiteral("name")),
        makeLocalVoConditionProp(QStringLiteral("materialSeries"), QStringLiteral("物料材质"), QStringLiteral("seriesId")),
        makeLocalVoConditionProp(QStringLiteral("materialType"), QStringLiteral("物料类型"),
                                 QStringLiteral("materialTypeId"))};
    std::shared_ptr<SearchDataHolder> holder = _holder;
    auto* more = new MultiConditionButton(
        _holder, conditions,
        [holder, reload](const QList<ConditionPropPtr>& props) {
            QList<const SearchConditionSource*> sources;
            for (const ConditionPropPtr& p : props)
                sources.append(p.get());
            holder->addByConditionPropList(sources);
            reload();
        },
        context, true);
    more->setObjectName(QStringLiteral("workbenches-table-more"));
    actions << more;
    _batch = new QPushButton(QStringLiteral("批量采购"));
    _batch->setObjectName(QStringLiteral("workbenches-table-batch"));
    connect(_batch, &QPushButton::clicked, this, [this] { batchPurchase(); });
    actions << _batch;
    return actions;
}

QList<DataColumn> WorkbenchesTable::columns() {
    QPointer<WorkbenchesTable> self(this);
    BlocProvider* provider = _config.provider;
    QList<DataColumn> out;
    DataColumn tick = workbenchesTableColumn(QString(), 36);
    tick.cellWidget = [self](const DataTableRow& row, int, QWidget* parent) -> QWidget* {
        auto node = std::make_shared<const StockVo>(StockVo::fromJson(JsonValue(row.record)));
        auto* box = new QCheckBox(parent);
        box->setObjectName(QStringLiteral("workbenches-table-tick"));
        const StockValueKey key(node);
        box->setEnabled(workbenches_table::selectable(*node));
        box->setChecked(self && self->_selection.contains(key));
        QObject::connect(box, &QCheckBox::toggled, box, [self, key](bool on) {
            if (self)
                self->setSelected(key, on);
        });
        return box;
    };
    out << tick;
    DataColumn picture = workbenchesTableColumn(QStringLiteral("图片"), 40);
    picture.cellWidget = [](const DataTableRow& row, int, QWidget* parent) -> QWidget* {
        ImagePreviewConfig config;
        config.picPath = row.record.value(u"picPath").isString() ? row.record.value(u"picPath").toString() : QString();
        config.size = 40;
        return new ImagePreview(config, parent);
    };
    out << picture;
    DataColumn node = workbenchesTableColumn(QStringLiteral("节点"));
    node.cellWidget = [](const DataTableRow& row, int, QWidget* parent) -> QWidget* {
        const StockVo stock = StockVo::fromJson(JsonValue(row.record));
        return stock_list::nodeNameCell(stock.type, stock.name.value_or(QString()), stock.partName, parent);
    };
    out << node;
    DataColumn products = workbenchesTableColumn(QStringLiteral("所属产品"));
    products.cellWidget = [self, provider](const DataTableRow& row, int, QWidget* parent) -> QWidget* {
        const StockVo stock = StockVo::fromJson(JsonValue(row.record));
        if (!stock.itemIds || stock.itemIds->isEmpty()) {
            auto* none = new QLabel(QStringLiteral("无数据"), parent);
            none->setObjectName(QStringLiteral("workbenches-table-no-product"));
            none->setStyleSheet(QStringLiteral("color: #FFB0B4BA;"));
            return none;
        }
        ShowItemDialogArgs args;
        args.itemId = stock.itemIds->first();
        args.initCurNodeId = stock.id;
        auto* cell = new WorkbenchesTableClickable(
            [self, args]() mutable {
                if (!self)
                    return;
                args.workspaceSource = DesktopWorkspaceControls::maybeOf(self);
                startDetached(workbenchesTableOpenItem(QPointer<QWidget>(self.data()), args));
            },
            parent);
        cell->setObjectName(QStringLiteral("workbenches-table-product"));
        auto* line = new QHBoxLayout(cell);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(6);
        line->addWidget(new ShowItem(stock.itemIds->first(), ShowItemOptions{}, cell), 1);
        if (stock.itemIds->size() > 1) {
            auto* badge = new QLabel(QStringLiteral("<div align='center'>%1<br/><span style='font-size:9px'>产品</span></div>")
                                         .arg(stock.itemIds->size()),
                                     cell);
            badge->setObjectName(QStringLiteral("workbenches-table-product-count"));
            badge->setStyleSheet(QStringLiteral("background: #FF98A2B3; color: white; border-radius: 4px; padding: 0 4px;"));
            QStringList names;
            for (const QString& id : *stock.itemIds) {
                const QString name = workbenchesTableName(provider, QStringLiteral("item"), id);
                names << QStringLiteral("▣ ") + (name.isEmpty() ? id : name);
            }
            badge->setToolTip(names.join(QLatin1Char('\n')));
            line->addWidget(badge);
        }
        return cell;
    };
    out << products << workbenchesTableColumn(QStringLiteral("辖区"), 90);
    DataColumn process = workbenchesTableColumn(QStringLiteral("工艺"), 220);
    process.cellWidget = [provider](const DataTableRow& row, int, QWidget* parent) -> QWidget* {
        const StockVo stock = StockVo::fromJson(JsonValue(row.record));
        QStringList parts;
        if (stock.nodeProcessList) {
            for (const std::shared_ptr<BaseProcessVo>& step : *stock.nodeProcessList) {
                if (!step)
                    continue;
                QString text = step->vname();
                const QString who = step->teamId ? workbenchesTableName(provider, QStringLiteral("team"), step->teamId)
                                                 : workbenchesTableName(provider, QStringLiteral("employeType"),
                                                                        step->employeTypeId);
                if (!who.isEmpty())
                    text += QStringLiteral("（") + who + QStringLiteral("）");
                parts << text;
            }
        }
        auto* label = new QLabel(parts.join(QStringLiteral(" → ")), parent);
        label->setObjectName(QStringLiteral("workbenches-table-process"));
        label->setWordWrap(true);
        label->setToolTip(label->text());
        return label;
    };
    out << process;
    const auto amount = [](const QString& label, std::function<Decimal(const StockVo&)> value, QString style = {}) {
        DataColumn c = workbenchesTableColumn(label, 0, true);
        c.cellWidget = [value, style](const DataTableRow& row, int, QWidget* parent) -> QWidget* {
            const StockVo stock = StockVo::fromJson(JsonValue(row.record));
            return workbenchesTableAmount(value(stock), stock.unitId, parent, style);
        };
        return c;
    };
    out << amount(QStringLiteral("当前结存"), [](const StockVo& s) { return s.stockAmount; })
        << amount(QStringLiteral("净需求"), [](const StockVo& s) { return s.lackedAmount(); },
                  QStringLiteral("color: #FF1677FF;"))
        << amount(QStringLiteral("可生产数"), [](const StockVo& s) { return s.enabledAmount; })
        << amount(QStringLiteral("待生产数"), [](const StockVo& s) { return s.watingAmount; });
    DataColumn material = workbenchesTableColumn(QStringLiteral("物料状态"), 100);
    material.cellWidget = [provider](const DataTableRow& row, int, QWidget* parent) -> QWidget* {
        const StockVo stock = StockVo::fromJson(JsonValue(row.record));
        LocalUnitBloc* units = provider ? &provider->unitBloc() : LocalUnitBloc::appUnitBloc();
        if (!units)
            return new QWidget(parent);
        UnitConversionOf<LocalUnitBloc> conversion(*units);
        const workbenches_table::MaterialState state = workbenches_table::materialState(stock, conversion);
        return new StatusDot(state.status, state.summary, state.label, parent);
    };
    out << material;
    DataColumn urgency = workbenchesTableColumn(QStringLiteral("紧急度"), 80);
    urgency.cellWidget = [](const DataTableRow& row, int, QWidget* parent) -> QWidget* {
        const StockVo stock = StockVo::fromJson(JsonValue(row.record));
        return new WorkbenchesUrgencyBar(workbenches_table::clampUrgency(stock.combinedUrgency), parent);
    };
    out << urgency;
    DataColumn tasks = workbenchesTableColumn(QStringLiteral("当前工单"), 220);
    tasks.cellWidget = [](const DataTableRow& row, int, QWidget* parent) -> QWidget* {
        const StockVo stock = StockVo::fromJson(JsonValue(row.record));
        auto* box = new QWidget(parent);
        box->setObjectName(QStringLiteral("workbenches-table-tasks"));
        auto* line = new QHBoxLayout(box);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(4);
        if (stock.taskList) {
            for (const TaskVo& task : *stock.taskList) {
                auto* tile = new QWidget(box);
                tile->setObjectName(QStringLiteral("workbenches-table-task"));
                tile->setAttribute(Qt::WA_StyledBackground);
                tile->setStyleSheet(QStringLiteral("#workbenches-table-task{background:#F2F4F7;border-radius:4px;}"));
                auto* tileColumn = new QVBoxLayout(tile);
                tileColumn->setContentsMargins(4, 2, 4, 2);
                tileColumn->setSpacing(0);
                auto* title = new QLabel(task.planTime ? task.planTime->toDateTime().toString(QStringLiteral("yyyy-MM-dd"))
                                                       : QStringLiteral("未填写"),
                                         tile);
                title->setObjectName(QStringLiteral("workbenches-table-task-title"));
                if (task.planTime)
                    title->setToolTip(task.planTime->toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
                title->setStyleSheet(QStringLiteral("font-size:11px;color:#667085;"));
                tileColumn->addWidget(title);
                const Decimal left = std::max(task.realAmount.value_or(Decimal()) - task.finishAmount.value_or(Decimal()),
                                              Decimal());
                tileColumn->addWidget(workbenchesTableAmount(left, task.unitId, tile));
                line->addWidget(tile);
            }
        }
        line->addStretch(1);
        return box;
    };
    out << tasks;
    DataColumn action = workbenchesTableColumn(QStringLiteral("操作"), 80);
    const bool mayDispatch = provider && provider->userDetailBLoC().hasResource(QStringLiteral("biz_task_w"));
    action.cellWidget = [self, mayDispatch](const DataTableRow& row, int, QWidget* parent) -> QWidget* {
        if (!mayDispatch)
            return new QWidget(parent);
        auto node = std::make_shared<StockVo>(StockVo::fromJson(JsonValue(row.record)));
        const bool purchase = workbenches_table::selectable(*node);
        auto* link = new QPushButton(purchase ? QStringLiteral("✚ 采购") : QStringLiteral("➤ 派单"), parent);
        link->setObjectName(QStringLiteral("workbenches-table-dispatch"));
        link->setFlat(true);
        link->setCursor(Qt::PointingHandCursor);
        link->setStyleSheet(QStringLiteral("color:#1677FF;border:none;"));
        QObject::connect(link, &QPushButton::clicked, link, [self, node] {
            if (self)
                self->dispatch(*node);
        });
        return link;
    };
    out << action;
    return out;
}

void WorkbenchesTable::setSelected(const StockValueKey& key, bool selected) {
    const qsizetype at = _selection.indexOf(key);
    if (selected && at < 0)
        _selection << key;
    else if (!selected && at >= 0)
        _selection.removeAt(at);
}

void WorkbenchesTable::batchPurchase() {
    if (_selection.isEmpty()) {
        InfoUtils::warning(QStringLiteral("请先从待采购列表勾选实际采购节点，再批量建单"));
        return;
    }
    QList<StockVo> nodes;
    for (const StockValueKey& key : _selection)
        nodes << *key.node();
    startDetached(showTaskDialog([nodes](QWidget* parent) -> QWidget* { return new AddTaskBatchForm(nodes, parent); }));
}

void WorkbenchesTable::dispatch(const StockVo& node) {
    GlobalTagActionFormRequest request;
    request.screen = QStringLiteral("AddTaskForm");
    request.node = std::make_shared<StockVo>(node);
    request.splitEnabled = false;
    startDetached(showTaskDialog([request](QWidget* parent) -> QWidget* {
        return router().screens().build(request.routeContext(), parent);
    }));
}

QString WorkbenchesTable::lastClosing() const {
    return _transition ? _transition->lastClosing : QString();
}

bool WorkbenchesTable::alive() const {
    const WorkspaceControlSourcePtr source = DesktopWorkspaceControls::maybeOf(this);
    return !source || source->alive();
}

QCoro::Task<> WorkbenchesTable::showTaskDialog(WorkbenchesTaskFormBuilder builder) {
    QPointer<WorkbenchesTable> self(this);
    const WorkspaceControlSourcePtr source = DesktopWorkspaceControls::maybeOf(this);
    auto state = std::make_shared<ProductionTaskTransitionState>();
    state->grid = _config.card.data();
    state->gridAtOpening = _config.card.data();
    state->hadGridAtOpening = _config.card != nullptr;
    state->source = source;
    _transition = state;
    const bool flies = _config.card != nullptr;
    QVariant result;
    if (!source || !source->owner()) {
        // Outside a workspace: a general dialog of the app.
        auto shown = showModalDialog(this, std::move(builder), true);
        result = co_await std::move(shown);
    } else {
        WorkspaceDialogBuilder content = [builder, state](QWidget* parent, WorkspaceDialogHandle* handle) {
            state->handle = handle;
            return builder(parent);
        };
        try {
            auto shown = showDesktopWorkspaceDialog(false, std::move(content), source->owner(), this, source->dialog(),
                                                    std::chrono::milliseconds(500),
                                                    flies ? productionTaskTransition(state)
                                                          : NavigatorRoute::TransitionApplier{});
            result = co_await std::move(shown);
        } catch (const WorkspaceDialogUnavailable&) {
            co_return;
        }
    }
    if (!self || result != QVariant(true) || !self->alive())
        co_return;
    self->_source->refreshDatasource();
    if (self->_config.card)
        co_await self->_config.card->search();
}
