// The page's handlers for the tag lots on shelves: detail, reset, quantity, moves, dispatch,
// stock-out and drag and drop. Each runs through the page guards.
#include "pages/desktop/machine_status/machine_status_page.h"

#include "components/common/machine_status/machine_floor_plan_canvas.h"
#include "components/common/machine_status/machine_status_controller.h"
#include "components/common/machine_status/shelf_detail_rules.h"
#include "components/common/machine_status/shelf_tag_move.h"
#include "components/common/machine_status/tag_reconciliation_presentation.h"
#include "components/desktop/navigation/desktop_workspace.h"
#include "components/desktop/navigation/desktop_workspace_dialog.h"
#include "components/desktop/navigation/navigator.h"
#include "components/desktop/navigation/workspace_controls.h"
#include "components/desktop/product/tag/desktop_change_shelf_dialog.h"
#include "components/desktop/product/tag/desktop_change_tag_quantity_dialog.h"
#include "dao/app_dio.h"
#include "dao/biz_tag_dao.h"
#include "model/basic/local/shelf_vo.h"
#include "model/biz/biz_tag_vo.h"
#include "model/biz/stock_vo.h"
#include "pages/desktop/machine_status/shelf_lot_actions.h"
#include "pages/desktop/machine_status/views/desktop_shelf_lot_dialogs.h"
#include "pages/desktop/machine_status/views/desktop_unassigned_shelf_tag_strip.h"
#include "utils/detached_task.h"
#include "utils/info_utils.h"

#include <QCoroFuture>
#include <QCoroTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace {

using MachineStatusPageTags = std::vector<BizTagVo>;

// Ends a leased refresh pause on every path, also when the page went away meanwhile.
struct MachineStatusPageLotLease {
    QPointer<MachineStatusPage> page;
    std::optional<qint64> lease;
    bool held = true;
    // The board's writes wait until it shows their result, which no refresh does while a pause
    // is held: the pause ends once the dialog has answered.
    void release() {
        if (held && page)
            page->controller()->endForegroundRefreshBlocker(lease);
        held = false;
    }
    ~MachineStatusPageLotLease() { release(); }
};

QCoro::Task<> machineStatusPageNextFrame() {
    QTimer frame;
    frame.setSingleShot(true);
    frame.start(0);
    co_await frame;
}

QCoro::Task<QVariant> machineStatusPageResolveLot(
    std::shared_ptr<BizTagDao> dao, MachineStatusPageTags tags, QString kind,
    std::shared_ptr<std::optional<ShelfTagLotResolvedAction>> out) {
    auto resolving = ShelfTagLotActionResolver::resolve(*dao, std::move(tags), std::move(kind));
    *out = co_await std::move(resolving);
    co_return QVariant(true);
}

}  // namespace

const BizTagDao& MachineStatusPage::tagDao() {
    if (!_tagDao)
        _tagDao = std::make_shared<BizTagDao>(AppDio::instance());
    return *_tagDao;
}

QSet<QString> MachineStatusPage::currentMatchedTagIds() const {
    return ShelfLotActions::matchedTagIds(_controller->state(), _env.items ? _env.items() : nullptr);
}

ShelfTagLotMenuActions MachineStatusPage::shelfLotActions(
    std::function<void(std::function<void(const MachineStatusPageTags&)>, const MachineStatusPageTags&)>
        wrap) {
    QPointer<MachineStatusPage> self(this);
    using Handler = std::function<void(const MachineStatusPageTags&)>;
    const auto entry = [wrap](Handler handler) {
        return [wrap, handler](const MachineStatusPageTags& tags) {
            if (wrap)
                wrap(handler, tags);
            else
                handler(tags);
        };
    };
    ShelfTagLotMenuActions actions;
    actions.onStockOut = entry([self](const MachineStatusPageTags& tags) {
        if (self)
            startDetached(self->openShelfLotStockOut(tags));
    });
    actions.onDispatch = entry([self](const MachineStatusPageTags& tags) {
        if (self)
            startDetached(self->openShelfLotDispatchTask(tags));
    });
    actions.onChangeShelf = entry([self](const MachineStatusPageTags& tags) {
        if (self)
            startDetached(self->showChangeShelfDialog(tags));
    });
    actions.onChangeQuantity = entry([self](const MachineStatusPageTags& tags) {
        if (self)
            startDetached(self->chooseAndChangeTagQuantity(tags));
    });
    actions.onResetTags = entry([self](const MachineStatusPageTags& tags) {
        if (self)
            startDetached(self->resetShelfLotTags(tags));
    });
    // After the current frame, so that the menu has closed; only while the workspace may act.
    actions.openNodeGraph = [self](const QString& itemId, const std::optional<QString>& nodeId) {
        if (!self)
            return;
        const WorkspaceControlSourcePtr source = self->factorySource();
        QTimer::singleShot(0, self, [self, source, request = ShowItemDialogRequest{itemId, nodeId}] {
            if (self && self->_env.showItemDialog && (!source || source->interactive()))
                self->_env.showItemDialog(self, request, source);
        });
    };
    return actions;
}

// ---- Shelf detail -------------------------------------------------------------------------

QCoro::Task<> MachineStatusPage::showShelfDetailById(QString shelfId) {
    const ShelfVo* found = nullptr;
    for (const ShelfVo& shelf : _controller->state().shelves()) {
        if (shelf.id == shelfId) {
            found = &shelf;
            break;
        }
    }
    if (!found)
        co_return;
    const ShelfVo shelf = *found;
    _controller->selectShelf(shelfId);
    QPointer<MachineStatusPage> self(this);
    int maxHeight = 780;
    if (factorySource()) {
        const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
        maxHeight = screen ? int(screen->availableGeometry().height() * 0.94) : 780;
    }
    ShelfDetailLookups lookups;
    lookups.itemName = [self](const QString& id) { return self ? self->localItemName(id) : QString(); };
    lookups.unitName = [self](const QString& id) {
        return self && self->_env.unitName ? self->_env.unitName(id) : QString();
    };
    // The lot menu closes the detail first; the context is the dialog itself.
    auto context = std::make_shared<QPointer<QWidget>>();
    ShelfTagLotMenuActions actions =
        shelfLotActions([self, context](std::function<void(const MachineStatusPageTags&)> handler,
                                        const MachineStatusPageTags& tags) {
            if (self)
                startDetached(self->closeShelfDetailAndRun(*context, std::move(handler), tags));
        });
    WorkspaceContentBuilder builder = [shelf, matched = currentMatchedTagIds(), actions, lookups, maxHeight,
                                       context](QWidget* parent) -> QWidget* {
        auto* dialog = new DesktopShelfDetailDialog(shelf, matched, actions, lookups, maxHeight, parent);
        *context = dialog;
        return dialog;
    };
    co_await showBlockedDialog(std::move(builder));
}

QCoro::Task<> MachineStatusPage::closeShelfDetailAndRun(
    QWidget* context, std::function<void(const MachineStatusPageTags&)> action, MachineStatusPageTags tags) {
    const std::function<bool()> held = captureFactoryRequest();
    const WorkspaceControlSourcePtr source = factorySource();
    WorkspaceDialogHandle* found = context ? WorkspaceDialogScope::maybeOf(context) : nullptr;
    const bool hadHandle = found != nullptr;
    QPointer<WorkspaceDialogHandle> handle(found);
    const MachineStatusPageTags copies = tags;
    QPointer<QWidget> ctx(context);
    QPointer<MachineStatusPage> self(this);

    co_await machineStatusPageNextFrame();
    if (!self || !ctx || !isWidgetMounted(ctx))
        co_return;
    if (source && source->owner() && !source->owner()->interactive())
        co_return;
    if (hadHandle) {
        if (!handle || !handle->visible())
            co_return;
        handle->dismiss();
    } else if (Navigator* navigator = Navigator::of(ctx)) {
        navigator->pop();
    }
    co_await machineStatusPageNextFrame();
    if (held() && action)
        action(copies);
}

// ---- Reset ------------------------------------------------------------------------------------

QCoro::Task<> MachineStatusPage::resetShelfLotTags(MachineStatusPageTags tags) {
    const MachineStatusPageTags distinct = ShelfTagMove::uniqueTags(tags);
    if (distinct.empty()) {
        InfoUtils::warning(QStringLiteral("标签无效，无法重置"));
        co_return;
    }
    QPointer<MachineStatusPage> self(this);
    tagDao();
    // Shown directly: the confirmation takes no refresh pause.
    auto asking = ShelfLotActions::askReset(this, _tagDao, distinct);
    const std::optional<CommonMessage> reply = co_await std::move(asking);
    if (!self || !reply)
        co_return;
    auto refreshing = _controller->refreshShelfSnapshotsForTags(distinct);
    co_await std::move(refreshing);
    if (self && reply->success) {
        auto rechecking = recheckReconciliationGroupsForTags(distinct);
        co_await std::move(rechecking);
    }
}

// ---- Quantity ---------------------------------------------------------------------------------

QCoro::Task<> MachineStatusPage::chooseAndChangeTagQuantity(MachineStatusPageTags tags) {
    const MachineStatusPageTags distinct = ShelfTagMove::uniqueTags(tags);
    if (distinct.empty()) {
        InfoUtils::warning(QStringLiteral("标签无效，无法更改数量"));
        co_return;
    }
    QPointer<MachineStatusPage> self(this);
    BizTagVo chosen = distinct.front();
    if (distinct.size() > 1) {
        std::function<QWidget*(const BizTagVo&, QWidget*)> quantity = _env.tagQuantityView;
        if (!quantity) {
            quantity = [unitName = _env.unitName](const BizTagVo& tag, QWidget* box) -> QWidget* {
                return new QLabel(ShelfDetailTexts::tagQuantity(
                                      tag, unitName && tag.unitId ? unitName(*tag.unitId) : QString()),
                                  box);
            };
        }
        WorkspaceContentBuilder builder = [distinct, quantity](QWidget* parent) -> QWidget* {
            return new DesktopTagQuantityChooser(distinct, quantity, parent);
        };
        const std::optional<QVariant> answer = co_await showBlockedDialog(std::move(builder));
        if (!self || !answer || !answer->isValid())
            co_return;
        const qlonglong index = answer->toLongLong();
        if (index < 0 || index >= qlonglong(distinct.size()))
            co_return;
        chosen = distinct[std::size_t(index)];
    }
    auto changing = showChangeTagQuantityDialog(chosen);
    co_await std::move(changing);
}

QCoro::Task<> MachineStatusPage::showChangeTagQuantityDialog(BizTagVo tag) {
    if (!ShelfLotActionRules::quantityChangeReady(tag)) {
        InfoUtils::warning(QStringLiteral("标签数量信息不完整，请刷新后重试"));
        co_return;
    }
    QPointer<MachineStatusPage> self(this);
    const WorkspaceControlSourcePtr source = factorySource();
    MachineStatusPageLotLease lease{self, _controller->beginForegroundRefreshBlocker(true)};
    auto chosen = std::make_shared<std::optional<DesktopChangeTagQuantityResult>>();
    WorkspaceContentBuilder builder = [tag, chosen](QWidget* parent) -> QWidget* {
        auto* dialog = new DesktopChangeTagQuantityDialog(tag, parent);
        QPointer<DesktopChangeTagQuantityDialog> guard(dialog);
        return embedDialogInWorkspace(
            dialog,
            [guard, chosen] {
                *chosen = guard ? guard->quantityResult() : std::nullopt;
                return QVariant(chosen->has_value());
            },
            parent);
    };
    const std::optional<QVariant> answer = co_await showBlockedDialog(std::move(builder));
    const auto stillHere = [&] { return self && (!source || source->alive()); };
    lease.release();
    if (!stillHere() || !answer || !answer->toBool() || !*chosen)
        co_return;
    auto updating = tagDao().updateQuantity(tag, (*chosen)->number, (*chosen)->unitId);
    const CommonMessage reply = co_await std::move(updating);
    if (!stillHere())
        co_return;
    if (!reply.success) {
        InfoUtils::warning(reply.message);
        co_return;
    }
    const MachineStatusPageTags changed{tag};
    auto refreshing = _controller->refreshShelfSnapshotsForTags(changed);
    co_await std::move(refreshing);
    if (!self)
        co_return;
    auto rechecking = recheckReconciliationGroupsForTags(changed);
    co_await std::move(rechecking);
    if (self)
        InfoUtils::success(reply.message);
}

// ---- Shelf moves ------------------------------------------------------------------------------

QCoro::Task<> MachineStatusPage::showChangeShelfDialog(MachineStatusPageTags tags) {
    const MachineStatusPageTags distinct = ShelfTagMove::uniqueTags(tags);
    if (distinct.empty()) {
        InfoUtils::warning(QStringLiteral("标签无效，无法更改库位"));
        co_return;
    }
    const std::optional<QString> managedAreaId =
        ShelfTagMove::firstManagedAreaId(distinct, _controller->state().shelves().items());
    QPointer<MachineStatusPage> self(this);
    const WorkspaceControlSourcePtr source = factorySource();
    MachineStatusPageLotLease lease{self, _controller->beginForegroundRefreshBlocker(true)};
    auto chosen = std::make_shared<std::optional<DesktopChangeShelfResult>>();
    const std::vector<std::pair<QString, QString>> options =
        _env.shelfOptions ? _env.shelfOptions(managedAreaId) : std::vector<std::pair<QString, QString>>{};
    WorkspaceContentBuilder builder = [distinct, options, chosen](QWidget* parent) -> QWidget* {
        auto* dialog = new DesktopChangeShelfDialog(distinct, options, parent);
        QPointer<DesktopChangeShelfDialog> guard(dialog);
        return embedDialogInWorkspace(
            dialog,
            [guard, chosen] {
                *chosen = guard ? guard->shelfResult() : std::nullopt;
                return QVariant(chosen->has_value());
            },
            parent);
    };
    const std::optional<QVariant> answer = co_await showBlockedDialog(std::move(builder));
    lease.release();
    if (!self || (source && !source->alive()) || !answer || !answer->toBool() || !*chosen)
        co_return;
    const DesktopChangeShelfResult result = **chosen;
    if (result.perTag) {
        QMap<QString, std::optional<QString>> byTag;
        for (auto it = result.shelfIdsByTagId.begin(); it != result.shelfIdsByTagId.end(); ++it)
            byTag.insert(it.key(), it.value());
        const ShelfLotActionRules::PerTagMove move = ShelfLotActionRules::perTagMove(distinct, byTag);
        auto moving = moveShelfTagsById(move.shelfIds, distinct, move.tagIds);
        co_await std::move(moving);
    } else {
        auto moving = moveShelfTags(distinct, result.shelfId);
        co_await std::move(moving);
    }
}

QCoro::Task<bool> MachineStatusPage::moveShelfTagsById(QStringList shelfIds, MachineStatusPageTags tags,
                                                       QStringList tagIds) {
    QPointer<MachineStatusPage> self(this);
    const WorkspaceControlSourcePtr source = factorySource();
    auto updating = _controller->updateShelfTagsById(std::move(shelfIds), std::move(tagIds));
    const std::optional<CommonMessage> reply = co_await std::move(updating);
    if (!self || (source && !source->alive()) || !reply)
        co_return false;
    if (!reply->success) {
        InfoUtils::warning(reply->message);
        co_return false;
    }
    auto rechecking = recheckReconciliationGroupsForTags(std::move(tags));
    co_await std::move(rechecking);
    if (self)
        InfoUtils::success(reply->message);
    co_return true;
}

QCoro::Task<bool> MachineStatusPage::moveShelfTags(MachineStatusPageTags tags, QString shelfId) {
    QPointer<MachineStatusPage> self(this);
    const WorkspaceControlSourcePtr source = factorySource();
    auto updating = _controller->updateShelfTags(std::move(shelfId), tags);
    const std::optional<CommonMessage> reply = co_await std::move(updating);
    // A refusal was shown by the board already.
    if (!self || (source && !source->alive()) || !reply || !reply->success)
        co_return false;
    auto rechecking = recheckReconciliationGroupsForTags(std::move(tags));
    co_await std::move(rechecking);
    if (self)
        InfoUtils::success(reply->message);
    co_return true;
}

// ---- Dispatch and stock-out ------------------------------------------------------------------

QCoro::Task<std::optional<ShelfTagLotResolvedAction>> MachineStatusPage::resolveShelfLotActionWithFeedback(
    MachineStatusPageTags tags, QString kind) {
    tagDao();
    auto out = std::make_shared<std::optional<ShelfTagLotResolvedAction>>();
    std::function<QCoro::Task<QVariant>()> action = [dao = _tagDao, tags, kind, out] {
        return machineStatusPageResolveLot(dao, tags, kind, out);
    };
    const std::optional<QVariant> ran = co_await runWithForegroundActionLoading(
        std::move(action), ShelfDetailTexts::resolveLoadingText(kind));
    if (!ran)
        co_return std::nullopt;
    co_return std::optional<ShelfTagLotResolvedAction>(*out);
}

QCoro::Task<> MachineStatusPage::openShelfLotForm(MachineStatusPageTags tags, bool stockOut) {
    QPointer<MachineStatusPage> self(this);
    const std::function<bool()> held = captureFactoryRequest();
    auto resolving = resolveShelfLotActionWithFeedback(
        std::move(tags), stockOut ? QStringLiteral("STOCK_OUT") : QStringLiteral("DISPATCH"));
    const std::optional<ShelfTagLotResolvedAction> resolved = co_await std::move(resolving);
    if (!held() || !resolved)
        co_return;
    const ShelfLotFormPlan plan = ShelfLotActions::formPlan(*resolved, stockOut);
    if (!plan.request) {
        InfoUtils::warning(plan.warning);
        co_return;
    }
    const ShelfLotFormRequest request = *plan.request;
    const auto& build = stockOut ? _env.buildStockOutForm : _env.buildDispatchTaskForm;
    if (!build) {
        InfoUtils::warning(QStringLiteral("当前处理方式暂未接入表单"));
        co_return;
    }
    WorkspaceContentBuilder builder = [build, request](QWidget* parent) { return build(parent, request); };
    const std::optional<QVariant> saved = co_await showBlockedDialog(std::move(builder));
    if (!self || !saved || !saved->toBool())
        co_return;
    auto refreshing = _controller->refreshShelfSnapshotsForTags(request.tags);
    co_await std::move(refreshing);
}

QCoro::Task<> MachineStatusPage::openShelfLotDispatchTask(MachineStatusPageTags tags) {
    auto opening = openShelfLotForm(std::move(tags), false);
    co_await std::move(opening);
}

QCoro::Task<> MachineStatusPage::openShelfLotStockOut(MachineStatusPageTags tags) {
    auto opening = openShelfLotForm(std::move(tags), true);
    co_await std::move(opening);
}

// ---- Drag and drop ----------------------------------------------------------------------------

void MachineStatusPage::handleShelfTagDragChanged(
    const std::optional<MachineStatusShelfTagDragPayload>& payload) {
    bool changed = false;
    switch (_shelfTagDragPause.update(payload, &changed)) {
        case ShelfTagDragPauseTracker::Change::begin:
            _controller->beginForegroundRefreshBlocker();
            break;
        case ShelfTagDragPauseTracker::Change::end:
            _controller->endForegroundRefreshBlocker();
            break;
        case ShelfTagDragPauseTracker::Change::none:
            break;
    }
    if (!changed)
        return;
    _shelfTagDragPayload = payload;
    rebuild();
}

QCoro::Task<> MachineStatusPage::handleShelfTagDropped(MachineStatusShelfTagDragPayload payload,
                                                       QString shelfId) {
    handleShelfTagDragChanged(std::nullopt);
    auto confirming = confirmAndMoveShelfTags(std::move(payload), std::move(shelfId));
    co_await std::move(confirming);
}

QCoro::Task<> MachineStatusPage::confirmAndMoveShelfTags(MachineStatusShelfTagDragPayload payload,
                                                         QString shelfId) {
    QPointer<MachineStatusPage> self(this);
    const QString target = ShelfDetailTexts::moveTargetText(_controller->state().shelves().items(), shelfId);
    const QString text = ShelfDetailTexts::moveConfirmText(qint64(payload.tagIds().size()), target);
    WorkspaceContentBuilder builder = [text](QWidget* parent) {
        return buildShelfTagMoveConfirmDialog(text, parent);
    };
    const std::optional<QVariant> answer = co_await showBlockedDialog(std::move(builder), true);
    if (!self || !answer || !answer->toBool())
        co_return;
    auto moving = moveShelfTags(std::move(payload.tags), std::move(shelfId));
    co_await std::move(moving);
}

// ---- Reconciliation rechecks -----------------------------------------------------------------

QCoro::Task<> MachineStatusPage::recheckReconciliationGroupsForTags(MachineStatusPageTags tags) {
    if (!_controller->state().isReconciliationMode() || tags.empty())
        co_return;
    QPointer<MachineStatusPage> self(this);
    // One after another: each recheck replaces its group before the next asks.
    std::vector<TagReconciliationGroup> groups = TagReconciliationPageRules::recheckGroupsForTags(tags);
    for (TagReconciliationGroup& group : groups) {
        if (!self)
            co_return;
        auto rechecking = _controller->recheckTagReconciliationGroup(std::move(group));
        co_await std::move(rechecking);
    }
}

// ---- The unassigned-tag strip -------------------------------------------------------------------

void MachineStatusPage::syncUnassignedShelfTagStrip() {
    const MachineStatusBoardState& s = _controller->state();
    const bool shown = s.auxiliaryPanel() == MachineStatusAuxiliaryPanel::unassignedShelfTags;
    if (!shown) {
        if (_tagStrip && !_shelfTagDragPayload) {
            _tagStrip->hide();
            _tagStrip->deleteLater();
            _tagStrip = nullptr;
        }
        return;
    }
    // A strip that runs a drag stays until the drag ends.
    if (_tagStrip && (_tagStripTags.sharesWith(s.unassignedShelfTags()) || _shelfTagDragPayload))
        return;
    if (_tagStrip) {
        _tagStrip->hide();
        _tagStrip->deleteLater();
    }
    _tagStripTags = s.unassignedShelfTags();
    QPointer<MachineStatusPage> self(this);
    const ShelfTagLotMenuActions actions = shelfLotActions({});
    ShelfTagLotCard::Callbacks callbacks;
    callbacks.onStockOut = actions.onStockOut;
    callbacks.onDispatch = actions.onDispatch;
    callbacks.onChangeShelf = actions.onChangeShelf;
    callbacks.onResetTags = actions.onResetTags;
    callbacks.openNodeGraph = actions.openNodeGraph;
    _tagStrip = new DesktopUnassignedShelfTagStrip(
        _tagStripTags.items(),
        [self](const std::optional<MachineStatusShelfTagDragPayload>& payload) {
            if (self)
                self->handleShelfTagDragChanged(payload);
        },
        std::move(callbacks), _auxiliaryHost);
    _tagStrip->setTextLookup([self](const QString& id) { return self ? self->localItemName(id) : QString(); },
                             [self](const QString& id) {
                                 return self && self->_env.unitName ? self->_env.unitName(id) : QString();
                             });
    _auxiliaryHost->layout()->addWidget(_tagStrip);
    _tagStrip->show();
}
