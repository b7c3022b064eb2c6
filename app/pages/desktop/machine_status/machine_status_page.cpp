#include "pages/desktop/machine_status/machine_status_page.h"

#include "components/common/machine_status/machine_floor_plan_canvas.h"
#include "components/common/machine_status/machine_status_controller.h"
#include "components/common/machine_status/machine_status_global_query_matcher.h"
#include "components/common/machine_status/tag_reconciliation_presentation.h"
#include "components/desktop/basic/local/equipment_dialogs.h"
#include "components/desktop/basic/show_basic.h"
#include "components/desktop/common/dialog_chrome.h"
#include "components/desktop/navigation/desktop_workspace_dialog.h"
#include "components/desktop/navigation/route_page_registry.h"
#include "components/desktop/product/forms/stock_correction_screens.h"
#include "model/biz/mat_batch_vo.h"
#include "components/desktop/navigation/router.h"
#include "components/desktop/navigation/workspace_controls.h"
#include "components/desktop/product/tag/desktop_change_shelf_dialog.h"
#include "dao/dao_utils.h"
#include "dao/machine_status_http_dao.h"
#include "dao/sys_dao.h"
#include "pages/desktop/desktop_navigation_scope.h"
#include "pages/desktop/login/login_controls.h"
#include "pages/desktop/machine_status/machine_status_page_logic.h"
#include "pages/desktop/machine_status/views/desktop_machine_area_pane.h"
#include "pages/desktop/machine_status/views/desktop_machine_block.h"
#include "pages/desktop/machine_status/views/desktop_machine_board_toolbar.h"
#include "pages/desktop/machine_status/views/desktop_machine_region_dialog.h"
#include "pages/desktop/machine_status/views/desktop_machine_status_event_dialog.h"
#include "pages/desktop/machine_status/views/desktop_machine_status_event_list.h"
#include "pages/desktop/machine_status/views/desktop_machine_task_actions.h"
#include "pages/desktop/machine_status/views/desktop_machine_task_strip.h"
#include "pages/desktop/machine_status/views/desktop_shelf_layout_group_dialog.h"
#include "pages/desktop/machine_status/views/desktop_tag_reconciliation_start.h"
#include "pages/desktop/machine_status/views/desktop_tag_reconciliation_tray.h"
#include "pages/desktop/machine_status/views/machine_status_dialog_surface.h"
#include "services/sse/factory_status_sse_source.h"
#include "state/bloc_provider.h"
#include "state/dictionary_bloc.h"
#include "state/immersive_mode_bloc.h"
#include "state/live_data_session.h"
#include "state/local_bloc.h"
#include "state/user_detail_bloc.h"
#include "utils/app_clock.h"
#include "utils/app_preferences.h"
#include "utils/detached_task.h"
#include "utils/info_utils.h"
#include "utils/log_util.h"

#include <QCoroFuture>
#include <QCoroTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString machineStatusPageBoardRight = QStringLiteral("biz_machine_status_board_r");
const QString machineStatusPageShelfLayerKey = QStringLiteral("machine_status_include_shelves");
const QString machineStatusPageReconciliationAreasKey =
    QStringLiteral("machine_status_tag_reconciliation_managed_area_ids");

template <class T>
std::vector<T> machineStatusPageEnabled(const LocalBLoC* local) {
    std::vector<T> out;
    if (!local)
        return out;
    for (const BasicLocalVoPtr& record : local->valuesEnabled()) {
        if (const auto* typed = dynamic_cast<const T*>(record.get()))
            out.push_back(*typed);
    }
    return out;
}

QWidget* machineStatusPageDeleteRegionDialog(const QString& name, QWidget* parent) {
    auto* dialog = new QWidget(parent);
    dialog->setObjectName(QStringLiteral("machineStatusDeleteRegionDialog"));
    setMachineStatusDialogSurface(dialog);
    dialog->setMaximumWidth(368);
    auto* column = new QVBoxLayout(dialog);
    CommonDialogTitle::Config title;
    title.title = QStringLiteral("删除区域");
    title.onClose = [dialog] { completeWorkspaceControl(dialog, false); };
    column->addWidget(new CommonDialogTitle(std::move(title), dialog));
    auto* text = new QLabel(QStringLiteral("确认删除区域「") + name + QStringLiteral("」？"), dialog);
    text->setWordWrap(true);
    column->addWidget(text);
    CommonDialogButton::Config buttons;
    buttons.onCancel = [dialog] { completeWorkspaceControl(dialog, false); };
    buttons.submitText = QStringLiteral("删除");
    buttons.onSubmit = [dialog] { completeWorkspaceControl(dialog, true); };
    column->addWidget(new CommonDialogButton(std::move(buttons), dialog));
    return dialog;
}

QWidget* machineStatusPageDiscardDialog(const QString& label, QWidget* parent) {
    auto* dialog = new QWidget(parent);
    dialog->setObjectName(QStringLiteral("machineStatusDiscardLayoutDialog"));
    setMachineStatusDialogSurface(dialog);
    dialog->setMaximumWidth(368);
    auto* column = new QVBoxLayout(dialog);
    CommonDialogTitle::Config title;
    title.title = QStringLiteral("放弃布局修改");
    title.onClose = [dialog] { completeWorkspaceControl(dialog, false); };
    column->addWidget(new CommonDialogTitle(std::move(title), dialog));
    auto* text = new QLabel(label + QStringLiteral("将丢失尚未保存的布局修改，是否继续？"), dialog);
    text->setWordWrap(true);
    column->addWidget(text);
    CommonDialogButton::Config buttons;
    buttons.cancelText = QStringLiteral("继续编辑");
    buttons.onCancel = [dialog] { completeWorkspaceControl(dialog, false); };
    buttons.submitText = QStringLiteral("放弃修改");
    buttons.onSubmit = [dialog] { completeWorkspaceControl(dialog, true); };
    column->addWidget(new CommonDialogButton(std::move(buttons), dialog));
    return dialog;
}

std::function<QWidget*(QWidget*, const ShelfLotFormRequest&)> machineStatusPageLotScreen(QString name) {
    return [name](QWidget* parent, const ShelfLotFormRequest& request) {
        RoutePageContext screen;
        screen.screen = name;
        screen.extra = QVariant::fromValue(request);
        return router().screens().build(screen, parent);
    };
}

}  // namespace

QWidget* buildReconciliationInventoryScreen(QWidget* parent, const ReconciliationCountRequest& request) {
    StockFormRequest form;
    form.stock = request.stock;
    form.itemId = request.itemId;
    form.allocType = request.movementType;
    form.countMode = false;
    form.preset = Decimal::fromDouble(request.quantity);
    auto batch = std::make_shared<MatBatchVo>(request.defaultBatch ? QString() : request.batchCode);
    if (request.defaultBatch) {
        batch->id = QStringLiteral("0");
        batch->isDefault = true;
    } else {
        batch->id = request.batchId;
    }
    form.fixedBatch = std::move(batch);
    RoutePageContext screen;
    screen.screen = QStringLiteral("InventoryDialog");
    screen.extra = QVariant::fromValue(form);
    return router().screens().build(screen, parent);
}

// ---- Environment ----------------------------------------------------------------------------

MachineStatusPageEnvironment MachineStatusPageEnvironment::fromProvider(BlocProvider& provider) {
    MachineStatusPageEnvironment env;
    BlocProvider* p = &provider;
    env.hasResource = [p](const QString& code) { return p->userDetailBLoC().hasResource(code); };
    env.factoryAreas = [p] { return machineStatusPageEnabled<FactoryAreaVo>(p->local(u"factoryArea"_qs)); };
    env.machineTypes = [p] { return machineStatusPageEnabled<MachineTypeVo>(p->local(u"machineType"_qs)); };
    env.machineTypeName = [p](const QString& id) {
        const LocalBLoC* local = p->local(u"machineType"_qs);
        return local ? local->getVoName(id) : QString();
    };
    env.dictionaryEntry = [p](const QString& type, const QString& value) {
        const DictionaryEntries entries = p->dictionaryBLoC().map().value(type);
        const DictionaryVo* entry = entries.find(value);
        const QString stsClass = entry ? entry->webClass.value_or(QString()) : QString();
        return std::pair{p->dictionaryBLoC().getDicText(type, value), stsClass};
    };
    env.items = [p]() -> const LinkedHashMap<BasicLocalVoPtr>* {
        const LocalBLoC* local = p->local(u"item"_qs);
        return local ? &local->map() : nullptr;
    };
    env.dao = std::make_shared<const MachineStatusHttpDao>();
    if (SseEventManager* manager = provider.session().sseManager())
        env.events = std::make_shared<SseManagerFactoryStatusSource>(*manager);
    env.clock = &AppClock::system();
    env.immersive = &provider.immersiveModeBLoC();
    env.onUserDetailsChanged = [p](QObject* context, std::function<void()> listener) {
        QObject::connect(&p->userDetailBLoC(), &UserDetailBLoC::changed, context, std::move(listener));
    };
    env.onFactoryAreasChanged = [p](QObject* context, std::function<void()> listener) {
        if (LocalBLoC* local = p->local(u"factoryArea"_qs))
            QObject::connect(local, &LocalBLoC::changed, context,
                             [listener](const BasicLocalVoPtr&) { listener(); });
    };
    env.loadDictionaries = [p](const QStringList& types) {
        for (const QString& type : types)
            SysDao::dictionaryCheck(*p, type);  // starts the load of a dictionary not held yet
    };
    env.eventListContext.dictionaries = &provider.dictionaryBLoC();
    env.eventListContext.locals = [p](const QString& key) { return p->local(key); };
    env.eventListContext.clock = &AppClock::system();
    env.readShelfLayerPreference = []() -> std::optional<bool> {
        return AppSp::hasPresf() ? AppSp::presf().getBool(machineStatusPageShelfLayerKey) : std::nullopt;
    };
    env.writeShelfLayerPreference = [](bool visible) {
        if (AppSp::hasPresf())
            AppSp::presf().setBool(machineStatusPageShelfLayerKey, visible);  // a failed write is ignored
    };
    env.unitName = [p](const QString& id) {
        const LocalBLoC* local = p->local(u"unit"_qs);
        return local ? local->getVoName(id) : QString();
    };
    env.tagQuantityView = [](const BizTagVo& tag, QWidget* parent) -> QWidget* {
        ShowItemNumberConfig config;
        if (tag.realAmount)
            config.amount = tag.realAmount;
        else
            config.number = tag.number;
        config.unitId = tag.unitId;
        return new ShowItemNumber(std::move(config), parent);
    };
    env.shelfOptions = [p](const std::optional<QString>& managedAreaId) {
        return desktopChangeShelfOptions(p, managedAreaId);
    };
    env.managedAreas = [p] {
        const LocalBLoC* local = p->local(u"managedArea"_qs);
        std::vector<BasicLocalVoPtr> areas;
        if (local) {
            for (const BasicLocalVoPtr& area : local->valuesEnabled())
                areas.push_back(area);
        }
        return areas;
    };
    env.managedAreaDictionary = [p] { return p->local(u"managedArea"_qs); };
    env.fetchAuthIds = [p] { return p->userDetailBLoC().fetchAuthIds(); };
    env.hasPermission = [p](const QString& code, const std::optional<QString>& area, const QString& key) {
        return p->userDetailBLoC().hasPermission(code, area, key);
    };
    env.readReconciliationAreaIds = [] {
        return AppSp::hasPresf() ? AppSp::presf()
                                       .getStringList(machineStatusPageReconciliationAreasKey)
                                       .value_or(QStringList())
                                 : QStringList();
    };
    env.writeReconciliationAreaIds = [](const QStringList& ids) {
        if (AppSp::hasPresf())
            AppSp::presf().setStringList(machineStatusPageReconciliationAreasKey,
                                         ids);  // a failed write is ignored
    };
    env.isActiveRoot = [](const QWidget* page) {
        return DesktopNavigationScope::isActiveRoot(page, QStringLiteral("/machine_status"));
    };
    // The lot forms and the node graph are screens of other areas, opened by name.
    env.buildDispatchTaskForm = machineStatusPageLotScreen(QStringLiteral("AddTaskForm"));
    env.buildStockOutForm = machineStatusPageLotScreen(QStringLiteral("OutwarehsStockDialog"));
    env.buildDispatchTaskPage = machineStatusPageLotScreen(QStringLiteral("AddTaskFormMobile"));
    env.buildStockOutPage = machineStatusPageLotScreen(QStringLiteral("OutwarehsStockDialogMobile"));
    env.showItemDialog = openShowItemDialog;
    env.buildInventoryDialog = buildReconciliationInventoryScreen;
    return env;
}

void MachineStatusPage::registerRoute(RoutePageRegistry& screens) {
    screens.registerScreen(QStringLiteral("MachineStatusPage"), [](const RoutePageContext&, QWidget* parent) {
        return static_cast<QWidget*>(new MachineStatusPage(
            MachineStatusPageEnvironment::fromProvider(BlocProvider::of(parent)), parent));
    });
}

// ---- Creation ------------------------------------------------------------------------------

MachineStatusPage::MachineStatusPage(MachineStatusPageEnvironment environment, QWidget* parent)
    : QWidget(parent), _env(std::move(environment)) {
    setObjectName(QStringLiteral("machineStatusPage"));
    setFocusPolicy(Qt::StrongFocus);
    if (!_env.clock)
        _env.clock = &AppClock::system();
    _view = new MachineFloorPlanViewController(this);

    MachineStatusController::Options options;
    options.canReadTagReconciliation = _env.hasResource(u"biz_machine_status_tag_reconciliation_r"_qs);
    options.canUseTagReconciliation = canUseTagReconciliation();
    options.enableTagReconciliationSse = true;
    options.clock = _env.clock;
    options.showShelfLayer = readShelfLayerPreference();
    _controller = std::make_unique<MachineStatusController>(
        hasBoardRead(), hasTaskRead(), machineStatusSortedFactoryAreas(_env.factoryAreas()),
        _env.events.get(), _env.machineTypes ? _env.machineTypes() : std::vector<MachineTypeVo>{}, *_env.dao,
        options);

    // The texts of the blocks, the gate and the event dialogs.
    if (_env.loadDictionaries)
        _env.loadDictionaries(
            {QStringLiteral("machine_production_status"), QStringLiteral("machine_health_status"),
             QStringLiteral("machine_gate_direction"), QStringLiteral("machine_status_event_action"),
             QStringLiteral("machine_status_event_type"), QStringLiteral("machine_status_event_result"),
             QStringLiteral("common_yon"), QStringLiteral("biz_tag_reconciliation_anomaly_type")});
    buildFrame();
    connect(_controller.get(), &MachineStatusController::changed, this, &MachineStatusPage::rebuild);
    // The hover detail follows the board: built again in its place, or gone with editing.
    connect(_controller.get(), &MachineStatusController::changed, this, [this] {
        if (!_machineDetail || !_machineDetailId)
            return;
        if (_controller->state().isEditing()) {
            hideMachineDetail();
            return;
        }
        const QString id = *_machineDetailId;
        const QRectF rect = _machineDetailRect;
        showMachineDetail(id, rect);
    });
    connect(_view, &MachineFloorPlanViewController::changed, this, &MachineStatusPage::rebuild);
    if (_env.onUserDetailsChanged)
        _env.onUserDetailsChanged(this, [this] { handleUserDetailsChanged(); });
    if (_env.onFactoryAreasChanged)
        _env.onFactoryAreasChanged(this, [this] { syncFactoryAreas(); });
    if (_env.immersive)
        connect(_env.immersive, &ImmersiveModeBLoC::changed, this, &MachineStatusPage::rebuild);

    _controller->activateFactoryStatusSse();
    auto load = [](QPointer<MachineStatusPage> self) -> QCoro::Task<> {
        co_await self->_controller->loadInitial();
        if (self)
            co_await self->_controller->restoreTagReconciliation();
    };
    startDetached(load(this));
    rebuild();
}

MachineStatusPage::~MachineStatusPage() {
    _controller->dispose();
}

bool MachineStatusPage::hasBoardRead() const {
    return _env.hasResource(machineStatusPageBoardRight);
}
bool MachineStatusPage::hasTaskRead() const {
    return _env.hasResource(u"biz_machine_status_task_r"_qs);
}
bool MachineStatusPage::hasLayoutWrite() const {
    return _env.hasResource(u"biz_machine_status_layout_w"_qs);
}
bool MachineStatusPage::hasEventRead() const {
    return _env.hasResource(u"biz_machine_status_event_r"_qs);
}
bool MachineStatusPage::hasEventWrite() const {
    return _env.hasResource(u"biz_machine_status_event_w"_qs);
}
bool MachineStatusPage::canUseTagReconciliation() const {
    return _env.hasResource(u"biz_machine_status_tag_reconciliation_r"_qs) &&
           _env.hasResource(u"biz_machine_status_tag_reconciliation_use"_qs);
}
bool MachineStatusPage::immersive() const {
    return _env.immersive && _env.immersive->value();
}
double MachineStatusPage::canvasScale() const {
    return _view->scale();
}

// ---- Frame ---------------------------------------------------------------------------------

void MachineStatusPage::buildFrame() {
    _stack = new QStackedLayout(this);
    _stack->setStackingMode(QStackedLayout::StackAll);

    _noRight = new QLabel(QStringLiteral("暂无厂区读取权限"), this);
    _noRight->setObjectName(QStringLiteral("machineStatusNoBoardRight"));
    static_cast<QLabel*>(_noRight)->setAlignment(Qt::AlignCenter);
    _stack->addWidget(_noRight);

    _frame = new QWidget(this);
    _frame->setObjectName(QStringLiteral("machineStatusFrame"));
    _frame->setAutoFillBackground(true);
    QPalette surface = _frame->palette();
    surface.setColor(QPalette::Window, QColor(0xF3, 0xF5, 0xF8));
    _frame->setPalette(surface);
    auto* row = new QHBoxLayout(_frame);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    _areaPane = new DesktopMachineAreaPane(
        [this](const FactoryAreaVo& area) { startDetached(selectArea(area)); }, {}, _frame);
    row->addWidget(_areaPane);
    auto* column = new QVBoxLayout;
    column->setSpacing(10);
    _toolbar = new DesktopMachineBoardToolbar(_frame);
    column->addWidget(_toolbar);
    wireToolbar();
    _reconciliationStatus = new DesktopTagReconciliationTaskStatus(
        [c = QPointer<MachineStatusController>(_controller.get())] {
            if (c)
                startDetached(c->retryTagReconciliation());
        },
        _frame);
    _reconciliationStatus->setVisible(false);
    column->addWidget(_reconciliationStatus);
    _auxiliaryHost = new QWidget(_frame);
    _auxiliaryHost->setObjectName(QStringLiteral("machineStatusAuxiliaryPanel"));
    auto* auxiliary = new QVBoxLayout(_auxiliaryHost);
    auxiliary->setContentsMargins(0, 0, 0, 0);
    _auxiliaryHost->setVisible(false);
    column->addWidget(_auxiliaryHost);

    _canvasBox = new QWidget(_frame);
    _canvasBox->setObjectName(QStringLiteral("machineStatusCanvasBox"));
    _canvasBox->setAutoFillBackground(true);
    QPalette white = _canvasBox->palette();
    white.setColor(QPalette::Window, Qt::white);
    _canvasBox->setPalette(white);
    auto* grid = new QGridLayout(_canvasBox);
    grid->setContentsMargins(0, 0, 0, 0);
    _canvas = new MachineFloorPlanCanvas(*_view, *_env.clock, _canvasBox);
    QPointer<MachineStatusPage> named(this);
    _canvas->setTextLookup(
        {[named](const QString& id) { return named ? named->localItemName(id) : QString(); },
         [named](const QString& id) { return named ? named->localUnitName(id) : QString(); }});
    _block = std::make_shared<DesktopMachineBlock>([this](const QString& id) {
        _controller->selectMachine(id.isEmpty() ? std::nullopt : std::optional<QString>(id));
    });
    _canvas->setMachineDelegate(_block);
    MachineFloorPlanCallbacks callbacks;
    MachineStatusController* c = _controller.get();
    callbacks.onAreaRegionTap = [c](const QString& id) { c->selectAreaRegion(id); };
    callbacks.onAreaRegionMove = [c](const QString& id, QPointF d) { c->moveAreaRegion(id, d); };
    callbacks.onAreaRegionResize = [c](const QString& id, QPointF d) { c->resizeAreaRegion(id, d); };
    callbacks.onShelfSelected = [c](const QString& id) {
        if (c->state().isEditing())
            c->selectShelf(id);
    };
    callbacks.onShelfLayoutGroupTap = [c](const QString& id) { c->selectShelfLayoutGroup(id); };
    callbacks.onShelfLayoutGroupMove = [c](const QString& id, QPointF d) { c->moveShelfLayoutGroup(id, d); };
    callbacks.onShelfLayoutGroupResize = [c](const QString& id, QPointF d) {
        c->resizeShelfLayoutGroup(id, d);
    };
    callbacks.onStandaloneShelfMove = [c](const QString& id, QPointF d) { c->moveStandaloneShelf(id, d); };
    callbacks.onStandaloneShelfResize = [c](const QString& id, QPointF d) {
        c->resizeStandaloneShelf(id, d);
    };
    callbacks.onMachineMove = [c](const QString& id, QPointF d) { c->moveMachine(id, d); };
    QPointer<MachineStatusPage> self(this);
    callbacks.onOpenShelfDetail = [self](const QString& id) {
        if (self)
            startDetached(self->showShelfDetailById(id));
    };
    const ShelfTagLotMenuActions lotActions = shelfLotActions({});
    callbacks.onStockOut = lotActions.onStockOut;
    callbacks.onDispatch = lotActions.onDispatch;
    callbacks.onChangeShelf = lotActions.onChangeShelf;
    callbacks.onChangeQuantity = lotActions.onChangeQuantity;
    callbacks.onResetTags = lotActions.onResetTags;
    callbacks.openNodeGraph = lotActions.openNodeGraph;
    callbacks.onShelfTagDropped = [self, c](const MachineStatusShelfTagDragPayload& payload,
                                            const QString& id) {
        // No drops while the board saves.
        if (self && !c->state().isSaving())
            startDetached(self->handleShelfTagDropped(payload, id));
    };
    callbacks.onTagDragChanged = [self](const std::optional<MachineStatusShelfTagDragPayload>& payload) {
        if (self)
            self->handleShelfTagDragChanged(payload);
    };
    callbacks.onBackgroundTap = [c] { c->clearSelection(); };
    // Tasks dragged from the strips onto machine blocks.
    callbacks.taskDragMimeType = DesktopMachineTaskStripRules::mimeType();
    callbacks.acceptsTaskDrop = [self](const MachineVo& machine) {
        return self && self->_taskDragPayload && machineStatusCanAcceptTask(*self->_taskDragPayload, machine);
    };
    callbacks.onTaskDragHover = [self](const std::optional<QString>& machineId) {
        if (!self || self->_taskDropHoverMachineId == machineId)
            return;
        self->_taskDropHoverMachineId = machineId;
        self->rebuild();
    };
    callbacks.onMachineHover = [self](const std::optional<QString>& machineId, const QRectF& rect) {
        if (self)
            self->handleMachineHover(machineId, rect);
    };
    callbacks.onTaskDropped = [self, c](const MachineVo& machine) {
        if (self && self->_taskDragPayload && !c->state().isSaving())
            startDetached(self->dropTaskOnMachine(*self->_taskDragPayload, machine));
    };
    callbacks.onReconciliationLotTap = [c](const ShelfTagLotSummary& lot) {
        for (const TagReconciliationGroup& group : c->state().reconciliationGroups()) {
            if (group.key() == lot.reconciliationKey()) {
                startDetached(c->focusTagReconciliationCanvasGroup(group));
                return;
            }
        }
    };
    _canvas->setCallbacks(std::move(callbacks));
    grid->addWidget(_canvas, 0, 0);

    _canvasNotice = new QLabel(_canvasBox);
    _canvasNotice->setObjectName(QStringLiteral("machineStatusCanvasNotice"));
    _canvasNotice->setAlignment(Qt::AlignCenter);
    _canvasNotice->setAttribute(Qt::WA_TransparentForMouseEvents);
    _canvasNotice->setStyleSheet(QStringLiteral("color:#6B7280;font-size:15px;"));
    grid->addWidget(_canvasNotice, 0, 0);

    _loadingLayer = new QWidget(_canvasBox);
    _loadingLayer->setObjectName(QStringLiteral("machineStatusLoadingLayer"));
    _loadingLayer->setStyleSheet(
        QStringLiteral("#machineStatusLoadingLayer{background:rgba(255,255,255,51);}"));
    auto* ring = new LoginSpinner(28, _loadingLayer);
    auto* centre = new QVBoxLayout(_loadingLayer);
    centre->addWidget(ring, 0, Qt::AlignCenter);
    grid->addWidget(_loadingLayer, 0, 0);
    buildReconciliationTray(grid);
    column->addWidget(_canvasBox, 1);
    row->addLayout(column, 1);
    _stack->addWidget(_frame);

    // The overlay of a foreground action: dims the page and takes all input.
    _foregroundOverlay = new QWidget(this);
    _foregroundOverlay->setObjectName(QStringLiteral("machineStatusForegroundOverlay"));
    _foregroundOverlay->setStyleSheet(
        QStringLiteral("#machineStatusForegroundOverlay{background:rgba(0,0,0,51);}"
                       "#machineStatusForegroundCard{background:white;border-radius:8px;}"));
    auto* overlayLayout = new QVBoxLayout(_foregroundOverlay);
    auto* card = new QWidget(_foregroundOverlay);
    card->setObjectName(QStringLiteral("machineStatusForegroundCard"));
    auto* cardRow = new QHBoxLayout(card);
    cardRow->setContentsMargins(18, 14, 18, 14);
    auto* spinner = new LoginSpinner(22, card);
    cardRow->addWidget(spinner);
    _foregroundText = new QLabel(card);
    _foregroundText->setAccessibleName(QString());
    cardRow->addWidget(_foregroundText);
    overlayLayout->addWidget(card, 0, Qt::AlignCenter);
    _stack->addWidget(_foregroundOverlay);
    _foregroundOverlay->hide();
}

void MachineStatusPage::wireToolbar() {
    const auto on = [this](const char* key, std::function<void()> action) {
        _toolbar->setAction(QString::fromLatin1(key), std::move(action));
    };
    MachineStatusController* c = _controller.get();
    on("machine-status-refresh-button", [this] { startDetached(refreshBoard()); });
    on("machine-status-edit-layout-button", [this] { startDetached(enterEditMode()); });
    on("machine-status-exit-edit-button", [this, c] {
        auto exit = [](QPointer<MachineStatusPage> self, MachineStatusController* c) -> QCoro::Task<> {
            if (!c->state().isLayoutDirty()) {
                c->exitEditMode();
                co_return;
            }
            const bool discard = co_await self->confirmDiscardLayoutChanges(QStringLiteral("退出编辑"));
            if (!discard || !self)
                co_return;
            co_await c->refresh();
            if (self && !c->state().isLayoutDirty())
                c->exitEditMode();
        };
        startDetached(exit(this, c));
    });
    on("machine-status-save-layout-button", [this, c] {
        auto save = [](QPointer<MachineStatusPage> self, MachineStatusController* c) -> QCoro::Task<> {
            if (!self->hasLayoutWrite()) {
                InfoUtils::warning(QStringLiteral("暂无设备布局编辑权限"));
                co_return;
            }
            const std::optional<CommonMessage> reply = co_await c->saveLayouts();
            if (self && reply && reply->success)
                InfoUtils::success(reply->message);
        };
        startDetached(save(this, c));
    });
    on("machine-status-shelf-layer-button", [this] { startDetached(toggleShelfLayer()); });
    on("shelf-command-layer", [this] { startDetached(toggleShelfLayer()); });
    on("shelf-command-disable", [this] { startDetached(disableSelectedShelf()); });
    on("shelf-command-add", [this] { startDetached(showShelfDialog(std::nullopt)); });
    on("shelf-command-edit", [this] {
        if (const ShelfVo* shelf = _controller->state().selectedShelf())
            startDetached(showShelfDialog(*shelf));
        else
            InfoUtils::warning(QStringLiteral("请先选择库位"));
    });
    on("shelf-group-command-disable", [this] { startDetached(disableSelectedShelfGroup()); });
    on("shelf-group-command-add", [this] { startDetached(showShelfLayoutGroupDialog(std::nullopt)); });
    on("shelf-group-command-edit", [this] {
        const ShelfLayoutGroupVo* group = _controller->state().selectedShelfLayoutGroup();
        if (group)
            startDetached(showShelfLayoutGroupDialog(*group));
        else
            InfoUtils::warning(QStringLiteral("请先选择库位组"));
    });
    on("machine-command-disable",
       [] { InfoUtils::warning(QStringLiteral("设备禁用功能将在接入正式接口后开放")); });
    on("machine-status-unassigned-tasks-button", [this] { toggleUnassignedTasks(); });
    on("machine-status-unassigned-tags-button", [c] { startDetached(c->toggleUnassignedShelfTags()); });
    on("machine-status-fullscreen-button", [this] { startDetached(toggleImmersiveMode()); });
    on("machine-status-gate-button", [c] { c->rotateGateDirection(); });
    on("region-command-add", [this] { startDetached(showRegionDialog(std::nullopt)); });
    on("region-command-edit", [this] {
        if (const MachineAreaRegionVo* region = _controller->state().selectedAreaRegion())
            startDetached(showRegionDialog(*region));
        else
            InfoUtils::warning(QStringLiteral("请先选择区域"));
    });
    on("region-command-delete", [this] { startDetached(deleteSelectedRegion()); });
    on("machine-status-event-button", [this] { startDetached(showStatusEventDialog()); });
    on("machine-status-event-list-button", [this] { startDetached(showStatusEventListDialog()); });
    on("machine-status-tag-reconciliation-button", [this, c] {
        if (c->state().isReconciliationMode())
            startDetached(confirmExitTagReconciliation());
        else
            startDetached(showStartTagReconciliationDialog());
    });
    _toolbar->setQueryAction([c](const QString& text) { c->updateGlobalQuery(text); });
    _toolbar->setZoomAction([this](double v) { setCanvasScale(v); });
    _toolbar->setCanvasSizeAction(
        [c](std::optional<double> w, std::optional<double> h) { c->updateCanvasSize(w, h); });
    if (_env.dictionaryEntry)
        _toolbar->setGateText([this](const QString& v) {
            return _env.dictionaryEntry(QStringLiteral("machine_gate_direction"), v).first;
        });
}

void MachineStatusPage::buildReconciliationTray(QGridLayout* grid) {
    QPointer<MachineStatusPage> self(this);
    MachineStatusController* c = _controller.get();
    DesktopTagReconciliationTrayActions actions;
    actions.switchFactory = [self](const FactoryAreaVo& area) {
        if (self)
            startDetached(self->selectArea(area));
    };
    actions.clearSelection = [c] { c->clearSelection(); };
    actions.changeFilter = [c](TagReconciliationFilter filter) {
        startDetached(c->setTagReconciliationFilter(filter));
    };
    actions.selectGroup = [c](const TagReconciliationGroup& group) {
        c->selectTagReconciliationGroup(group.key());
    };
    actions.loadTags = [c](const TagReconciliationGroup& group, qint64 page) {
        return c->loadTagReconciliationTags(group, page);
    };
    actions.recheck = [c](const TagReconciliationGroup& group) {
        startDetached(c->recheckTagReconciliationGroup(group));
    };
    actions.recheckAll = [c] { startDetached(c->recheckAllTagReconciliationGroups()); };
    actions.refresh = [c] { startDetached(c->refreshTagReconciliationSnapshot()); };
    actions.resetTags = [self](const std::vector<BizTagVo>& tags) {
        if (self)
            startDetached(self->resetShelfLotTags(tags));
    };
    actions.changeTagQuantity = [self](const BizTagVo& tag) {
        if (self)
            startDetached(self->showChangeTagQuantityDialog(tag));
    };
    actions.bindTags = [self](const TagReconciliationGroup& group) {
        if (self)
            startDetached(self->bindReconciliationTags(group));
    };
    actions.adjustNode = [self](const TagReconciliationGroup& group) {
        if (self)
            startDetached(self->adjustReconciliationNode(group));
    };
    actions.openNodeGraph = [self](const TagReconciliationGroup& group) {
        if (self)
            startDetached(self->openReconciliationNodeGraph(group));
    };
    actions.setIgnored = [c](const TagReconciliationGroup& group, bool ignored) {
        startDetached(c->setTagReconciliationGroupIgnored(group, ignored));
    };
    // Pages of 30: the next one follows the groups already listed.
    actions.loadMoreGroups = [c] {
        startDetached(
            c->loadTagReconciliationGroups(qint64(c->state().reconciliationGroups().size()) / 30 + 1));
    };
    DesktopTagReconciliationTrayLookups lookups;
    lookups.itemName = [self](const QString& id) { return self ? self->localItemName(id) : QString(); };
    lookups.anomalyTypeName = [self](const QString& code) {
        return self && self->_env.dictionaryEntry
                   ? self->_env.dictionaryEntry(u"biz_tag_reconciliation_anomaly_type"_qs, code).first
                   : QString();
    };
    // The tray keeps a margin of 12 to the canvas's edges.
    auto* holder = new QWidget(_canvasBox);
    holder->setObjectName(QStringLiteral("machineStatusReconciliationTrayHolder"));
    auto* margins = new QVBoxLayout(holder);
    margins->setContentsMargins(12, 12, 12, 12);
    _tray = new DesktopTagReconciliationTray(std::move(actions), std::move(lookups), holder);
    margins->addWidget(_tray);
    holder->setVisible(false);
    grid->addWidget(holder, 0, 0, Qt::AlignRight);
}

void MachineStatusPage::rebuild() {
    const bool boardRead = hasBoardRead();
    _noRight->setVisible(!boardRead);
    _frame->setVisible(boardRead);
    _foregroundOverlay->setVisible(_foregroundActionLoading);
    if (_foregroundActionLoading) {
        _foregroundOverlay->raise();
        _foregroundText->setText(_foregroundActionMessage);
        _foregroundText->setAccessibleName(_foregroundActionMessage);
    }
    if (!boardRead)
        return;
    const MachineStatusBoardState& s = _controller->state();
    const bool full = immersive();
    _areaPane->setVisible(!full);
    _areaPane->setAreas(s.factoryAreas().items(), s.currentFactoryArea());

    DesktopMachineBoardToolbarFlags flags;
    flags.boardRead = boardRead;
    flags.layoutWrite = hasLayoutWrite();
    flags.eventRead = hasEventRead();
    flags.eventWrite = hasEventWrite();
    flags.taskRead = hasTaskRead();
    flags.reconciliationUsable = canUseTagReconciliation();
    flags.immersive = full;
    _toolbar->update(s, flags, _view->scale());

    // Search matches: none while the layout is edited.
    MachineStatusGlobalQueryMatch match;
    if (!s.isEditing()) {
        const LinkedHashMap<BasicLocalVoPtr> noItems;
        const LinkedHashMap<BasicLocalVoPtr>* items = _env.items ? _env.items() : nullptr;
        match = MachineStatusGlobalQueryMatcher::match(items ? *items : noItems, s.loadByMachineId().map(),
                                                       s.globalQuery(), s.shelves().items());
    }
    const auto toSet = [](const OrderedTextSet& set) {
        QSet<QString> out;
        for (const QString& v : set.items())
            out.insert(v);
        return out;
    };
    MachineFloorPlanInputs inputs = MachineFloorPlanInputs::fromState(s);
    inputs.hasKeywords = match.hasKeywords;
    inputs.matchedShelfIds = toSet(match.matchedShelfIds);
    inputs.matchedTagKeys = toSet(match.matchedTagKeys);
    const TagReconciliationCanvasPresentation presentation =
        TagReconciliationCanvasPresentation::fromState(s);
    inputs.conflictKeys = presentation.conflictKeys;
    inputs.uncoveredKeys = presentation.uncoveredKeys;
    inputs.focusedShelfIds = presentation.focusedShelfIds;
    inputs.focusedReconciliationKey = presentation.focusedReconciliationKey;
    inputs.reconciliationFocusActive = presentation.focusActive();
    inputs.shelfTagDragMode = s.isEditing() || s.isSaving() ? MachineStatusShelfTagDragMode::disabled
                                                            : MachineStatusShelfTagDragMode::immediate;
    inputs.shelfTagDragPayload = _shelfTagDragPayload;
    _auxiliaryHost->setVisible(s.auxiliaryPanel() != MachineStatusAuxiliaryPanel::none ||
                               _shelfTagDragPayload || _taskDragPayload);
    syncUnassignedShelfTagStrip();
    syncTaskStrips();

    DesktopMachineBlockInputs blocks;
    blocks.loadByMachineId = s.loadByMachineId();
    blocks.selectedMachineId = s.selectedMachineId();
    blocks.editing = s.isEditing();
    blocks.hasKeywords = match.hasKeywords;
    blocks.matchedMachineIds = toSet(match.matchedMachineIds);
    blocks.matchedTaskKeys = toSet(match.matchedTaskKeys);
    blocks.now = _env.clock->now();
    blocks.machineTypeName = _env.machineTypeName;
    blocks.statusEntry = _env.dictionaryEntry;
    blocks.taskDragActive = _taskDragPayload.has_value();
    if (_taskDragPayload)
        blocks.acceptsDraggedTask = [payload = *_taskDragPayload](const MachineVo& machine) {
            return machineStatusCanAcceptTask(payload, machine);
        };
    blocks.hoveredDropMachineId = _taskDropHoverMachineId;
    _block->setInputs(std::move(blocks));
    _canvas->setInputs(std::move(inputs));

    // At most one overlay: loading, no area, an empty area.
    _loadingLayer->setVisible(s.isLoading());
    QString notice;
    if (!s.isLoading()) {
        if (!s.currentFactoryArea())
            notice = QStringLiteral("暂无厂区");
        else if (s.machines().isEmpty() && s.areaRegions().isEmpty() && s.shelfLayoutGroups().isEmpty() &&
                 s.shelves().isEmpty())
            notice = QStringLiteral("当前厂区暂无设备");
    }
    _canvasNotice->setText(notice);
    _canvasNotice->setVisible(!notice.isEmpty());

    // The status line while a task is known outside reconciliation mode.
    // A latest-task reply without a task reads as a task without an id: nothing to show.
    const bool statusShown =
        s.reconciliationTask() && !s.reconciliationTask()->id.isEmpty() && !s.isReconciliationMode();
    _reconciliationStatus->setVisible(statusShown);
    if (statusShown)
        _reconciliationStatus->setTask(*s.reconciliationTask(), s.isLoadingReconciliation());

    // The reconciliation tray over the canvas's right edge, outside full screen.
    const bool trayShown = s.isReconciliationMode() && s.reconciliationTask() && !full;
    _tray->parentWidget()->setVisible(trayShown);
    if (trayShown) {
        DesktopTagReconciliationTrayInputs tray;
        tray.task = s.reconciliationTask();
        tray.activeFilter = s.activeReconciliationFilter();
        tray.groups = s.reconciliationGroups().items();
        tray.total = s.reconciliationTotal();
        tray.counts = s.reconciliationCounts();
        tray.loading = s.isLoadingReconciliation();
        tray.selectedGroupKey = s.selectedReconciliationGroupKey();
        tray.factoryAreas = s.factoryAreas().items();
        tray.currentFactoryArea = s.currentFactoryArea();
        tray.focusedShelfIds = presentation.focusedShelfIds;
        tray.canWrite = _env.hasResource(u"biz_machine_status_tag_reconciliation_w"_qs);
        tray.changePending = _controller->hasPendingTagReconciliationGroupMutation();
        tray.groupChangePending =
            [c = QPointer<MachineStatusController>(_controller.get())](const QString& key) {
                return c && c->isTagReconciliationGroupMutationPending(key);
            };
        _tray->setInputs(std::move(tray));
        _tray->parentWidget()->raise();
    }
    _canvas->update();
}

// ---- Page guards ---------------------------------------------------------------------------

WorkspaceControlSourcePtr MachineStatusPage::factorySource() const {
    const WorkspaceControlSourcePtr source = DesktopWorkspaceControls::maybeOf(this);
    if (!source || !source->owner())
        return {};
    return source->withEnabled(hasBoardRead());
}

QCoro::Task<std::optional<QVariant>> MachineStatusPage::showBlockedDialog(WorkspaceContentBuilder builder,
                                                                          bool global) {
    QPointer<MachineStatusPage> self(this);
    const WorkspaceControlSourcePtr source = factorySource();
    MachineStatusController* controller = _controller.get();
    const std::optional<qint64> lease = controller->beginForegroundRefreshBlocker(true);
    // Ends the pause on every path, also when the page went away meanwhile.
    struct LeaseEnd {
        QPointer<MachineStatusPage> page;
        std::optional<qint64> lease;
        ~LeaseEnd() {
            if (page)
                page->_controller->endForegroundRefreshBlocker(lease);
        }
    } end{self, lease};
    QFuture<QVariant> future = showWorkspaceBusinessDialog(this, std::move(builder), true,
                                                           global ? WorkspaceControlSourcePtr() : source);
    std::optional<QVariant> result;
    try {
        result = co_await std::move(future);
    } catch (const WorkspaceDialogUnavailable&) {
        co_return std::nullopt;
    }
    if (!self || (source && !source->alive()))
        co_return std::nullopt;
    co_return result;
}

std::function<bool()> MachineStatusPage::captureFactoryRequest() {
    QPointer<MachineStatusPage> self(this);
    const WorkspaceControlSourcePtr source = factorySource();
    const auto& area = _controller->state().currentFactoryArea();
    const std::optional<QString> areaId = area ? area->id : std::nullopt;
    const qint64 generation = _requestGeneration;
    return [self, source, areaId, generation] {
        if (!self || self->_requestGeneration != generation)
            return false;
        if (source && !source->interactive())
            return false;
        const auto& current = self->_controller->state().currentFactoryArea();
        return (current ? current->id : std::nullopt) == areaId;
    };
}

QCoro::Task<std::optional<QVariant>> MachineStatusPage::runWithForegroundActionLoading(
    std::function<QCoro::Task<QVariant>()> action, QString text) {
    if (_foregroundActionLoading)
        co_return std::nullopt;
    QPointer<MachineStatusPage> self(this);
    _foregroundActionLoading = true;
    _foregroundActionMessage = text;
    rebuild();
    const std::optional<qint64> lease = _controller->beginForegroundRefreshBlocker(true);
    struct Finish {
        QPointer<MachineStatusPage> page;
        std::optional<qint64> lease;
        ~Finish() {
            if (!page)
                return;
            page->_controller->endForegroundRefreshBlocker(lease);
            page->_foregroundActionLoading = false;
            page->_foregroundActionMessage.clear();
            page->rebuild();
        }
    } finish{self, lease};
    // Let the overlay paint before the work starts.
    QTimer frame;
    frame.setSingleShot(true);
    frame.start(0);
    co_await frame;
    if (!self)
        co_return std::nullopt;
    QCoro::Task<QVariant> work = action();
    QVariant result = co_await std::move(work);
    co_return result;
}

QCoro::Task<bool> MachineStatusPage::confirmDiscardLayoutChanges(QString label) {
    if (!_controller->state().isLayoutDirty())
        co_return true;
    WorkspaceContentBuilder builder = [label](QWidget* parent) {
        return machineStatusPageDiscardDialog(label, parent);
    };
    const std::optional<QVariant> answer = co_await showBlockedDialog(std::move(builder), true);
    co_return answer && answer->toBool();
}

// ---- Handlers ------------------------------------------------------------------------------

QSizeF MachineStatusPage::canvasViewportSize() const {
    const QSize size = _canvas->size();
    return size.isEmpty() ? QSizeF(2000, 1200) : QSizeF(size);
}

void MachineStatusPage::setCanvasScale(double value) {
    const MachineAreaLayoutVo& layout = _controller->state().areaLayout();
    const std::optional<MachineStatusCanvasView> next =
        machineStatusZoomAboutCentre({_view->scale(), _view->offset()}, value,
                                     QSizeF(layout.canvasWidth, layout.canvasHeight), canvasViewportSize());
    if (next)
        _view->setView(next->scale, next->offset);
    else
        rebuild();  // puts the current percentage back into the box
}

QCoro::Task<> MachineStatusPage::refreshBoard() {
    if (!hasBoardRead())
        co_return;
    QPointer<MachineStatusPage> self(this);
    const MachineStatusBoardState& s = _controller->state();
    if (s.isEditing() && s.isLayoutDirty()) {
        const bool discard = co_await confirmDiscardLayoutChanges(QStringLiteral("刷新"));
        if (!discard || !self)
            co_return;
    }
    clearPendingReassignments();
    co_await self->_controller->refresh();
}

QCoro::Task<> MachineStatusPage::selectArea(FactoryAreaVo area) {
    if (!hasBoardRead())
        co_return;
    const auto& current = _controller->state().currentFactoryArea();
    if (current && current->id == area.id)
        co_return;
    if (_controller->state().isEditing()) {
        InfoUtils::warning(QStringLiteral("请先保存布局后再切换厂区"));
        co_return;
    }
    clearPendingReassignments();
    co_await _controller->selectArea(std::move(area));
}

QCoro::Task<> MachineStatusPage::showStatusEventDialog() {
    if (!hasEventWrite()) {
        InfoUtils::warning(QStringLiteral("暂无设备事件登记权限"));
        co_return;
    }
    const MachineVo* selected = _controller->state().selectedMachine();
    if (!selected) {
        InfoUtils::warning(QStringLiteral("请先选择设备"));
        co_return;
    }
    QPointer<MachineStatusPage> self(this);
    const WorkspaceControlSourcePtr source = factorySource();
    // Held until the record is saved, not only while the dialog is open.
    const std::optional<qint64> lease = _controller->beginForegroundRefreshBlocker(true);
    struct LeaseEnd {
        QPointer<MachineStatusPage> page;
        std::optional<qint64> lease;
        ~LeaseEnd() {
            if (page)
                page->_controller->endForegroundRefreshBlocker(lease);
        }
    } end{self, lease};
    DesktopMachineStatusEventDialogEnvironment env{_env.hasResource, _env.dictionaryEntry, _env.clock};
    WorkspaceContentBuilder builder = [machine = *selected, env](QWidget* parent) {
        return static_cast<QWidget*>(new DesktopMachineStatusEventDialog(machine, env, parent));
    };
    const std::optional<QVariant> result = co_await showBlockedDialog(std::move(builder));
    const auto stillHere = [&] { return self && (!source || source->alive()); };
    if (!stillHere() || !result || !result->canConvert<MachineMaintenanceRecordVo>())
        co_return;
    auto saving = _controller->saveMachineStatusEvent(result->value<MachineMaintenanceRecordVo>());
    const std::optional<CommonMessage> reply = co_await std::move(saving);
    if (stillHere() && reply && reply->success)
        InfoUtils::success(reply->message);
}

QCoro::Task<> MachineStatusPage::showStatusEventListDialog() {
    if (!hasEventRead()) {
        InfoUtils::warning(QStringLiteral("暂无设备事件读取权限"));
        co_return;
    }
    if (!_controller->state().currentFactoryArea()) {
        InfoUtils::warning(QStringLiteral("请先选择厂区"));
        co_return;
    }
    const MachineVo* selected = _controller->state().selectedMachine();
    std::optional<MachineVo> machine = selected ? std::optional<MachineVo>(*selected) : std::nullopt;
    WorkspaceContentBuilder builder = [context = _env.eventListContext, machine,
                                       canRead = hasEventRead()](QWidget* parent) -> QWidget* {
        auto* dialog = new QWidget(parent);
        dialog->setObjectName(QStringLiteral("machineStatusEventListDialog"));
        setMachineStatusDialogSurface(dialog);
        const QSize room = parent ? parent->window()->size() * 0.9 : QSize(1400, 800);
        dialog->setMaximumSize(room);
        dialog->resize(room);
        auto* column = new QVBoxLayout(dialog);
        CommonDialogTitle::Config title;
        title.title = QStringLiteral("设备事件查询");
        title.onClose = [dialog] { completeWorkspaceControl(dialog); };
        column->addWidget(new CommonDialogTitle(std::move(title), dialog));
        column->addWidget(new DesktopMachineStatusEventList(context, machine, canRead, nullptr, dialog), 1);
        return dialog;
    };
    co_await showBlockedDialog(std::move(builder));
}

QCoro::Task<> MachineStatusPage::disableSelectedShelf() {
    if (!hasLayoutWrite()) {
        InfoUtils::warning(QStringLiteral("暂无库位布局编辑权限"));
        co_return;
    }
    const ShelfVo* shelf = _controller->state().selectedShelf();
    const bool standalone = shelf && (!shelf->layoutGroupId || shelf->layoutGroupId->trimmed().isEmpty());
    const QString id = standalone ? shelf->id.value_or(QString()) : QString();
    if (id.isEmpty()) {
        InfoUtils::warning(QStringLiteral("请先选择库位"));
        co_return;
    }
    QPointer<MachineStatusPage> self(this);
    JsonObject parame;
    parame.insert(QStringLiteral("listid"), JsonValue(id));
    auto posting = DaoUtils::postByUrl(QStringLiteral("basic/shelf/w/disabled_list.do"),
                                       QStringLiteral("是否禁用该库位？"), std::move(parame));
    const std::optional<CommonMessage> reply = co_await std::move(posting);
    if (!self || !reply || !reply->success)
        co_return;
    _controller->removeShelfFromBoard(id);
    InfoUtils::success(reply->message);
}

QCoro::Task<> MachineStatusPage::disableSelectedShelfGroup() {
    if (!hasLayoutWrite()) {
        InfoUtils::warning(QStringLiteral("暂无库位布局编辑权限"));
        co_return;
    }
    const ShelfLayoutGroupVo* group = _controller->state().selectedShelfLayoutGroup();
    const QString id = group ? group->id.value_or(QString()) : QString();
    if (id.isEmpty()) {
        InfoUtils::warning(QStringLiteral("请先选择库位组"));
        co_return;
    }
    QPointer<MachineStatusPage> self(this);
    JsonObject parame;
    parame.insert(QStringLiteral("listid"), JsonValue(id));
    auto posting = DaoUtils::postByUrl(QStringLiteral("basic/shelf/w/disabled_group.do"),
                                       QStringLiteral("是否禁用该库位组及组内所有库位？"), std::move(parame));
    const std::optional<CommonMessage> reply = co_await std::move(posting);
    if (!self || !reply || !reply->success)
        co_return;
    InfoUtils::success(reply->message);
    co_await refreshBoard();
}

QCoro::Task<> MachineStatusPage::showShelfDialog(std::optional<ShelfVo> shelf) {
    if (!hasLayoutWrite()) {
        InfoUtils::warning(QStringLiteral("暂无库位布局编辑权限"));
        co_return;
    }
    const MachineStatusBoardState& s = _controller->state();
    const QString areaId = s.currentFactoryArea() ? s.currentFactoryArea()->id.value_or(QString()) : QString();
    if (areaId.isEmpty()) {
        InfoUtils::warning(QStringLiteral("请先选择厂区"));
        co_return;
    }
    QPointer<MachineStatusPage> self(this);
    const QString shelfId = shelf ? shelf->id.value_or(QString()).trimmed() : QString();
    // The board's copy may carry an unsaved size; the dialog saves the last saved position.
    std::optional<ShelfVo> persisted =
        shelfId.isEmpty() ? std::nullopt : _controller->persistedShelfForForm(shelfId);
    WorkspaceContentBuilder builder = [shelf, areaId, persisted](QWidget* parent) {
        return static_cast<QWidget*>(new AddShelfDialog(shelf ? &*shelf : nullptr, areaId,
                                                        persisted ? &*persisted : nullptr, nullptr, parent));
    };
    const std::optional<QVariant> result = co_await showBlockedDialog(std::move(builder));
    if (!self || !result)
        co_return;
    const BasicLocalVoPtr record = result->value<BasicLocalVoPtr>();
    const auto* saved = dynamic_cast<const ShelfVo*>(record.get());
    if (!saved)
        co_return;
    const QString savedId = saved->id.value_or(QString()).trimmed();
    const QString savedAreaId = saved->factoryAreaId.value_or(QString());
    std::optional<QString> refreshedId;
    if (!savedId.isEmpty())
        refreshedId = savedId;
    else if (!shelfId.isEmpty())
        refreshedId = shelfId;
    auto refreshing = _controller->refreshAfterShelfFormSave(std::move(refreshedId));
    co_await std::move(refreshing);
    if (!self)
        co_return;
    const auto& current = _controller->state().currentFactoryArea();
    if (!current || current->id.value_or(QString()) != savedAreaId)
        InfoUtils::warning(QStringLiteral("库位已保存，但不属于当前厂区，未摆放到当前布局"));
}

QCoro::Task<> MachineStatusPage::showShelfLayoutGroupDialog(std::optional<ShelfLayoutGroupVo> group) {
    if (!hasLayoutWrite()) {
        InfoUtils::warning(QStringLiteral("暂无库位布局编辑权限"));
        co_return;
    }
    const MachineStatusBoardState& s = _controller->state();
    const QString areaId = s.currentFactoryArea() ? s.currentFactoryArea()->id.value_or(QString()) : QString();
    if (areaId.isEmpty()) {
        InfoUtils::warning(QStringLiteral("请先选择厂区"));
        co_return;
    }
    const QString groupId = group ? group->id.value_or(QString()).trimmed() : QString();
    if (group && groupId.isEmpty()) {
        InfoUtils::warning(QStringLiteral("请先选择库位组"));
        co_return;
    }
    QPointer<MachineStatusPage> self(this);
    ShelfLayoutGroupDialogInputs inputs;
    inputs.areaId = areaId;
    inputs.canvasWidth = s.areaLayout().canvasWidth;
    inputs.canvasHeight = s.areaLayout().canvasHeight;
    inputs.group = group;
    if (group)
        inputs.persistedGroup = _controller->persistedShelfLayoutGroupForForm(groupId);
    inputs.groupIndex = machineStatusShelfLayoutGroupIndex(s.shelfLayoutGroups().items(), group ? &*group : nullptr);
    inputs.shelves = _controller->persistedShelvesForForm(areaId);
    for (const FactoryAreaVo& area : s.factoryAreas().items()) {
        if (area.id && !area.id->isEmpty())
            inputs.factoryAreas.emplace_back(*area.id, machineStatusAreaLabel(area));
    }
    if (_env.managedAreas) {
        for (const BasicLocalVoPtr& area : _env.managedAreas()) {
            if (area && area->id && !area->id->isEmpty())
                inputs.managedAreas.emplace_back(*area->id, area->vname());
        }
    }
    // Shared with the dialog, which may outlive neither the page nor this call.
    auto savedAreaId = std::make_shared<QString>();
    inputs.onSaved = [savedAreaId](const QString& id) { *savedAreaId = id; };
    WorkspaceContentBuilder builder = [inputs = std::move(inputs)](QWidget* parent) {
        return static_cast<QWidget*>(new DesktopShelfLayoutGroupDialog(inputs, parent));
    };
    const std::optional<QVariant> result = co_await showBlockedDialog(std::move(builder));
    if (!self || !result || !result->canConvert<CommonMessage>())
        co_return;
    const CommonMessage reply = result->value<CommonMessage>();
    if (!reply.success)
        co_return;
    InfoUtils::success(reply.message);
    std::optional<QString> savedId = machineStatusShelfLayoutGroupIdFromSaveResult(reply);
    if (!savedId && !groupId.isEmpty())
        savedId = groupId;
    auto refreshing = _controller->refreshAfterShelfLayoutGroupFormSave(savedId);
    co_await std::move(refreshing);
    if (!self)
        co_return;
    const auto& current = _controller->state().currentFactoryArea();
    if (!savedAreaId->isEmpty() && (!current || current->id.value_or(QString()) != *savedAreaId))
        InfoUtils::warning(QStringLiteral("库位组已保存，但不属于当前厂区，未显示在当前布局"));
}

QCoro::Task<> MachineStatusPage::showRegionDialog(std::optional<MachineAreaRegionVo> region) {
    QPointer<MachineStatusPage> self(this);
    const MachineAreaLayoutVo& layout = _controller->state().areaLayout();
    WorkspaceContentBuilder builder = [region, w = layout.canvasWidth,
                                       h = layout.canvasHeight](QWidget* parent) {
        return static_cast<QWidget*>(new DesktopMachineRegionDialog(region, w, h, parent));
    };
    const std::optional<QVariant> result = co_await showBlockedDialog(std::move(builder));
    if (!self || !result || !result->canConvert<MachineAreaRegionVo>())
        co_return;
    if (region)
        _controller->updateAreaRegion(result->value<MachineAreaRegionVo>());
    else
        _controller->addAreaRegion(result->value<MachineAreaRegionVo>());
}

QCoro::Task<> MachineStatusPage::deleteSelectedRegion() {
    const MachineAreaRegionVo* region = _controller->state().selectedAreaRegion();
    if (!region) {
        InfoUtils::warning(QStringLiteral("请先选择区域"));
        co_return;
    }
    QPointer<MachineStatusPage> self(this);
    const QString name = region->name.value_or(QStringLiteral("未命名区域"));
    WorkspaceContentBuilder builder = [name](QWidget* parent) {
        return machineStatusPageDeleteRegionDialog(name, parent);
    };
    const std::optional<QVariant> answer = co_await showBlockedDialog(std::move(builder), true);
    if (self && answer && answer->toBool())
        _controller->removeSelectedAreaRegion();
}

bool MachineStatusPage::readShelfLayerPreference() const {
    if (!_env.readShelfLayerPreference)
        return true;
    return _env.readShelfLayerPreference().value_or(true);
}

QString MachineStatusPage::localItemName(const QString& id) const {
    const LinkedHashMap<BasicLocalVoPtr>* items = _env.items ? _env.items() : nullptr;
    const BasicLocalVoPtr* item = items ? items->find(id) : nullptr;
    return item && *item ? (*item)->name.value_or(QString()) : QString();
}

QString MachineStatusPage::localUnitName(const QString& id) const {
    return _env.unitName ? _env.unitName(id) : QString();
}

QCoro::Task<> MachineStatusPage::enterEditMode() {
    if (!hasLayoutWrite()) {
        InfoUtils::warning(QStringLiteral("暂无设备布局编辑权限"));
        co_return;
    }
    QPointer<MachineStatusPage> self(this);
    if (immersive()) {
        co_await setImmersiveMode(false);
        if (!self || immersive())
            co_return;
    }
    _controller->enterEditMode();
}

QCoro::Task<> MachineStatusPage::toggleShelfLayer() {
    QPointer<MachineStatusPage> self(this);
    const MachineStatusBoardState& s = _controller->state();
    // The reload behind the toggle drops unsaved layout edits: ask first.
    if (s.isEditing() && s.isLayoutDirty()) {
        const QString label = s.showShelfLayer() ? QStringLiteral("隐藏库位") : QStringLiteral("显示库位");
        const bool discard = co_await confirmDiscardLayoutChanges(label);
        if (!discard || !self)
            co_return;
    }
    const bool visible = !_controller->state().showShelfLayer();
    if (_env.writeShelfLayerPreference)
        _env.writeShelfLayerPreference(visible);
    co_await _controller->setShelfLayerVisible(visible);
}

void MachineStatusPage::toggleUnassignedTasks() {
    if (!hasTaskRead()) {
        InfoUtils::warning(QStringLiteral("暂无待派工单读取权限"));
        return;
    }
    startDetached(_controller->toggleUnassignedTasks());
}

QCoro::Task<> MachineStatusPage::setImmersiveMode(bool enabled) {
    if (!_env.immersive)
        co_return;
    QPointer<MachineStatusPage> self(this);
    std::exception_ptr failure;
    try {
        co_await _env.immersive->setEnabled(enabled);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && self)
        InfoUtils::error(enabled ? QString::fromUtf8("进入全屏失败") : QString::fromUtf8("退出全屏失败"));
}

QCoro::Task<> MachineStatusPage::toggleImmersiveMode() {
    co_await setImmersiveMode(!immersive());
}

void MachineStatusPage::syncFactoryStatusSseWithNavigation() {
    const bool active = hasBoardRead() && (!_env.isActiveRoot || _env.isActiveRoot(this));
    if (active == _factoryStatusSseActive)
        return;
    _factoryStatusSseActive = active;
    if (active) {
        _controller->activateFactoryStatusSse();
        return;
    }
    ++_requestGeneration;
    _controller->deactivateFactoryStatusSse();
    if (immersive())
        startDetached(setImmersiveMode(false));
}

void MachineStatusPage::handleUserDetailsChanged() {
    ++_requestGeneration;
    rebuild();
    syncFactoryStatusSseWithNavigation();
}

void MachineStatusPage::syncFactoryAreas() {
    if (_env.factoryAreas)
        startDetached(_controller->syncFactoryAreas(machineStatusSortedFactoryAreas(_env.factoryAreas())));
}

void MachineStatusPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (DesktopNavigationScope* scope = DesktopNavigationScope::maybeOf(this))
        connect(scope, &DesktopNavigationScope::activeRootPathChanged, this,
                &MachineStatusPage::syncFactoryStatusSseWithNavigation, Qt::UniqueConnection);
    syncFactoryStatusSseWithNavigation();
}

bool MachineStatusPage::event(QEvent* event) {
    if (event->type() == QEvent::Resize)
        _foregroundOverlay->setGeometry(rect());
    return QWidget::event(event);
}

void MachineStatusPage::keyPressEvent(QKeyEvent* event) {
    // Escape without modifiers clears the selection; repeats included.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        _controller->clearSelection();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}
