#include "pages/desktop/machine_status/mobile/mobile_machine_status_page.h"

#include "components/common/machine_status/machine_floor_plan_canvas.h"
#include "components/common/machine_status/machine_status_controller.h"
#include "components/common/machine_status/shelf_detail_rules.h"
#include "components/common/machine_status/shelf_tag_move.h"
#include "components/desktop/navigation/navigator.h"
#include "components/mobile/common/my_modal_bottom_sheet.h"
#include "dao/app_dio.h"
#include "dao/biz_tag_dao.h"
#include "model/basic/local/shelf_vo.h"
#include "model/biz/stock_vo.h"
#include "pages/desktop/login/login_controls.h"
#include "pages/desktop/machine_status/machine_status_page_logic.h"
#include "pages/desktop/machine_status/mobile/mobile_shelf_detail_sheet.h"
#include "pages/desktop/machine_status/shelf_lot_actions.h"
#include "pages/desktop/machine_status/views/desktop_machine_block.h"
#include "utils/app_clock.h"
#include "utils/detached_task.h"
#include "utils/info_utils.h"

#include <QComboBox>
#include <QCoroFuture>
#include <QCoroTimer>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace {

using MobileMachineStatusTags = std::vector<BizTagVo>;

QCoro::Task<> mobileMachineStatusNextFrame() {
    QTimer frame;
    frame.setSingleShot(true);
    frame.start(0);
    co_await frame;
}

}  // namespace

MobileMachineStatusPage::MobileMachineStatusPage(MachineStatusPageEnvironment environment, QWidget* parent)
    : QWidget(parent), _env(std::move(environment)) {
    setObjectName(QStringLiteral("mobileMachineStatusPage"));
    if (!_env.clock)
        _env.clock = &AppClock::system();
    _view = new MachineFloorPlanViewController(this);
    MachineStatusController::Options options;
    // The mobile board runs no tag reconciliation.
    options.canReadTagReconciliation = false;
    options.canUseTagReconciliation = false;
    options.clock = _env.clock;
    options.showShelfLayer = true;
    _controller = std::make_unique<MachineStatusController>(
        _env.hasResource(u"biz_machine_status_board_r"_qs), _env.hasResource(u"biz_machine_status_task_r"_qs),
        machineStatusSortedFactoryAreas(_env.factoryAreas ? _env.factoryAreas()
                                                          : std::vector<FactoryAreaVo>{}),
        _env.events.get(), _env.machineTypes ? _env.machineTypes() : std::vector<MachineTypeVo>{}, *_env.dao,
        options);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("mobileMachineStatusBar"));
    bar->setStyleSheet(
        QStringLiteral("#mobileMachineStatusBar{background:#17324D;}"
                       "QLabel{color:white;font-size:16px;font-weight:600;}"));
    bar->setAttribute(Qt::WA_StyledBackground);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 8, 12, 8);
    row->addWidget(new QLabel(QStringLiteral("设备状态"), bar));
    row->addStretch(1);
    _areaBox = new QComboBox(bar);
    _areaBox->setObjectName(QStringLiteral("mobileMachineStatusAreaBox"));
    _areaBox->setMinimumWidth(120);
    connect(_areaBox, &QComboBox::activated, this, [this](int index) {
        const auto& areas = _controller->state().factoryAreas().items();
        if (index < 0 || index >= int(areas.size()))
            return;
        const auto& current = _controller->state().currentFactoryArea();
        if (current && current->id == areas[std::size_t(index)].id)
            return;
        _fitted = false;
        startDetached(_controller->selectArea(areas[std::size_t(index)]));
    });
    row->addWidget(_areaBox);
    column->addWidget(bar);

    auto* box = new QWidget(this);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    _canvas = new MachineFloorPlanCanvas(*_view, *_env.clock, box);
    QPointer<MobileMachineStatusPage> self(this);
    _canvas->setTextLookup({[self](const QString& id) { return self ? self->localItemName(id) : QString(); },
                            [self](const QString& id) {
                                return self && self->_env.unitName ? self->_env.unitName(id) : QString();
                            }});
    MachineStatusController* c = _controller.get();
    auto block = std::make_shared<DesktopMachineBlock>([c](const QString& id) {
        c->selectMachine(id.isEmpty() ? std::nullopt : std::optional<QString>(id));
    });
    _canvas->setMachineDelegate(block);
    MachineFloorPlanCallbacks callbacks;
    callbacks.onShelfTap = [self](const QString& id) {
        if (self && !self->_controller->state().isEditing())
            self->showShelfDetailById(id);
    };
    callbacks.onOpenShelfDetail = callbacks.onShelfTap;
    callbacks.onBackgroundTap = [c] { c->clearSelection(); };
    _canvas->setCallbacks(std::move(callbacks));
    grid->addWidget(_canvas, 0, 0);
    _notice = new QLabel(box);
    _notice->setObjectName(QStringLiteral("mobileMachineStatusNotice"));
    _notice->setAlignment(Qt::AlignCenter);
    _notice->setAttribute(Qt::WA_TransparentForMouseEvents);
    _notice->setStyleSheet(QStringLiteral("color:#6B7280;font-size:15px;"));
    grid->addWidget(_notice, 0, 0);
    column->addWidget(box, 1);

    // What is being loaded while a lot action resolves; takes all input meanwhile.
    _busyOverlay = new QWidget(this);
    _busyOverlay->setObjectName(QStringLiteral("mobileMachineStatusBusy"));
    _busyOverlay->setStyleSheet(
        QStringLiteral("#mobileMachineStatusBusy{background:rgba(0,0,0,51);}"
                       "#mobileMachineStatusBusyCard{background:white;border-radius:10px;}"));
    auto* centre = new QVBoxLayout(_busyOverlay);
    auto* card = new QWidget(_busyOverlay);
    card->setObjectName(QStringLiteral("mobileMachineStatusBusyCard"));
    card->setAttribute(Qt::WA_StyledBackground);
    auto* cardRow = new QHBoxLayout(card);
    cardRow->setContentsMargins(18, 14, 18, 14);
    cardRow->addWidget(new LoginSpinner(22, card));
    _busyLabel = new QLabel(card);
    _busyLabel->setObjectName(QStringLiteral("mobileMachineStatusBusyText"));
    cardRow->addWidget(_busyLabel);
    centre->addWidget(card, 0, Qt::AlignCenter);
    _busyOverlay->hide();

    connect(_controller.get(), &MachineStatusController::changed, this, &MobileMachineStatusPage::rebuild);
    connect(_view, &MachineFloorPlanViewController::changed, _canvas, qOverload<>(&QWidget::update));
    _controller->activateFactoryStatusSse();
    startDetached(_controller->loadInitial());
    rebuild();
}

MobileMachineStatusPage::~MobileMachineStatusPage() {
    _controller->dispose();
}

std::shared_ptr<BizTagDao> MobileMachineStatusPage::tagDao() {
    if (!_tagDao)
        _tagDao = std::make_shared<BizTagDao>(AppDio::instance());
    return _tagDao;
}

QString MobileMachineStatusPage::localItemName(const QString& id) const {
    const LinkedHashMap<BasicLocalVoPtr>* items = _env.items ? _env.items() : nullptr;
    const BasicLocalVoPtr* item = items ? items->find(id) : nullptr;
    return item && *item ? (*item)->name.value_or(QString()) : QString();
}

void MobileMachineStatusPage::rebuild() {
    const MachineStatusBoardState& s = _controller->state();
    const QSignalBlocker quiet(_areaBox);
    _areaBox->clear();
    int current = -1;
    const auto& areas = s.factoryAreas().items();
    for (std::size_t i = 0; i < areas.size(); ++i) {
        _areaBox->addItem(areas[i].name.value_or(areas[i].id.value_or(QString())));
        if (s.currentFactoryArea() && s.currentFactoryArea()->id == areas[i].id)
            current = int(i);
    }
    _areaBox->setCurrentIndex(current);

    MachineFloorPlanInputs inputs = MachineFloorPlanInputs::fromState(s);
    inputs.matchedTagKeys = currentMatchedTagIds();
    inputs.shelfTagDragMode = MachineStatusShelfTagDragMode::disabled;
    _canvas->setInputs(std::move(inputs));
    QString notice;
    if (!_env.hasResource(u"biz_machine_status_board_r"_qs))
        notice = QStringLiteral("暂无厂区读取权限");
    else if (!s.isLoading() && !s.currentFactoryArea())
        notice = QStringLiteral("暂无厂区");
    _notice->setText(notice);
    _notice->setVisible(!notice.isEmpty());
    if (!_fitted && s.currentFactoryArea() && !s.isLoading() && !_canvas->size().isEmpty()) {
        _fitted = true;
        _canvas->fitToView();
    }
    _canvas->update();
}

bool MobileMachineStatusPage::event(QEvent* event) {
    if (event->type() == QEvent::Resize)
        _busyOverlay->setGeometry(rect());
    return QWidget::event(event);
}

void MobileMachineStatusPage::setBusy(bool busy, QString text) {
    _busy = busy;
    _busyText = std::move(text);
    _busyLabel->setText(_busyText);
    _busyOverlay->setGeometry(rect());
    _busyOverlay->setVisible(_busy);
    if (_busy)
        _busyOverlay->raise();
}

// ---- Shelf detail -------------------------------------------------------------------------

QSet<QString> MobileMachineStatusPage::currentMatchedTagIds() const {
    return ShelfLotActions::matchedTagIds(_controller->state(), _env.items ? _env.items() : nullptr);
}

ModalBottomSheetRoute* MobileMachineStatusPage::showShelfDetailById(const QString& shelfId) {
    _controller->selectShelf(shelfId);
    ShelfVo shelf;
    shelf.id = shelfId;
    for (const ShelfVo& known : _controller->state().shelves()) {
        if (known.id == shelfId) {
            shelf = known;
            break;
        }
    }
    QPointer<MobileMachineStatusPage> self(this);
    using Handler = std::function<void(const MobileMachineStatusTags&)>;
    // Each callback closes the sheet it was chosen in before its action runs.
    const auto closing = [self](std::shared_ptr<QPointer<QWidget>> sheet, Handler handler) {
        return [self, sheet, handler](const MobileMachineStatusTags& tags) {
            if (self)
                startDetached(self->closeShelfDetailAndRun(*sheet, handler, tags));
        };
    };
    auto sheet = std::make_shared<QPointer<QWidget>>();
    MobileShelfLotActions actions;
    actions.onStockOut = closing(sheet, [self](const MobileMachineStatusTags& tags) {
        if (self)
            startDetached(self->openShelfLotStockOut(tags));
    });
    actions.onDispatch = closing(sheet, [self](const MobileMachineStatusTags& tags) {
        if (self)
            startDetached(self->openShelfLotDispatchTask(tags));
    });
    actions.onChangeShelf = closing(sheet, [self](const MobileMachineStatusTags& tags) {
        if (self)
            startDetached(self->showChangeShelfSheet(tags));
    });
    actions.onResetTags = closing(sheet, [self](const MobileMachineStatusTags& tags) {
        if (self)
            startDetached(self->resetShelfLotTags(tags));
    });
    actions.openNodeGraph = [self](const QString& itemId, const std::optional<QString>& nodeId) {
        if (self && self->_env.showItemDialog)
            self->_env.showItemDialog(self, {itemId, nodeId}, {});
    };
    ShelfDetailLookups lookups;
    lookups.itemName = [self](const QString& id) { return self ? self->localItemName(id) : QString(); };
    lookups.unitName = _env.unitName;
    ModalBottomSheetRoute::Builder builder = [shelf, matched = currentMatchedTagIds(), actions, lookups,
                                              sheet](ModalBottomSheetRoute&) -> QWidget* {
        auto* content = new MobileShelfDetailSheet(shelf, matched, actions, lookups);
        *sheet = content;
        return content;
    };
    // No refresh pause while the detail is open.
    return new ModalBottomSheetRoute(this, builder, {QColor(Qt::transparent), 1.0});
}

QCoro::Task<> MobileMachineStatusPage::closeShelfDetailAndRun(
    QWidget* sheetContext, std::function<void(const MobileMachineStatusTags&)> action,
    MobileMachineStatusTags tags) {
    if (ModalBottomSheetRoute* route = sheetContext ? ModalBottomSheetRoute::of(sheetContext) : nullptr)
        route->pop();
    QPointer<MobileMachineStatusPage> self(this);
    co_await mobileMachineStatusNextFrame();
    if (self && action)
        action(tags);
}

// ---- Reset ------------------------------------------------------------------------------------

QCoro::Task<> MobileMachineStatusPage::resetShelfLotTags(MobileMachineStatusTags tags) {
    const MobileMachineStatusTags distinct = ShelfTagMove::uniqueTags(tags);
    if (distinct.empty()) {
        InfoUtils::warning(QStringLiteral("标签无效，无法重置"));
        co_return;
    }
    QPointer<MobileMachineStatusPage> self(this);
    auto asking = ShelfLotActions::askReset(this, tagDao(), distinct);
    const std::optional<CommonMessage> reply = co_await std::move(asking);
    // No reconciliation recheck on the mobile board.
    if (!self || !reply)
        co_return;
    auto refreshing = _controller->refreshShelfSnapshotsForTags(distinct);
    co_await std::move(refreshing);
}

// ---- Change shelf -------------------------------------------------------------------------------

QCoro::Task<std::optional<MobileChangeShelfResult>> MobileMachineStatusPage::showBlockedBottomSheet(
    std::function<QWidget*()> builder, double perheight) {
    QPointer<MobileMachineStatusPage> self(this);
    QPointer<MachineStatusController> controller(_controller.get());
    controller->beginForegroundRefreshBlocker();
    // Resumed when the sheet closes, on every path.
    struct Resume {
        QPointer<MachineStatusController> controller;
        ~Resume() {
            if (controller)
                controller->endForegroundRefreshBlocker();
        }
    } resume{controller};
    ModalBottomSheetRoute::Builder build = [builder](ModalBottomSheetRoute&) { return builder(); };
    auto showing =
        myModalBottomSheet<MobileChangeShelfResult>(build, this, {QColor(Qt::transparent), perheight});
    std::optional<MobileChangeShelfResult> result = co_await std::move(showing);
    co_return result;
}

QCoro::Task<> MobileMachineStatusPage::showChangeShelfSheet(MobileMachineStatusTags tags) {
    const MobileMachineStatusTags distinct = ShelfTagMove::uniqueTags(tags);
    if (distinct.empty()) {
        InfoUtils::warning(QStringLiteral("标签无效，无法更改库位"));
        co_return;
    }
    const std::optional<QString> managedAreaId =
        ShelfTagMove::firstManagedAreaId(distinct, _controller->state().shelves().items());
    QPointer<MobileMachineStatusPage> self(this);
    MobileShelfPicker picker = _env.mobileShelfPicker;
    std::function<QWidget*()> builder = [distinct, managedAreaId, picker]() -> QWidget* {
        return new MobileChangeShelfSheet(distinct, managedAreaId, picker);
    };
    auto showing = showBlockedBottomSheet(std::move(builder), MobileChangeShelfSheet::heightShare(false));
    const std::optional<MobileChangeShelfResult> result = co_await std::move(showing);
    if (!self || !result)
        co_return;
    if (result->perTag) {
        const ShelfLotActionRules::PerTagMove move =
            ShelfLotActionRules::perTagMove(distinct, result->shelfIdsByTagId);
        auto moving = moveShelfTagsById(move.shelfIds, move.tagIds);
        co_await std::move(moving);
    } else {
        auto moving = moveShelfTags(distinct, result->shelfId);
        co_await std::move(moving);
    }
}

QCoro::Task<bool> MobileMachineStatusPage::moveShelfTagsById(QStringList shelfIds, QStringList tagIds) {
    QPointer<MobileMachineStatusPage> self(this);
    auto updating = _controller->updateShelfTagsById(std::move(shelfIds), std::move(tagIds));
    const std::optional<CommonMessage> reply = co_await std::move(updating);
    if (!self || !reply)
        co_return false;
    if (!reply->success) {
        InfoUtils::warning(reply->message);
        co_return false;
    }
    InfoUtils::success(reply->message);
    co_return true;
}

QCoro::Task<bool> MobileMachineStatusPage::moveShelfTags(MobileMachineStatusTags tags, QString shelfId) {
    QPointer<MobileMachineStatusPage> self(this);
    auto updating = _controller->updateShelfTags(std::move(shelfId), std::move(tags));
    const std::optional<CommonMessage> reply = co_await std::move(updating);
    // A refusal was shown by the board already.
    if (!self || !reply || !reply->success)
        co_return false;
    InfoUtils::success(reply->message);
    co_return true;
}

// ---- Dispatch and stock-out ------------------------------------------------------------------

QCoro::Task<std::optional<ShelfTagLotResolvedAction>>
MobileMachineStatusPage::resolveShelfLotActionWithFeedback(MobileMachineStatusTags tags, QString actionCode) {
    if (_busy)
        co_return std::nullopt;
    QPointer<MobileMachineStatusPage> self(this);
    QPointer<MachineStatusController> controller(_controller.get());
    setBusy(true, ShelfDetailTexts::resolveLoadingText(actionCode));
    controller->beginForegroundRefreshBlocker();
    struct Finish {
        QPointer<MobileMachineStatusPage> page;
        QPointer<MachineStatusController> controller;
        ~Finish() {
            if (controller)
                controller->endForegroundRefreshBlocker();
            if (page)
                page->setBusy(false, QString());
        }
    } finish{self, controller};
    co_await mobileMachineStatusNextFrame();
    if (!self)
        co_return std::nullopt;
    auto resolving = ShelfTagLotActionResolver::resolve(*tagDao(), std::move(tags), std::move(actionCode));
    std::optional<ShelfTagLotResolvedAction> resolved = co_await std::move(resolving);
    co_return resolved;
}

QCoro::Task<> MobileMachineStatusPage::openShelfLotPage(MobileMachineStatusTags tags, bool stockOut) {
    QPointer<MobileMachineStatusPage> self(this);
    auto resolving = resolveShelfLotActionWithFeedback(
        std::move(tags), stockOut ? QStringLiteral("STOCK_OUT") : QStringLiteral("DISPATCH"));
    const std::optional<ShelfTagLotResolvedAction> resolved = co_await std::move(resolving);
    if (!self || !resolved)
        co_return;
    const ShelfLotFormPlan plan = ShelfLotActions::formPlan(*resolved, stockOut);
    if (!plan.request) {
        InfoUtils::warning(plan.warning);
        co_return;
    }
    const auto& build = stockOut ? _env.buildStockOutPage : _env.buildDispatchTaskPage;
    Navigator* navigator = Navigator::of(this);
    if (!build || !navigator) {
        InfoUtils::warning(QStringLiteral("当前处理方式暂未接入表单"));
        co_return;
    }
    const ShelfLotFormRequest request = *plan.request;
    const QString name =
        stockOut ? QStringLiteral("OutwarehsStockDialogMobile") : QStringLiteral("AddTaskFormMobile");
    QFuture<QVariant> popped = navigator->push(
        new PageRoute(name, [build, request](QWidget* parent) { return build(parent, request); }));
    const QVariant saved = co_await popped;
    if (!self || !saved.toBool())
        co_return;
    auto refreshing = _controller->refreshShelfSnapshotsForTags(request.tags);
    co_await std::move(refreshing);
}

QCoro::Task<> MobileMachineStatusPage::openShelfLotDispatchTask(MobileMachineStatusTags tags) {
    auto opening = openShelfLotPage(std::move(tags), false);
    co_await std::move(opening);
}

QCoro::Task<> MobileMachineStatusPage::openShelfLotStockOut(MobileMachineStatusTags tags) {
    auto opening = openShelfLotPage(std::move(tags), true);
    co_await std::move(opening);
}
