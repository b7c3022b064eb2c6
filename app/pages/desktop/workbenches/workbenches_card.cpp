#include "pages/desktop/workbenches/workbenches_card.h"

#include "components/common/search_data/search_data_holder.h"
#include "components/common/workbenches/dispatch_warning_scope.h"
#include "components/desktop/basic/dictionary/dictionary_flyout.h"
#include "components/desktop/basic/search_item.h"
#include "components/desktop/common/dialog_chrome.h"
#include "components/desktop/data_table/table_search_area.h"
#include "components/desktop/navigation/route_page_registry.h"
#include "components/desktop/navigation/workspace_controls.h"
#include "dao/basic_dao.h"
#include "model/search_data_snapshot.h"
#include "model/sys/basic_local_vo.h"
#include "pages/desktop/workbenches/expander.h"
#include "pages/desktop/workbenches/state/workbenches_expander_state.h"
#include "pages/desktop/workbenches/workbenches_logic.h"
#include "state/bloc_provider.h"
#include "state/dictionary_bloc.h"
#include "state/local_tenant_bloc.h"
#include "state/user_detail_bloc.h"
#include "utils/app_clock.h"
#include "utils/debug_print.h"
#include "utils/detached_task.h"
#include "utils/errors.h"

#include <QCheckBox>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

QList<ConditionPropPtr> workbenchesCardConditions() {
    return {
        makeBooleanConditionProp(QStringLiteral("AI 创建"), QStringLiteral("createByAi")),
        makeTextConditionProp(QStringLiteral("部件名"), QStringLiteral("partName")),
        makeTextConditionProp(QStringLiteral("节点名称"), QStringLiteral("nodeName")),
        makeLocalVoConditionProp(QStringLiteral("materialSeries"), QStringLiteral("物料材质"), QStringLiteral("seriesId")),
        makeLocalVoConditionProp(QStringLiteral("materialType"), QStringLiteral("物料类型"),
                                 QStringLiteral("materialTypeId")),
        makeTextConditionProp(QStringLiteral("单号"), QStringLiteral("code")),
        makeDateConditionProp(QStringLiteral("计划开始时间"), QStringLiteral("plannedStartTime")),
        makeDateConditionProp(QStringLiteral("计划完工"), QStringLiteral("planTime")),
        makeDateConditionProp(QStringLiteral("实际完成"), QStringLiteral("finishTime")),
        makeLocalVoConditionProp(QStringLiteral("supplier"), QStringLiteral("供应商"), QStringLiteral("supplierId")),
        makeLocalVoConditionProp(QStringLiteral("partner"), QStringLiteral("加工商"), QStringLiteral("partnerId")),
        makeLocalVoConditionProp(QStringLiteral("user"), QStringLiteral("负责人"), QStringLiteral("ownerId")),
        makeLocalVoConditionProp(QStringLiteral("employe"), QStringLiteral("员工"), QStringLiteral("employeId")),
        makeLocalVoConditionProp(QStringLiteral("machine"), QStringLiteral("设备"), QStringLiteral("machineId")),
        makeTextConditionProp(QStringLiteral("备注"), QStringLiteral("memo")),
        makeTextConditionProp(QStringLiteral("强制关闭理由"), QStringLiteral("forceFinishReason")),
        makeDateConditionProp(QStringLiteral("创建日期"), QStringLiteral("creatDate")),
        makeDictionaryConditionProp(QStringLiteral("biz_task_sts"), QStringLiteral("状态"), QStringLiteral("sts")),
        makeDictionaryConditionProp(QStringLiteral("common_yon"), QStringLiteral("是否超时"),
                                    QStringLiteral("isOvertime")),
    };
}

// The request page of a search; a reply that is not a new page hands this one back.
constexpr qint64 kWorkbenchesCardUnanswered = -1;

}  // namespace

WorkbenchesCardPorts WorkbenchesCardPorts::app(BlocProvider& provider) {
    WorkbenchesCardPorts ports;
    ports.provider = &provider;
    ports.clock = &AppClock::system();
    ports.searchPage = [](QString path, std::shared_ptr<SearchDataHolder> holder, CommonPage page) {
        return BasicDao::searchPage(std::move(path), std::move(holder), std::move(page));
    };
    ports.conditions.dictionaries = &provider.dictionaryBLoC();
    BlocProvider* p = &provider;
    ports.conditions.locals = [p](const QString& key) { return p->local(key); };
    ports.conditions.clock = &AppClock::system();
    ports.card = WorkOrderCardPorts::app();
    ports.warnings = [p] { return DispatchWarningScopePorts::app(*p); };
    return ports;
}

WorkbenchesCard::WorkbenchesCard(WorkbenchesCardOptions options, WorkbenchesCardPorts ports, QWidget* parent)
    : QWidget(parent), _options(std::move(options)), _ports(std::move(ports)) {
    setObjectName(QStringLiteral("workbenches-card"));
    if (!_ports.clock)
        _ports.clock = &AppClock::system();
    if (!_ports.card.clock)
        _ports.card.clock = _ports.clock;
    _page.pageSize = std::clamp(calculateItemPerRow(_options.width - 40), 1, workbenches::kMaxCount);
    if (BlocProvider* p = _ports.provider) {
        _authIds = p->userDetailBLoC().fetchAuthIds();
        _hasResource = p->userDetailBLoC().hasResource(QStringLiteral("biz_task_r"));
    }
    _searchHolder = SearchDataHolder::create();
    _conditions = workbenchesCardConditions();
    if (_options.nodeId)
        _searchHolder->searchParames().insert(QStringLiteral("simple#nodeId"), *_options.nodeId);
    if (_options.initialSearch)
        _searchHolder->replaceFromSnapshot(*_options.initialSearch);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    MyExpanderConfig frame;
    frame.screen = ScreenExpander::cardExpander;
    frame.title = QStringLiteral("派工单");
    frame.actions = buildActions();
    frame.page = &_page;
    frame.onRefresh = [this]() -> QCoro::Task<> { co_await search(); };
    frame.constrained = _options.constrained;
    frame.trailing = _options.headerActions;
    frame.expanderState = _options.expanderState;
    frame.clock = _ports.clock;
    if (!_options.constrained)
        frame.height = 288 + 40.0;
    _expander = new MyExpander(std::move(frame), this);
    column->addWidget(_expander);

    _scope = new DispatchWarningScope(_ports.warnings ? _ports.warnings() : DispatchWarningScopePorts{},
                                      [this]() -> QCoro::Task<> { co_await search(); });
    _scroll = new QScrollArea(_scope);
    _scroll->setObjectName(QStringLiteral("workbenches-card-scroll"));
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setVerticalScrollBarPolicy(_options.constrained ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    _grid = new QWidget(_scroll);
    _grid->setObjectName(QStringLiteral("workbenches-card-grid"));
    _scroll->setWidget(_grid);
    _scope->setChild(_scroll);
    _expander->setBody(_scope, [this](bool fullScreen, QSize size) { layoutBody(fullScreen, size); });
    _overlay = new QWidget(this);
    _overlay->setObjectName(QStringLiteral("workbenches-card-loading"));
    _overlay->setAttribute(Qt::WA_StyledBackground);
    _overlay->setStyleSheet(QStringLiteral("#workbenches-card-loading{background:rgba(255,255,255,150);}"));
    _overlay->hide();
    rebuildGrid();

    if (_hasResource && !_options.deferFirstLoad && !_options.constrained)
        startDetached(search());
}

WorkbenchesCard::~WorkbenchesCard() = default;

void WorkbenchesCard::registerRoute(RoutePageRegistry& screens) {
    screens.registerScreen(QStringLiteral("WorkbenchesCard"), [](const RoutePageContext& context, QWidget* parent) {
        auto* host = new QWidget(parent);
        host->setObjectName(QStringLiteral("node-tasks-dialog"));
        auto* layout = new QVBoxLayout(host);
        layout->setContentsMargins(16, 12, 16, 12);
        // The dialog's one panel starts full screen.
        auto* state = new WorkbenchesExpanderState(ScreenExpander::cardExpander, host);
        WorkbenchesCardOptions options;
        const QString nodeId = context.extra.toMap().value(QStringLiteral("nodeId")).toString();
        if (!nodeId.isEmpty())
            options.nodeId = nodeId;
        options.deferFirstLoad = true;
        const QScreen* screen = parent && parent->screen() ? parent->screen() : nullptr;
        options.width = screen ? screen->availableSize().width() * 0.9 : 1904 * 0.9;
        options.expanderState = state;
        layout->addWidget(new WorkbenchesCard(std::move(options), WorkbenchesCardPorts::app(BlocProvider::of(parent)),
                                              host));
        return host;
    });
}

QList<QWidget*> WorkbenchesCard::buildActions() {
    QList<QWidget*> actions;
    const auto onSearch = [this] { startDetached(search()); };
    FlyoutDictionaryConfig type;
    type.holder = _searchHolder.get();
    type.onChanged = onSearch;
    auto* typeFlyout = new FlyoutDictionary(type);
    typeFlyout->setObjectName(QStringLiteral("workbenches-type"));
    actions << typeFlyout;
    const std::optional<QStringList> auth = _authIds;
    auto* area = makeSearchLocalVo(
        _searchHolder, QStringLiteral("simple#managedAreaId"), QStringLiteral("辖区"), QStringLiteral("managedArea"),
        QStringLiteral("辖区查询"), onSearch, _ports.conditions, [auth](const BasicLocalVo& record) {
            return !auth || (record.id && auth->contains(*record.id));
        });
    area->setObjectName(QStringLiteral("workbenches-area"));
    area->setFixedWidth(230);
    actions << area;
    auto* name = new SearchText(_searchHolder, QStringLiteral("like#nodeName#3"), QStringLiteral("节点名称"),
                                QStringLiteral("节点名称查询"), onSearch);
    name->setObjectName(QStringLiteral("workbenches-node-name"));
    name->setFixedWidth(230);
    actions << name;
    SearchItemConfig item;
    item.idKey = QStringLiteral("simple#itemId");
    item.textKey = QStringLiteral("itemId#itemName");
    item.searchDataHolder = _searchHolder.get();
    item.onSearch = onSearch;
    item.placeholder = QStringLiteral("产品查询");
    item.textSearch = true;
    auto* product = new SearchItem(std::move(item), *_ports.clock);
    product->setObjectName(QStringLiteral("workbenches-product"));
    product->setFixedWidth(280);
    actions << product;
    const auto checkbox = [this, &onSearch](const QString& key, const QString& label, const QString& name) {
        QWidget* box = makeSearchCheckbox(_searchHolder, key, label, QStringLiteral("Y"), onSearch);
        box->setObjectName(name);
        // The box searches when ticked; untied, its key is gone and the grid searches as well.
        if (auto* check = qobject_cast<QCheckBox*>(box))
            connect(check, &QCheckBox::clicked, this, [onSearch](bool on) {
                if (!on)
                    onSearch();
            });
        return box;
    };
    actions << checkbox(QStringLiteral("simple#employeUnassigned"), QStringLiteral("未指派员工"),
                        QStringLiteral("workbenches-employe-unassigned"));
    actions << checkbox(QStringLiteral("simple#machineUnassigned"), QStringLiteral("未指派设备"),
                        QStringLiteral("workbenches-machine-unassigned"));
    auto* more = new MultiConditionButton(
        _searchHolder, _conditions,
        [this](const QList<ConditionPropPtr>& props) {
            QList<const SearchConditionSource*> sources;
            for (const ConditionPropPtr& p : props)
                sources.append(p.get());
            _searchHolder->addByConditionPropList(sources);
            startDetached(search());
        },
        _ports.conditions, true);
    more->setObjectName(QStringLiteral("workbenches-more"));
    actions << more;
    return actions;
}

QString WorkbenchesCard::url() const {
    return _options.url.value_or(QStringLiteral("biz/benches/r/task_list.ajax"));
}

int WorkbenchesCard::calculateItemPerRow(double width) const {
    return workbenches::itemsPerRow(width);
}

QList<TaskVo> WorkbenchesCard::visibleTasks() const {
    if (!_tasks)
        return {};
    if (!_options.compact)
        return *_tasks;
    const qint64 size = _pendingPageSize.value_or(int(_page.pageSize));
    return _tasks->mid(0, std::max<qint64>(0, size));
}

bool WorkbenchesCard::alive() const {
    const WorkspaceControlSourcePtr source = DesktopWorkspaceControls::maybeOf(this);
    return !source || source->alive();
}

QCoro::Task<> WorkbenchesCard::search() {
    if (!alive())
        co_return;
    // Without the right to see tasks nothing is asked for: the answer would only be hidden.
    if (!_hasResource) {
        rebuildGrid();
        co_return;
    }
    const int seq = ++_searchSeq;
    if (_loading) {
        _rerunQueued = true;
        co_return;
    }
    _loading = true;
    refreshOverlay();
    _scope->setTasks(_tasks ? _tasks : std::make_shared<const QList<TaskVo>>(), true);
    BlocProvider* provider = _ports.provider;
    const int userRevision = provider ? provider->userDetailBLoC().revision() : 0;
    const int tenantRevision = provider ? provider->localTenantBLoC().revision() : 0;
    CommonPage request = _page;
    request.total = kWorkbenchesCardUnanswered;
    request.dataList.reset();
    QPointer<WorkbenchesCard> self(this);
    std::exception_ptr failure;
    try {
        auto pending = _ports.searchPage(url(), _searchHolder, request);
        CommonPage reply = co_await std::move(pending);
        const bool current = self && seq == self->_searchSeq &&
                             (!provider || (provider->userDetailBLoC().revision() == userRevision &&
                                            provider->localTenantBLoC().revision() == tenantRevision)) &&
                             self->alive();
        if (current && reply.total != kWorkbenchesCardUnanswered) {
            QList<TaskVo> tasks;
            bool hasList = reply.dataList.has_value();
            if (hasList) {
                for (const JsonObject& row : *reply.dataList)
                    tasks.append(TaskVo::fromJson(JsonValue(row)));
            }
            reply.dataList.reset();
            self->_page = reply;
            self->_tasks = hasList ? std::make_shared<const QList<TaskVo>>(std::move(tasks)) : nullptr;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        if (failure)
            std::rethrow_exception(failure);
        co_return;
    }
    _loading = false;
    refreshOverlay();
    _scope->setTasks(_tasks ? _tasks : std::make_shared<const QList<TaskVo>>(), false);
    _expander->refreshPaging();
    rebuildGrid();
    Q_EMIT loaded();
    if (_rerunQueued) {
        _rerunQueued = false;
        startDetached(search());
    } else if (_options.constrained && _pendingPageSize &&
               (*_pendingPageSize != _page.pageSize || _forceResize)) {
        const int size = *_pendingPageSize;
        _pendingPageSize.reset();
        resizePage(size);
    }
    if (failure)
        std::rethrow_exception(failure);
}

void WorkbenchesCard::resizePage(int size) {
    if (_pendingPageSize == size)
        return;
    _pendingPageSize = size;
    QPointer<WorkbenchesCard> self(this);
    _resizeTimer = _ports.clock->singleShot(std::chrono::milliseconds(workbenches::kResizeDebounceMs), [self] {
        if (!self || self->_loading || !self->_pendingPageSize)
            return;
        const int pending = *self->_pendingPageSize;
        switch (workbenches::resizeAction(pending, self->_page.pageSize, self->_forceResize, self->_options.compact,
                                          self->_tasks != nullptr)) {
            case workbenches::ResizeAction::none:
                return;
            case workbenches::ResizeAction::trim:
                self->_page.pageSize = pending;
                self->rebuildGrid();
                return;
            case workbenches::ResizeAction::reload:
                self->_forceResize = false;
                self->_page.pageSize = pending;
                startDetached(self->search());
                return;
        }
    });
}

void WorkbenchesCard::setCompact(bool compact) {
    if (_options.compact == compact)
        return;
    const bool wasCompact = _options.compact;
    _options.compact = compact;
    if (wasCompact && !compact) {
        _forceResize = true;
        _pendingPageSize.reset();
    }
    rebuildGrid();
}

void WorkbenchesCard::layoutBody(bool fullScreen, QSize size) {
    // A deferred grid loads on its first real layout even when the size came out the same.
    const bool laidOut = _laidOut;
    _laidOut = _laidOut || (size.width() > 0 && size.height() > 0);
    _fullScreen = fullScreen;
    _bodySize = size;
    const int pageSize = workbenches::layoutPageSize(gridWidth(), size.height(), fullScreen);
    if (_options.constrained) {
        resizePage(pageSize);
    } else if (pageSize != _page.pageSize || (!laidOut && _laidOut && !_tasks && _options.deferFirstLoad)) {
        _page.pageSize = pageSize;
        QPointer<WorkbenchesCard> self(this);
        QMetaObject::invokeMethod(
            this,
            [self] {
                if (self)
                    startDetached(self->search());
            },
            Qt::QueuedConnection);
    }
    rebuildGrid();
    refreshOverlay();
}

WorkOrderCard* WorkbenchesCard::card(const QString& taskId) const {
    return _cards.value(taskId).data();
}

QList<WorkOrderCard*> WorkbenchesCard::shownCards() const {
    QList<WorkOrderCard*> out;
    for (QWidget* child : _grid->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (auto* c = qobject_cast<WorkOrderCard*>(child); c && c->isVisibleTo(_grid))
            out << c;
    }
    std::sort(out.begin(), out.end(), [](WorkOrderCard* a, WorkOrderCard* b) {
        return std::pair(a->y(), a->x()) < std::pair(b->y(), b->x());
    });
    return out;
}

QCoro::Task<> WorkbenchesCard::cardChanged() {
    QPointer<WorkbenchesCard> self(this);
    if (_options.reloadTable)
        co_await _options.reloadTable();
    if (self)
        co_await self->search();
}

int WorkbenchesCard::gridWidth() const {
    const int width = _bodySize.isValid() ? _bodySize.width() : _scroll->viewport()->width();
    // The page's grid scrolls: the scroll bar's room is kept free.
    return std::max(0, width - (_options.constrained ? 14 : 0));
}

void WorkbenchesCard::rebuildGrid() {
    const QList<TaskVo> tasks = visibleTasks();
    const int bodyWidth = gridWidth();
    delete _placeholder;
    _placeholder = nullptr;
    if (tasks.isEmpty() || !_hasResource) {
        for (const auto& c : std::as_const(_cards))
            delete c.data();
        for (const auto& c : std::as_const(_keyless))
            delete c.data();
        _cards.clear();
        _keyless.clear();
        if (tasks.isEmpty()) {
            _bodyState = QStringLiteral("empty");
            _placeholder = makeNoDataPlaceHolder(_grid);
        } else {
            _bodyState = QStringLiteral("noRight");
            _placeholder = makeNoResourceData(0, _grid);
        }
        _placeholder->setObjectName(QStringLiteral("workbenches-card-placeholder"));
        _placeholder->adjustSize();
        const int top = _bodyState == QStringLiteral("noRight") ? 50 : 20;
        _placeholder->move(std::max(0, (bodyWidth - _placeholder->width()) / 2), top);
        _placeholder->show();
        _grid->resize(bodyWidth, std::max(_scroll->viewport()->height(), top + _placeholder->height()));
        return;
    }
    _bodyState = QStringLiteral("cards");
    const int columns = workbenches::gridColumns(bodyWidth);
    const int cardWidth = std::min(WorkOrderCard::kWidth, std::max(1, bodyWidth));
    const double spacing = columns >= 2 ? double(bodyWidth - columns * WorkOrderCard::kWidth) / (columns - 1) : 0;
    QHash<QString, QPointer<WorkOrderCard>> kept;
    QList<QPointer<WorkOrderCard>> keyless;
    QPointer<WorkbenchesCard> self(this);
    const auto onChanged = [self] {
        if (self)
            startDetached(self->cardChanged());
    };
    int index = 0;
    for (const TaskVo& task : tasks) {
        WorkOrderCard* card = nullptr;
        if (task.id) {
            QPointer<WorkOrderCard> existing = _cards.take(*task.id);
            if (existing) {
                card = existing;
                card->setTask(task);
            }
        }
        if (!card) {
            card = new WorkOrderCard(task, onChanged, _ports.card, _grid);
            if (task.id)
                card->setObjectName(QStringLiteral("work-order-card"));
        }
        if (task.id)
            kept.insert(*task.id, card);
        else
            keyless.append(card);
        const int row = index / columns;
        const int col = index % columns;
        card->setFixedWidth(cardWidth);
        card->move(int(std::lround(col * (WorkOrderCard::kWidth + spacing))), row * WorkOrderCard::kHeight);
        card->show();
        ++index;
    }
    for (const auto& c : std::as_const(_cards))
        delete c.data();
    for (const auto& c : std::as_const(_keyless))
        delete c.data();
    _cards = std::move(kept);
    _keyless = std::move(keyless);
    const int rows = (index + columns - 1) / columns;
    _grid->resize(bodyWidth, std::max(rows * WorkOrderCard::kHeight, _scroll->viewport()->height()));
}

void WorkbenchesCard::refreshOverlay() {
    if (!_overlay)
        return;
    if (!_loading) {
        _overlay->hide();
        return;
    }
    // The header stays uncovered on the page.
    const int top = _options.constrained ? workbenches::kHeaderHeight : 0;
    _overlay->setGeometry(0, top, width(), std::max(0, height() - top));
    _overlay->raise();
    _overlay->show();
}
