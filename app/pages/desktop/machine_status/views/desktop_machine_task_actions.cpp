#include "pages/desktop/machine_status/views/desktop_machine_task_actions.h"

#include "components/common/machine_status/machine_status_form_requests.h"
#include "components/desktop/common/dialog_chrome.h"
#include "components/desktop/common/lazy_tooltip.h"
#include "components/desktop/common/workspace_business_window.h"
#include "components/desktop/data_table/basic_data_source_async.h"
#include "components/desktop/navigation/desktop_workspace_dialog.h"
#include "components/desktop/navigation/navigator.h"
#include "components/desktop/navigation/route_page_registry.h"
#include "components/desktop/navigation/router.h"
#include "components/desktop/navigation/workspace_controls.h"
#include "components/desktop/product/forms/production_report_update_rows.h"
#include "dao/common_dao.h"
#include "dao/dao_utils.h"
#include "model/biz/stock_vo.h"
#include "pages/desktop/machine_status/views/machine_status_dialog_surface.h"
#include "utils/detached_task.h"
#include "utils/info_utils.h"

#include <QCoroFuture>
#include <QCoroTimer>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

RoutePageContext machineTaskActionsScreen(const QString& name, const QVariant& extra) {
    RoutePageContext screen;
    screen.screen = name;
    screen.extra = extra;
    return screen;
}

// "工单操作": one full-width button per entry; completes with the chosen entry's index.
QWidget* machineTaskActionsDialog(const std::vector<MachineTaskAction>& entries, QWidget* parent) {
    auto* dialog = new QWidget(parent);
    dialog->setObjectName(QStringLiteral("machineTaskActionDialog"));
    setMachineStatusDialogSurface(dialog);
    dialog->setMaximumWidth(280);
    auto* column = new QVBoxLayout(dialog);
    column->setSpacing(6);
    CommonDialogTitle::Config title;
    title.title = QStringLiteral("工单操作");
    title.onClose = [dialog] { completeWorkspaceControl(dialog); };
    auto* heading = new CommonDialogTitle(std::move(title), dialog);
    // The dialog box sizes itself by the hint, which a minimum width of the box does not raise.
    heading->setMinimumWidth(280 - column->contentsMargins().left() - column->contentsMargins().right());
    column->addWidget(heading);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        auto* button = new QPushButton(entries[i].label, dialog);
        button->setObjectName(QStringLiteral("machineTaskAction-") + entries[i].label);
        button->setStyleSheet(QStringLiteral("text-align:left;padding:7px 12px;"));
        QObject::connect(button, &QPushButton::clicked, dialog,
                         [dialog, i] { completeWorkspaceControl(dialog, qlonglong(i)); });
        column->addWidget(button);
    }
    return dialog;
}

// The force-close question with its optional reason, kept in the posted parameters.
QWidget* machineTaskActionsFinishContent(QWidget* parent, std::shared_ptr<JsonObject> parame,
                                         const QString& message) {
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("machineTaskForceFinishContent"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new QLabel(message, box));
    auto* reason = new QPlainTextEdit(box);
    reason->setObjectName(QStringLiteral("forceFinishReason"));
    reason->setPlaceholderText(QStringLiteral("请输入强制关闭理由（选填）"));
    reason->setFixedHeight(reason->fontMetrics().lineSpacing() * 3 + 14);
    QObject::connect(reason, &QPlainTextEdit::textChanged, box, [reason, parame] {
        const QString text = reason->toPlainText().trimmed();
        if (text.isEmpty())
            parame->remove(u"forceFinishReason");
        else
            parame->insert(QStringLiteral("forceFinishReason"), JsonValue(text));
    });
    column->addWidget(reason);
    return box;
}

bool machineTaskActionsSaved(const std::optional<QVariant>& result) {
    if (!result || !result->isValid() || result->isNull())
        return false;
    return result->typeId() != QMetaType::Bool || result->toBool();
}

}  // namespace

DesktopMachineTaskActions::DesktopMachineTaskActions(TaskVo task, QWidget* dialogContext,
                                                     AfterChange afterChange, bool compact,
                                                     std::function<bool(const QString&)> hasResource,
                                                     QWidget* parent)
    : QWidget(parent)
    , _task(std::move(task))
    , _dialogContext(dialogContext)
    , _afterChange(std::move(afterChange))
    , _compact(compact)
    , _hasResource(std::move(hasResource)) {
    setObjectName(QStringLiteral("desktopMachineTaskActions"));
    auto* row = new QVBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    _button = new QToolButton(this);
    _button->setObjectName(QStringLiteral("machineTaskActionsButton"));
    _button->setText(QStringLiteral("⋯"));
    _button->setAutoRaise(true);
    _button->setCursor(Qt::PointingHandCursor);
    _button->setToolTip(QStringLiteral("工单操作"));
    row->addWidget(_button);
    connect(_button, &QToolButton::clicked, this, [this] {
        if (_compact)
            startDetached(showActionDialog());
        else
            openMenu();
    });
    // An empty list shows nothing.
    setVisible(!actions().empty());
}

std::vector<MachineTaskAction> DesktopMachineTaskActions::actions() const {
    MachineTaskActionRights rights;
    if (_hasResource) {
        rights.schedule = _hasResource(QStringLiteral("biz_task_schedule_w"));
        rights.update = _hasResource(QStringLiteral("biz_task_fw"));
        rights.finish = _hasResource(QStringLiteral("biz_task_f"));
    }
    return MachineTaskActionRules::actions(_task, rights);
}

QWidget* DesktopMachineTaskActions::context() const {
    return _dialogContext ? _dialogContext.data() : const_cast<DesktopMachineTaskActions*>(this);
}

bool DesktopMachineTaskActions::contextMounted() const {
    return isWidgetMounted(context());
}

QMenu* DesktopMachineTaskActions::openMenu() {
    if (_compact)
        return nullptr;
    if (_menu)
        _menu->close();
    const std::vector<MachineTaskAction> entries = actions();
    if (entries.empty())
        return nullptr;
    _menu = new QMenu(this);
    _menu->setAttribute(Qt::WA_DeleteOnClose);
    _menu->setObjectName(QStringLiteral("machineTaskActionMenu"));
    QPointer<DesktopMachineTaskActions> self(this);
    for (const MachineTaskAction& entry : entries) {
        QAction* action = _menu->addAction(entry.label);
        connect(action, &QAction::triggered, this, [self, kind = entry.kind] {
            if (self)
                startDetached(self->run(kind));
        });
    }
    const QSize size = _menu->sizeHint();
    _menu->popup(_button->mapToGlobal(QPoint(_button->width() / 2 - size.width() / 2, _button->height())));
    return _menu;
}

QCoro::Task<> DesktopMachineTaskActions::showActionDialog() {
    // Also closes the hover card that holds a compact button.
    LazyTooltip::dismissAllToolTips();
    const std::vector<MachineTaskAction> entries = actions();
    QPointer<QWidget> ctx(context());
    const TaskVo task = _task;
    const AfterChange after = _afterChange;
    const std::function<bool(const QString&)> hasResource = _hasResource;
    QPointer<DesktopMachineTaskActions> self(this);
    if (_beforeDialog) {
        // May delete this widget with its card: everything needed is taken first.
        const std::function<void()> before = _beforeDialog;
        before();
    }
    if (entries.empty() || !ctx)
        co_return;
    WorkspaceContentBuilder builder = [entries](QWidget* parent) {
        return machineTaskActionsDialog(entries, parent);
    };
    const WorkspaceControlSourcePtr source = DesktopWorkspaceControls::maybeOf(ctx);
    QFuture<QVariant> shown = showWorkspaceBusinessDialog(ctx, std::move(builder), true, source);
    QVariant chosen;
    try {
        chosen = co_await std::move(shown);
    } catch (const WorkspaceDialogUnavailable&) {
        co_return;
    }
    if (!ctx || !isWidgetMounted(ctx) || (source && !source->alive()) || !chosen.isValid())
        co_return;
    const qlonglong index = chosen.toLongLong();
    if (index < 0 || index >= qlonglong(entries.size()))
        co_return;
    // The hover card holding this button may have gone meanwhile: the entry then runs on a
    // hidden twin on the board context.
    QPointer<DesktopMachineTaskActions> runner = self;
    if (!runner) {
        runner = new DesktopMachineTaskActions(task, ctx, after, true, hasResource, ctx);
        runner->hide();
    }
    auto running = runner->run(entries[std::size_t(index)].kind);
    co_await std::move(running);
    if (runner && runner != self)
        runner->deleteLater();
}

QCoro::Task<std::optional<QVariant>> DesktopMachineTaskActions::open(QString screen, QVariant extra) {
    QPointer<QWidget> ctx(context());
    if (!ctx || !isWidgetMounted(ctx))
        co_return std::nullopt;
    const RoutePageContext page = machineTaskActionsScreen(screen, extra);
    WorkspaceContentBuilder builder = [page](QWidget* parent) {
        return router().screens().build(page, parent);
    };
    const WorkspaceControlSourcePtr source = DesktopWorkspaceControls::maybeOf(ctx);
    QFuture<QVariant> shown = showWorkspaceBusinessDialog(ctx, std::move(builder), true, source);
    QVariant result;
    try {
        result = co_await std::move(shown);
    } catch (const WorkspaceDialogUnavailable&) {
        co_return std::nullopt;
    }
    if (!ctx || !isWidgetMounted(ctx) || (source && !source->alive()))
        co_return std::nullopt;
    co_return std::optional<QVariant>(result);
}

void DesktopMachineTaskActions::openList(QString screen, QVariant extra) {
    QWidget* ctx = context();
    if (!isWidgetMounted(ctx))
        return;
    const RoutePageContext page = machineTaskActionsScreen(screen, extra);
    WorkspaceContentBuilder builder = [page](QWidget* parent) {
        QWidget* list = router().screens().build(page, parent);
        // Within 94 % of the screen each way.
        if (QScreen* display = parent ? parent->screen() : nullptr)
            list->setMaximumSize(display->availableSize() * 0.94);
        return list;
    };
    openWorkspaceBusinessView(ctx, std::move(builder), DesktopWorkspaceControls::maybeOf(ctx));
}

QCoro::Task<> DesktopMachineTaskActions::showFormDialog(QString screen, QVariant extra) {
    QPointer<DesktopMachineTaskActions> self(this);
    const AfterChange after = _afterChange;
    auto opening = open(std::move(screen), std::move(extra));
    const std::optional<QVariant> result = co_await std::move(opening);
    if (machineTaskActionsSaved(result) && after) {
        auto changing = after();
        co_await std::move(changing);
    }
}

QCoro::Task<> DesktopMachineTaskActions::run(MachineTaskActionKind kind) {
    using K = MachineTaskActionKind;
    const QString taskId = _task.id.value_or(QString());
    MachineTaskFormRequest form;
    form.task = _task;
    switch (kind) {
        case K::schedule: {
            auto opening = showFormDialog(QStringLiteral("EditTaskScheduleForm"), QVariant::fromValue(form));
            co_await std::move(opening);
            co_return;
        }
        case K::update: {
            auto opening = showFormDialog(QStringLiteral("UpdateTaskForm"), QVariant::fromValue(form));
            co_await std::move(opening);
            co_return;
        }
        case K::pickMaterial: {
            const QString itemId = _task.belongItemId.value_or(QString());
            if (!_task.stockNode || itemId.isEmpty())
                co_return;
            const bool outsourced = MachineTaskActionRules::nodeType(_task) == u"Outsource";
            form.stock = _task.stockNode;
            form.allocType = outsourced ? QStringLiteral("CW") : QStringLiteral("CS");
            form.itemId = itemId;
            form.partnerId = outsourced ? _task.partnerId : std::nullopt;
            auto opening = showFormDialog(QStringLiteral("OutwarehsBatchDialog"), QVariant::fromValue(form));
            co_await std::move(opening);
            co_return;
        }
        case K::report: {
            auto reporting = showReportDialog();
            co_await std::move(reporting);
            co_return;
        }
        case K::forceFinish: {
            auto finishing = finishTask();
            co_await std::move(finishing);
            co_return;
        }
        case K::cancelFinish: {
            auto cancelling = cancelFinishTask();
            co_await std::move(cancelling);
            co_return;
        }
        case K::repairRecords:
            openList(QStringLiteral("AllocProductListPage"),
                     QVariant::fromValue(
                         MachineTaskRecordListRequest{taskId, MachineTaskActionRules::repairAllocTypes()}));
            co_return;
        case K::productionRecords:
            openList(QStringLiteral("AllocProductListPage"),
                     QVariant::fromValue(MachineTaskRecordListRequest{
                         taskId, MachineTaskActionRules::productionAllocTypes()}));
            co_return;
        case K::processRecords:
            openList(QStringLiteral("ProcessListPage"),
                     QVariant::fromValue(MachineTaskRecordListRequest{taskId, {}}));
            co_return;
        case K::purchaseRecords:
            openList(QStringLiteral("AllocPurchaseListPage"),
                     QVariant::fromValue(MachineTaskRecordListRequest{taskId, {}}));
            co_return;
        case K::outsourceRecords:
            openList(QStringLiteral("AllocOutsourceListPage"),
                     QVariant::fromValue(MachineTaskRecordListRequest{taskId, {}}));
            co_return;
        case K::nodeGraph: {
            auto showing = showNodeGraph();
            co_await std::move(showing);
            co_return;
        }
    }
}

QCoro::Task<> DesktopMachineTaskActions::showReportDialog() {
    const QString nodeId = _task.stockNode ? _task.stockNode->id.value_or(QString()) : QString();
    if (nodeId.isEmpty()) {
        InfoUtils::error(QStringLiteral("节点数据异常，无法获取ID"));
        co_return;
    }
    QPointer<DesktopMachineTaskActions> self(this);
    QPointer<QWidget> ctx(context());
    const TaskVo task = _task;
    const AfterChange after = _afterChange;
    const WorkspaceControlSourcePtr source = DesktopWorkspaceControls::maybeOf(ctx);
    const QString path = MachineTaskActionRules::stockLoadPath(nodeId);
    std::function<QCoro::Task<std::optional<JsonObject>>()> request = [path] {
        return CommonDao::load(path);
    };
    std::optional<JsonObject> loaded;
    try {
        auto loading = executeWorkspaceControlRequest<std::optional<JsonObject>>(ctx, std::move(request));
        loaded = co_await std::move(loading);
    } catch (const WorkspaceDialogUnavailable&) {
        co_return;
    }
    if (!self || !ctx || !isWidgetMounted(ctx) || (source && !source->interactive()))
        co_return;
    // The node comes bare or inside a reply envelope.
    const std::optional<JsonObject> map = ProductionReportUpdateRows::nodeMapOf(loaded);
    if (!map) {
        InfoUtils::error(QStringLiteral("获取完整节点详情失败"));
        co_return;
    }
    auto node = std::make_shared<StockVo>(StockVo::fromJson(JsonValue(*map)));
    // Another node than asked for: nothing.
    if (node->id.value_or(QString()) != nodeId)
        co_return;
    const bool repair = MachineTaskActionRules::isRepair(task);
    const QString type = MachineTaskActionRules::nodeType(task);
    MachineTaskFormRequest form;
    form.task = task;
    form.stock = node;
    QString screen;
    if (repair) {
        screen = QStringLiteral("RepairUpdateDialog");
        form.itemId = task.belongItemId.value_or(QString());
    } else if (task.nodeType == u"Purchase" || node->type == u"Purchase") {
        screen = QStringLiteral("InwareshPurchaseDialog");
        form.allocType = QStringLiteral("RG");
    } else if (type == u"Outsource") {
        screen = QStringLiteral("InwareshOutsourceDialog");
    } else {
        screen = QStringLiteral("InwareshStockDialog");
    }
    auto opening = open(screen, QVariant::fromValue(form));
    const std::optional<QVariant> result = co_await std::move(opening);
    if (!ctx || !isWidgetMounted(ctx) || !machineTaskActionsSaved(result))
        co_return;
    if (after) {
        auto changing = after();
        co_await std::move(changing);
    }
    if (type != u"Outsource" && type != u"Purchase" && !repair)
        DataSourceFactory::instance().refreshDatasource(TableId::FeedbackList);
}

QCoro::Task<> DesktopMachineTaskActions::finishTask() {
    const QString taskId = _task.id.value_or(QString());
    if (taskId.isEmpty())
        co_return;
    const AfterChange after = _afterChange;
    ConfirmPostRequest::ContentBuilder content = [](QWidget* dialog, std::shared_ptr<JsonObject> parame,
                                                    const QString& message, std::function<void()>) {
        return machineTaskActionsFinishContent(dialog, std::move(parame), message);
    };
    auto asking = DaoUtils::postByUrl(MachineTaskActionRules::finishTaskPath(taskId),
                                      QStringLiteral("确认强制关闭该工单？"), JsonObject(),
                                      QStringLiteral("提示"), std::move(content));
    const std::optional<CommonMessage> reply = co_await std::move(asking);
    if (reply && reply->success && after) {
        auto changing = after();
        co_await std::move(changing);
    }
}

QCoro::Task<> DesktopMachineTaskActions::cancelFinishTask() {
    const QString taskId = _task.id.value_or(QString());
    if (taskId.isEmpty())
        co_return;
    const AfterChange after = _afterChange;
    auto asking = DaoUtils::postByUrl(MachineTaskActionRules::cancelFinishTaskPath(taskId),
                                      QStringLiteral("确认撤销强制关闭？"));
    const std::optional<CommonMessage> reply = co_await std::move(asking);
    if (reply && reply->success && after) {
        auto changing = after();
        co_await std::move(changing);
    }
}

QCoro::Task<> DesktopMachineTaskActions::showNodeGraph() {
    const QString itemId = _task.belongItemId.value_or(QString()).trimmed();
    if (itemId.isEmpty())
        co_return;
    QPointer<QWidget> ctx(context());
    ShowItemDialogRequest request;
    request.itemId = itemId;
    request.initCurNodeId =
        _task.nodeId ? _task.nodeId : (_task.stockNode ? _task.stockNode->id : std::nullopt);
    // After the menu or dialog that offered the entry has closed.
    QTimer frame;
    frame.setSingleShot(true);
    frame.start(0);
    co_await frame;
    if (!ctx || !isWidgetMounted(ctx))
        co_return;
    openShowItemDialog(ctx, request, DesktopWorkspaceControls::maybeOf(ctx));
}

void openShowItemDialog(QWidget* context, const ShowItemDialogRequest& request,
                        WorkspaceControlSourcePtr source) {
    const RoutePageContext page =
        machineTaskActionsScreen(QStringLiteral("ShowItemDialog"), QVariant::fromValue(request));
    openWorkspaceBusinessView(
        context, [page](QWidget* parent) { return router().screens().build(page, parent); },
        std::move(source));
}
