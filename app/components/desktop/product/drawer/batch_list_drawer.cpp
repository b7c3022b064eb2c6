#include "components/desktop/product/drawer/batch_list_drawer.h"

#include "components/common/search_data/search_data_holder.h"
#include "components/common/search_data/search_vo.h"
#include "components/desktop/basic/show_basic.h"
#include "components/desktop/common/clickable_frame.h"
#include "components/desktop/common/pagination.h"
#include "components/desktop/data_table/table_search_area.h"
#include "components/desktop/product/drawer/batch_target_dialog.h"
#include "components/desktop/product/state/product_view_state.h"
#include "components/desktop/product/view/production_dialogs.h"
#include "dao/app_dio.h"
#include "dao/basic_dao.h"
#include "dao/common_dao.h"
#include "dao/mat_batch_dao.h"
#include "model/biz/stock_vo.h"
#include "state/bloc_provider.h"
#include "state/local_unit_bloc.h"
#include "utils/app_clock.h"
#include "utils/date_format_utils.h"
#include "utils/detached_task.h"

#include <QCoroFuture>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

QList<ConditionPropPtr> batchListConditions() {
    return {makeTextConditionProp(QStringLiteral("批次号"), QStringLiteral("code")),
            makeTextConditionProp(QStringLiteral("手册号"), QStringLiteral("manualNo")),
            makeTextConditionProp(QStringLiteral("备注"), QStringLiteral("memo")),
            makeLocalVoConditionProp(QStringLiteral("material"), QStringLiteral("物料编码"),
                                     QStringLiteral("materialId")),
            makeDateConditionProp(QStringLiteral("创建时间"), QStringLiteral("createDate")),
            makeDictionaryConditionProp(QStringLiteral("common_sts"), QStringLiteral("状态"),
                                        QStringLiteral("sts"))};
}

}  // namespace

BatchListPorts BatchListPorts::app() {
    BatchListPorts ports;
    ports.units = []() -> const LocalUnitBloc* {
        BlocProvider* provider = BlocProvider::instance();
        return provider ? &provider->unitBloc() : nullptr;
    };
    auto dao = std::make_shared<MatBatchDao>(AppDio::instance());
    ports.selectByIds = [dao](QStringList ids) -> QCoro::Task<std::vector<std::shared_ptr<MatBatchVo>>> {
        co_return co_await dao->selectByIds(ids);
    };
    ports.searchPage = [](QString path, std::shared_ptr<SearchDataHolder> holder, CommonPage page) {
        return BasicDao::searchPage(std::move(path), std::move(holder), std::move(page));
    };
    ports.doSave = [](QString path, JsonValue body) {
        return CommonDao::doSave(std::move(path), std::move(body));
    };
    ports.openDialog = [](QWidget* context, WorkspaceContentBuilder builder) {
        return showProductionDialog(context, std::move(builder));
    };
    ports.conditionContext = [] {
        ConditionInputContext context;
        if (BlocProvider* provider = BlocProvider::instance()) {
            context.dictionaries = &provider->dictionaryBLoC();
            context.locals = [provider](const QString& key) { return provider->local(key); };
        }
        context.clock = &AppClock::system();
        return context;
    };
    ports.detail = BatchDetailPorts::app();
    return ports;
}

BatchListDrawer::BatchListDrawer(ProductViewState& state, BatchListPorts ports, QWidget* parent)
    : QWidget(parent), _state(state), _ports(std::move(ports)), _holder(SearchDataHolder::create()) {
    setObjectName(QStringLiteral("batch-list-drawer"));
    _page.pageSize = batch_list::kHistoryPageSize;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 6, 0, 0);
    auto* top = new QHBoxLayout();
    _search = new QLineEdit(this);
    _search->setObjectName(QStringLiteral("batch-search"));
    _search->setPlaceholderText(QStringLiteral("批次号"));
    connect(_search, &QLineEdit::textChanged, this, [this] { rebuildRows(); });
    top->addWidget(_search, 1);
    auto* conditions = new MultiConditionButton(
        _holder, batchListConditions(),
        [this](const QList<ConditionPropPtr>& props) { applyConditions(props); },
        _ports.conditionContext ? _ports.conditionContext() : ConditionInputContext{}, true, std::nullopt,
        this);
    conditions->setObjectName(QStringLiteral("batch-conditions"));
    _conditions = conditions;
    top->addWidget(conditions);
    _toggle = new QToolButton(this);
    _toggle->setObjectName(QStringLiteral("batch-history-toggle"));
    _toggle->setText(QStringLiteral("⟲"));
    _toggle->setAutoRaise(true);
    connect(_toggle, &QToolButton::clicked, this, [this] { setHistory(!_history); });
    top->addWidget(_toggle);
    column->addLayout(top);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    _listBody = new QWidget(scroll);
    _list = new QVBoxLayout(_listBody);
    _list->setContentsMargins(0, 0, 0, 0);
    _list->setSpacing(6);
    scroll->setWidget(_listBody);
    column->addWidget(scroll, 1);
    _pager = new Pagination(
        _page, [this](qint64 page) { startDetached(selectFromHistory(int(page))); }, this);
    _pager->setObjectName(QStringLiteral("batch-pager"));
    column->addWidget(_pager);

    const std::shared_ptr<ItemVo>& item = _state.curItemVo();
    if (item && item->materials)
        _nodePaths = item->materials;
    _focusBatchId = _state.focusBatchId();
    collect();
    startDetached(fillMissingRecords());
    connect(&_state, &ProductViewState::changed, this, &BatchListDrawer::followView);
}

BatchListDrawer::~BatchListDrawer() {
    removeOverlay();
}

bool BatchListDrawer::alive() const {
    const WorkspaceControlSourcePtr source = DesktopWorkspaceControls::maybeOf(this);
    return !source || source->alive();
}

void BatchListDrawer::followView() {
    const std::shared_ptr<ItemVo>& item = _state.curItemVo();
    if (item && item->materials && item->materials != _nodePaths) {
        // The view reloaded the product: start again from its stock.
        _nodePaths = item->materials;
        _history = false;
        removeOverlay();
        collect();
        startDetached(fillMissingRecords());
    }
    if (_state.focusBatchId() != _focusBatchId) {
        _focusBatchId = _state.focusBatchId();
        rebuildRows();
    }
}

void BatchListDrawer::collect() {
    if (_state.mode() != 0)
        return;
    const LocalUnitBloc* units = _ports.units ? _ports.units() : nullptr;
    const auto cache = batch_list::buildMetadataCache(_current);
    _current.clear();
    _shown.clear();
    if (_nodePaths && units)
        _current = batch_list::gatherBatches(*_nodePaths, cache, *units);
    if (!_current.empty())
        _shown = batch_list::sortedByBatchPath(_current);
    rebuildRows();
}

QCoro::Task<> BatchListDrawer::fillMissingRecords() {
    const QStringList ids = batch_list::missingRecordIds(_current);
    if (ids.isEmpty() || !_ports.selectByIds)
        co_return;
    QPointer<BatchListDrawer> self(this);
    auto request = _ports.selectByIds(ids);
    const std::vector<std::shared_ptr<MatBatchVo>> records = co_await std::move(request);
    if (!self || !alive() || records.empty())
        co_return;
    for (const auto& record : records) {
        for (DrawerBatch& batch : _current) {
            if (record && record->id == batch.id)
                batch.matBatchVo = record;
        }
    }
    _shown = batch_list::sortedByBatchPath(_current);
    rebuildRows();
}

void BatchListDrawer::setHistory(bool on) {
    _history = on;
    if (_history) {
        startDetached(selectFromHistory(1));
    } else {
        collect();
        startDetached(fillMissingRecords());
    }
    rebuildRows();
}

QCoro::Task<> BatchListDrawer::selectFromHistory(int page) {
    const std::shared_ptr<ItemVo>& item = _state.curItemVo();
    if (!item || !item->id || !_ports.searchPage)
        co_return;
    const EditorGraphProjection& projection = _state.currentEditorGraphProjection();
    QStringList ids = projection.nodesById.keys();
    ids.sort();
    JsonArray nodeIds;
    for (const QString& id : ids)
        nodeIds.append(id);
    if (nodeIds.isEmpty())
        co_return;
    rebuildRows();
    _holder->add(std::make_shared<SearchVo>(batch_list::kEventNodeKey, std::nullopt, std::nullopt,
                                            JsonValue(std::move(nodeIds))));
    CommonPage request = _page;
    request.pageSize = batch_list::kHistoryPageSize;
    request.syncPageParameters(page);
    // A new condition set starts at page 1 whatever was asked.
    _holder->clearChanged();
    const int generation = ++_historyGeneration;
    QPointer<BatchListDrawer> self(this);
    auto search = _ports.searchPage(QStringLiteral("biz/batch/r/select_page.ajax"), _holder, request);
    const CommonPage reply = co_await std::move(search);
    // Only the newest reply counts: an older one would replace newer rows.
    if (!self || generation != _historyGeneration || !alive() || !_history)
        co_return;
    _page = reply;
    if (_page.dataList) {
        JsonArray rows;
        for (const JsonObject& row : *_page.dataList)
            rows.append(JsonValue(row));
        _shown = batch_list::historyRows(rows, _current);
    }
    _pager->setPage(_page);
    rebuildRows();
}

void BatchListDrawer::applyConditions(const QList<ConditionPropPtr>& props) {
    QList<const SearchConditionSource*> sources;
    for (const ConditionPropPtr& p : props)
        sources.append(p.get());
    _holder->addByConditionPropList(sources);
    startDetached(selectFromHistory(1));
}

bool BatchListDrawer::isCurrent(const QString& id) const {
    return std::any_of(_current.begin(), _current.end(), [&](const DrawerBatch& b) { return b.id == id; });
}

std::vector<DrawerBatch> BatchListDrawer::shownRows() const {
    return batch_list::filterByCode(_shown, _search->text());
}

void BatchListDrawer::clickBatch(const DrawerBatch& batch) {
    _focusBatchId = batch.id;
    const std::optional<QString> target = batch.matBatchVo ? batch.matBatchVo->targetNodeId : std::nullopt;
    const QString id = batch.id;
    ProductViewState::NodeTest test = [id, target](const NodeVo& node) {
        const auto* stock = dynamic_cast<const StockVo*>(&node);
        return stock && stock->checkBatchExists(id, target);
    };
    _state.setFocusBatchId(std::optional<QString>(id), batch.matBatchVo ? batch.matBatchVo->code : QString(),
                           batch.matBatchVo ? batch.matBatchVo->eventNodeId : std::nullopt, target,
                           std::move(test));
    rebuildRows();
}

QWidget* BatchListDrawer::overlayHost() const {
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (w->objectName() == u"product-view-content")
            return w;
    }
    return window();
}

void BatchListDrawer::removeOverlay() {
    if (_detail)
        delete _detail.data();
}

void BatchListDrawer::showDrawer(const DrawerBatch& batch) {
    removeOverlay();
    MatBatchVo record = batch.matBatchVo ? *batch.matBatchVo : MatBatchVo(QString());
    if (!batch.matBatchVo)
        record.id = batch.id;
    const std::shared_ptr<ItemVo>& item = _state.curItemVo();
    QWidget* host = overlayHost();
    QPointer<BatchListDrawer> self(this);
    auto* drawer = new BatchDetialDrawer(
        std::move(record), _state, item ? item->id : std::nullopt,
        [self] {
            if (self)
                self->removeOverlay();
        },
        DesktopWorkspaceControls::maybeOf(this), _ports.detail, host);
    _detail = drawer;
    drawer->show();
    drawer->raise();
}

QCoro::Task<> BatchListDrawer::openBatchTarget(DrawerBatch batch) {
    if (!batch.matBatchVo || !_ports.openDialog)
        co_return;
    const std::shared_ptr<ItemVo> item = _state.curItemVo();
    const std::optional<QString> itemId = item ? item->id : std::nullopt;
    const MatBatchVo record = *batch.matBatchVo;
    AppClock* clock = _ports.clock ? _ports.clock : &AppClock::system();
    auto save = _ports.doSave;
    WorkspaceContentBuilder builder = [record, save, clock](QWidget* parent) -> QWidget* {
        return new BatchTargetDialog(record, save, *clock, parent);
    };
    QPointer<BatchListDrawer> self(this);
    auto open = _ports.openDialog(this, std::move(builder));
    const std::optional<QVariant> result = co_await std::move(open);
    if (!self || !alive() || !result || !self->isCurrent(batch.id))
        co_return;
    const std::shared_ptr<ItemVo>& now = _state.curItemVo();
    if ((now ? now->id : std::nullopt) != itemId)
        co_return;
    const auto saved = result->value<std::shared_ptr<MatBatchVo>>();
    if (!saved)
        co_return;
    for (DrawerBatch& current : _current) {
        if (current.id == batch.id && current.matBatchVo) {
            current.matBatchVo->memo = saved->memo;
            current.matBatchVo->targetTime = saved->targetTime;
        }
    }
    rebuildRows();
}

void BatchListDrawer::rebuildRows() {
    _toggle->setStyleSheet(QStringLiteral("color:%1;font-size:16px;")
                               .arg(_history ? QStringLiteral("#3780F4") : QStringLiteral("#C2CAD7")));
    _toggle->setToolTip(_history ? QStringLiteral("关闭历史记录") : QStringLiteral("开启历史记录"));
    _conditions->setVisible(_history);
    _pager->setVisible(_history);
    while (QLayoutItem* child = _list->takeAt(0)) {
        if (QWidget* w = child->widget())
            w->deleteLater();
        delete child;
    }
    const LocalUnitBloc* units = _ports.units ? _ports.units() : nullptr;
    for (const DrawerBatch& batch : shownRows()) {
        const MatBatchVo& record = *batch.matBatchVo;
        const bool reacts = !_history || isCurrent(batch.id);
        const bool focused = _focusBatchId && *_focusBatchId == batch.id;
        std::function<void()> click;
        if (reacts)
            click = [this, batch] { clickBatch(batch); };
        auto* row = new ClickableFrame(std::move(click), _listBody);
        row->setObjectName(QStringLiteral("batch-row"));
        row->setProperty("batchId", batch.id);
        row->setProperty("reacts", reacts);
        row->setProperty("focused", focused);
        row->setStyleSheet(
            focused
                ? QStringLiteral("#batch-row{background:#E6F0FF;border:1px solid #2C80FF;border-radius:8px;}")
                : QStringLiteral("#batch-row{background:#F8FAFC;border:1px solid #E4E7EC;border-radius:8px;}"
                                 "#batch-row:hover{background:#FFFFFF;}"));
        const QString faded = reacts ? QString() : QStringLiteral("color:#BCBEC2;");
        auto* outer = new QVBoxLayout(row);
        outer->setContentsMargins(8, 6, 6, 6);
        outer->setSpacing(2);
        auto* line = new QHBoxLayout();
        const qint64 level = record.batchLevel.value_or(0);
        if (level > 0) {
            line->addSpacing(int(level * 15));
            line->addWidget(new QLabel(QStringLiteral("└"), row));
        }
        auto* texts = new QVBoxLayout();
        auto* code =
            new QLabel(QStringLiteral("#") + record.code +
                           (record.memo && !record.memo->isEmpty() ? QStringLiteral(" ✎") : QString()),
                       row);
        code->setObjectName(QStringLiteral("batch-code"));
        code->setStyleSheet(faded + QStringLiteral("font-weight:600;"));
        code->setToolTip(record.memo.value_or(QString()));
        texts->addWidget(code);
        auto* date = new QLabel(
            DateFormatUtils::formatToDate(record.createDate ? record.createDate->toDateTime() : QDateTime()),
            row);
        date->setStyleSheet(reacts ? QStringLiteral("color:#98A2B3;") : faded);
        texts->addWidget(date);
        line->addLayout(texts, 1);
        if (batch.currentAmount.signum() > 0 && units) {
            auto* amounts = new QVBoxLayout();
            auto* amount = new QLabel(units->amountToStringByUnit(batch.currentAmount, batch.unitId), row);
            amount->setObjectName(QStringLiteral("batch-amount"));
            amount->setAlignment(Qt::AlignRight);
            amount->setStyleSheet(faded + QStringLiteral("font-weight:bold;"));
            amounts->addWidget(amount);
            QString nodeName;
            if (record.eventNodeStock)
                nodeName =
                    record.eventNodeStock->partName.value_or(record.eventNodeStock->name.value_or(QString()));
            auto* node = new QLabel(nodeName, row);
            node->setAlignment(Qt::AlignRight);
            node->setStyleSheet(QStringLiteral("color:#98A2B3;"));
            amounts->addWidget(node);
            line->addLayout(amounts);
        }
        auto* info = new QToolButton(row);
        info->setObjectName(QStringLiteral("batch-info"));
        info->setText(QStringLiteral("ⓘ"));
        info->setAutoRaise(true);
        connect(info, &QToolButton::clicked, this, [this, batch] { showDrawer(batch); });
        line->addWidget(info);
        outer->addLayout(line);
        if (record.targetCustomerId) {
            auto* rule = new QFrame(row);
            rule->setFrameShape(QFrame::HLine);
            rule->setStyleSheet(QStringLiteral("color:#E4E7EC;"));
            outer->addWidget(rule);
            auto* second = new QHBoxLayout();
            second->addWidget(new QLabel(QStringLiteral(" 客户："), row));
            second->addWidget(new ShowCustomer(record.targetCustomerId, {}, row), 1);
            second->addWidget(new QLabel(QStringLiteral(" 完成："), row));
            auto* target =
                new QPushButton(DateFormatUtils::formatToMD(
                                    record.targetTime ? record.targetTime->toDateTime() : QDateTime()),
                                row);
            target->setObjectName(QStringLiteral("batch-target"));
            target->setFlat(true);
            target->setStyleSheet(QStringLiteral("color:#3780F4;min-width:40px;"));
            connect(target, &QPushButton::clicked, this,
                    [this, batch] { startDetached(openBatchTarget(batch)); });
            second->addWidget(target);
            outer->addLayout(second);
        }
        _list->addWidget(row);
    }
    _list->addStretch(1);
}
