// The page's task strips ("待派工单", "待改派") and the assignment of a task dropped on a
// machine block.
#include "pages/desktop/machine_status/machine_status_page.h"

#include "components/common/machine_status/machine_status_controller.h"
#include "components/common/machine_status/machine_status_global_query_matcher.h"
#include "components/desktop/common/dialog_chrome.h"
#include "components/desktop/common/workspace_business_window.h"
#include "pages/desktop/machine_status/views/desktop_machine_detail_flyout.h"
#include "pages/desktop/machine_status/views/desktop_machine_task_strip.h"
#include "pages/desktop/machine_status/views/machine_status_dialog_surface.h"
#include "utils/app_clock.h"
#include "utils/detached_task.h"
#include "utils/info_utils.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {

QWidget* machineStatusPageTaskDropDialog(const MachineStatusTaskDropQuestion& question, QWidget* parent) {
    auto* dialog = new QWidget(parent);
    dialog->setObjectName(QStringLiteral("machineStatusTaskDropConfirm"));
    setMachineStatusDialogSurface(dialog);
    dialog->setMaximumWidth(368);
    auto* column = new QVBoxLayout(dialog);
    CommonDialogTitle::Config title;
    title.title = question.title;
    title.onClose = [dialog] { completeWorkspaceControl(dialog, false); };
    column->addWidget(new CommonDialogTitle(std::move(title), dialog));
    auto* text = new QLabel(question.content, dialog);
    text->setObjectName(QStringLiteral("machineStatusTaskDropText"));
    text->setWordWrap(true);
    column->addWidget(text);
    CommonDialogButton::Config buttons;
    buttons.onCancel = [dialog] { completeWorkspaceControl(dialog, false); };
    buttons.onSubmit = [dialog] { completeWorkspaceControl(dialog, true); };
    column->addWidget(new CommonDialogButton(std::move(buttons), dialog));
    return dialog;
}

// The board refresh after a task action changed something, while the page lives.
QCoro::Task<> machineStatusPageRefreshIfAlive(QPointer<MachineStatusPage> page) {
    if (page)
        co_await page->refreshBoard();
}

}  // namespace

void MachineStatusPage::syncTaskStrips() {
    const MachineStatusBoardState& s = _controller->state();
    const bool shown = s.auxiliaryPanel() == MachineStatusAuxiliaryPanel::unassignedTasks;
    if (!shown) {
        if (_taskStripRow && !_taskDragPayload) {
            _taskStripRow->hide();
            _taskStripRow->deleteLater();
            _taskStripRow = nullptr;
            _taskStrip = nullptr;
            _pendingStrip = nullptr;
        }
        return;
    }
    // A strip that runs a drag stays until the drag ends.
    if (_taskStripRow && (_taskDragPayload || (_taskStripTasks.sharesWith(s.unassignedTasks()) &&
                                               _taskStripPendingVersion == _pendingVersion)))
        return;
    if (_taskStripRow) {
        _taskStripRow->hide();
        _taskStripRow->deleteLater();
    }
    _taskStripTasks = s.unassignedTasks();
    _taskStripPendingVersion = _pendingVersion;
    QPointer<MachineStatusPage> self(this);
    DesktopMachineTaskStripContext context;
    context.afterChange = [self] { return machineStatusPageRefreshIfAlive(self); };
    context.hasResource = _env.hasResource;
    context.itemName = [self](const QString& id) { return self ? self->localItemName(id) : QString(); };
    context.now = _env.clock->now();
    const auto onDrag = [self](const std::optional<MachineStatusTaskDragPayload>& payload) {
        if (self)
            self->handleTaskDragChanged(payload);
    };
    _taskStripRow = new QWidget(_auxiliaryHost);
    _taskStripRow->setObjectName(QStringLiteral("machineStatusTaskStripRow"));
    auto* row = new QHBoxLayout(_taskStripRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    _pendingStrip = nullptr;
    if (!_pendingReassignments.isEmpty()) {
        std::vector<DesktopMachineTaskStripEntry> entries;
        for (const MachineStatusPendingReassignment& pending : _pendingReassignments.entries())
            entries.push_back({pending.task, pending.machineId, pending.machineName, true, pending.process});
        _pendingStrip = new DesktopMachineTaskStrip(
            QStringLiteral("待改派"), QStringLiteral("暂无待改派"), DesktopMachineTaskStripMode::reassigning,
            {}, std::move(entries), context, onDrag,
            [self] {
                if (self)
                    self->clearPendingReassignments();
            },
            _taskStripRow);
        row->addWidget(_pendingStrip, 1);
    }
    _taskStrip = new DesktopMachineTaskStrip(QStringLiteral("待派工单"), QStringLiteral("暂无待派工单"),
                                             DesktopMachineTaskStripMode::unassigned, _taskStripTasks.items(),
                                             std::nullopt, context, onDrag, {}, _taskStripRow);
    row->addWidget(_taskStrip, _pendingStrip ? 2 : 1);
    _auxiliaryHost->layout()->addWidget(_taskStripRow);
    _taskStripRow->show();
}

void MachineStatusPage::handleTaskDragChanged(const std::optional<MachineStatusTaskDragPayload>& payload) {
    const auto same = [](const MachineStatusTaskDragPayload& a, const MachineStatusTaskDragPayload& b) {
        return a.taskId == b.taskId && a.sourceMachineId == b.sourceMachineId &&
               a.processIndex == b.processIndex && a.machineTypeId == b.machineTypeId &&
               a.processName == b.processName;
    };
    if (payload.has_value() == _taskDragPayload.has_value() &&
        (!payload || same(*payload, *_taskDragPayload)))
        return;
    if (!_taskDragPayload && payload) {
        _controller->beginForegroundRefreshBlocker();
        hideMachineDetail();
    } else if (_taskDragPayload && !payload)
        _controller->endForegroundRefreshBlocker();
    _taskDragPayload = payload;
    if (!payload)
        _taskDropHoverMachineId.reset();
    rebuild();
}

bool MachineStatusPage::canAcceptTaskOnMachine(const MachineStatusTaskDragPayload& payload,
                                               const MachineVo& machine) const {
    return machineStatusCanAcceptTask(payload, machine);
}

QCoro::Task<> MachineStatusPage::dropTaskOnMachine(MachineStatusTaskDragPayload payload, MachineVo machine) {
    handleTaskDragChanged(std::nullopt);
    QPointer<MachineStatusPage> self(this);
    auto asking = confirmTaskDrop(payload, machine);
    const bool confirmed = co_await std::move(asking);
    if (!self || !confirmed)
        co_return;
    auto writing = handleTaskDropped(std::move(payload), machine.id.value_or(QString()));
    const std::optional<CommonMessage> reply = co_await std::move(writing);
    if (self && reply && reply->success)
        InfoUtils::success(reply->message);
}

QCoro::Task<bool> MachineStatusPage::confirmTaskDrop(MachineStatusTaskDragPayload payload,
                                                     MachineVo machine) {
    const MachineStatusBoardState& s = _controller->state();
    // The last task of that id among the unassigned tasks and then the machines' loads; the
    // task record carries its serial number as its code.
    std::optional<QString> serial;
    for (const TaskVo& task : s.unassignedTasks()) {
        if (task.id == payload.taskId)
            serial = task.code;
    }
    for (const auto& entry : s.loadByMachineId().map()) {
        for (const TaskVo& task : entry.second.tasks) {
            if (task.id == payload.taskId)
                serial = task.code;
        }
    }
    const MachineStatusTaskDropQuestion question = machineStatusTaskDropQuestion(payload, serial, machine);
    QPointer<MachineStatusPage> self(this);
    WorkspaceContentBuilder builder = [question](QWidget* parent) {
        return machineStatusPageTaskDropDialog(question, parent);
    };
    const std::optional<QVariant> answer = co_await showBlockedDialog(std::move(builder), true);
    co_return self&& answer && answer->toBool();
}

QCoro::Task<std::optional<CommonMessage>> MachineStatusPage::handleTaskDropped(
    MachineStatusTaskDragPayload payload, QString machineId) {
    QPointer<MachineStatusPage> self(this);
    std::optional<CommonMessage> reply;
    if (payload.isAssignedTask()) {
        auto writing =
            _controller->reassignTaskToMachine(*payload.sourceMachineId, machineId, payload.taskId);
        reply = co_await std::move(writing);
    } else {
        auto writing = _controller->assignTaskToMachine(payload.taskId, machineId);
        reply = co_await std::move(writing);
    }
    if (self && reply && reply->success && _pendingReassignments.remove(payload)) {
        ++_pendingVersion;
        rebuild();
    }
    co_return reply;
}

void MachineStatusPage::showUnassignedTasks() {
    if (!hasTaskRead()) {
        InfoUtils::warning(QStringLiteral("暂无待派工单读取权限"));
        return;
    }
    _controller->clearSelection();
    if (_controller->state().auxiliaryPanel() != MachineStatusAuxiliaryPanel::unassignedTasks)
        startDetached(_controller->toggleUnassignedTasks());
}

void MachineStatusPage::queueTaskReassignment(const MachineVo& machine,
                                              const MachineStatusAssignableProcess& process) {
    showUnassignedTasks();
    if (!_pendingReassignments.queue(machine, process))
        return;
    ++_pendingVersion;
    rebuild();
}

void MachineStatusPage::clearPendingReassignments() {
    if (!_pendingReassignments.clear())
        return;
    ++_pendingVersion;
    rebuild();
}

// ---- Machine detail -------------------------------------------------------------------------

void MachineStatusPage::handleMachineHover(const std::optional<QString>& machineId,
                                           const QRectF& widgetRect) {
    const MachineStatusBoardState& s = _controller->state();
    if (!machineId || s.isEditing() || _taskDragPayload) {
        if (_machineDetailTimer)
            _machineDetailTimer->cancel();
        scheduleMachineDetailHide();
        return;
    }
    if (_machineDetail && _machineDetailId == machineId)
        return;
    QPointer<MachineStatusPage> self(this);
    const QString id = *machineId;
    _machineDetailTimer = _env.clock->singleShot(std::chrono::milliseconds(150), [self, id, widgetRect] {
        if (self)
            self->showMachineDetail(id, widgetRect);
    });
}

void MachineStatusPage::showMachineDetail(const QString& machineId, const QRectF& widgetRect) {
    const MachineStatusBoardState& s = _controller->state();
    if (s.isEditing() || _taskDragPayload)
        return;
    const MachineVo* machine = nullptr;
    for (const MachineVo& candidate : s.machines()) {
        if (candidate.id == machineId)
            machine = &candidate;
    }
    if (!machine)
        return;
    hideMachineDetail();
    const MachineTaskLoadVo* found = s.loadByMachineId().find(machineId);
    const MachineTaskLoadVo load = found ? *found : MachineTaskLoadVo::empty(machineId);
    QPointer<MachineStatusPage> self(this);
    DesktopMachineDetailContext context;
    // Search matches: none while the layout is edited.
    const LinkedHashMap<BasicLocalVoPtr> noItems;
    const LinkedHashMap<BasicLocalVoPtr>* items = _env.items ? _env.items() : nullptr;
    const MachineStatusGlobalQueryMatch match = MachineStatusGlobalQueryMatcher::match(
        items ? *items : noItems, s.loadByMachineId().map(), s.globalQuery(), s.shelves().items());
    for (const QString& key : match.matchedTaskKeys.items())
        context.matchedTaskKeys.insert(key);
    context.pendingProcessKeys = _pendingReassignments.pendingProcessKeysFor(machineId);
    const MachineVo held = *machine;
    context.reassign = [self, held](const MachineStatusAssignableProcess& process) {
        if (!self)
            return;
        self->hideMachineDetail();
        self->queueTaskReassignment(held, process);
    };
    context.changed = [self] { return machineStatusPageRefreshIfAlive(self); };
    context.boardContext = _canvas;
    context.dismiss = [self] {
        if (self)
            self->hideMachineDetail();
    };
    context.hasResource = _env.hasResource;
    context.machineTypeName = _env.machineTypeName;
    context.statusEntry = _env.dictionaryEntry;
    context.itemName = [self](const QString& id) { return self ? self->localItemName(id) : QString(); };
    context.now = _env.clock->now();
    auto* detail = new DesktopMachineDetailFlyout(held, load, std::move(context), this);
    detail->adjustSize();
    // Beside the block, inside the page.
    const QRect block =
        QRectF(_canvas->mapTo(this, widgetRect.topLeft().toPoint()), widgetRect.size()).toRect();
    QPoint at(block.right() + 8, block.top());
    if (at.x() + detail->width() > width())
        at.setX(std::max(0, block.left() - 8 - detail->width()));
    at.setY(std::clamp(at.y(), 0, std::max(0, height() - detail->height())));
    detail->move(at);
    detail->installEventFilter(this);
    detail->show();
    detail->raise();
    _machineDetail = detail;
    _machineDetailId = machineId;
    _machineDetailRect = widgetRect;
}

void MachineStatusPage::scheduleMachineDetailHide() {
    if (!_machineDetail)
        return;
    QPointer<MachineStatusPage> self(this);
    _machineDetailTimer = _env.clock->singleShot(std::chrono::milliseconds(250), [self] {
        // The pointer may rest on the card itself.
        if (self && self->_machineDetail && !self->_machineDetail->underMouse())
            self->hideMachineDetail();
    });
}

void MachineStatusPage::hideMachineDetail() {
    if (_machineDetail) {
        _machineDetail->hide();
        _machineDetail->deleteLater();
    }
    _machineDetail = nullptr;
    _machineDetailId.reset();
}

bool MachineStatusPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _machineDetail && event->type() == QEvent::Leave)
        scheduleMachineDetailHide();
    return QWidget::eventFilter(watched, event);
}
