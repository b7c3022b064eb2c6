// The page's side of a tag reconciliation: the start dialog, the remedies the tray offers for
// an anomaly group, and leaving the run.
#include "pages/desktop/machine_status/machine_status_page.h"

#include "components/common/machine_status/machine_status_controller.h"
#include "components/common/machine_status/machine_task_action_rules.h"
#include "components/common/machine_status/tag_reconciliation_presentation.h"
#include "components/desktop/common/dialog_chrome.h"
#include "components/desktop/navigation/workspace_controls.h"
#include "components/desktop/product/forms/production_report_update_rows.h"
#include "components/desktop/product/tag/biz_tag_stock_bind_dialog.h"
#include "dao/common_dao.h"
#include "model/biz/stock_vo.h"
#include "pages/desktop/machine_status/views/desktop_tag_reconciliation_start.h"
#include "pages/desktop/machine_status/views/machine_status_dialog_surface.h"
#include "utils/detached_task.h"
#include "utils/info_utils.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {

QCoro::Task<QVariant> machineStatusReconciliationLoad(QPointer<MachineStatusPage> page, QString nodeId,
                                                      QString itemId,
                                                      std::shared_ptr<std::shared_ptr<StockVo>> out) {
    if (itemId.isEmpty()) {
        InfoUtils::warning(QStringLiteral("异常组缺少所属物料，无法打开节点操作"));
        co_return QVariant(false);
    }
    // The node id goes into the query encoded.
    auto loading = CommonDao::load(MachineTaskActionRules::stockLoadPath(nodeId));
    const std::optional<JsonObject> reply = co_await std::move(loading);
    if (!page)
        co_return QVariant(false);
    // The node comes bare or inside a reply envelope.
    const std::optional<JsonObject> node = ProductionReportUpdateRows::nodeMapOf(reply);
    if (!node) {
        InfoUtils::warning(QStringLiteral("节点信息加载失败"));
        co_return QVariant(false);
    }
    *out = std::make_shared<StockVo>(StockVo::fromJson(JsonValue(*node)));
    co_return QVariant(true);
}

QWidget* machineStatusExitReconciliationDialog(qint64 unresolved, QWidget* parent) {
    auto* dialog = new QWidget(parent);
    dialog->setObjectName(QStringLiteral("tag-reconciliation-exit-dialog"));
    setMachineStatusDialogSurface(dialog);
    dialog->setMaximumSize(368, 756);
    auto* column = new QVBoxLayout(dialog);
    CommonDialogTitle::Config title;
    title.title = QStringLiteral("退出标签核对");
    title.onClose = [dialog] { completeWorkspaceControl(dialog, false); };
    column->addWidget(new CommonDialogTitle(std::move(title), dialog));
    auto* text = new QLabel(TagReconciliationPageRules::exitConfirmText(unresolved), dialog);
    text->setObjectName(QStringLiteral("tag-reconciliation-exit-text"));
    text->setWordWrap(true);
    column->addWidget(text);
    CommonDialogButton::Config buttons;
    buttons.cancelText = QStringLiteral("继续处理");
    buttons.onCancel = [dialog] { completeWorkspaceControl(dialog, false); };
    buttons.submitText = QStringLiteral("放弃并退出");
    buttons.onSubmit = [dialog] { completeWorkspaceControl(dialog, true); };
    column->addWidget(new CommonDialogButton(std::move(buttons), dialog));
    return dialog;
}

}  // namespace

QCoro::Task<> MachineStatusPage::showStartTagReconciliationDialog() {
    const std::vector<BasicLocalVoPtr> candidates = TagReconciliationPageRules::startCandidates(
        _env.managedAreas ? _env.managedAreas() : std::vector<BasicLocalVoPtr>{},
        _env.fetchAuthIds ? _env.fetchAuthIds() : std::nullopt);
    if (candidates.empty()) {
        InfoUtils::warning(QStringLiteral("没有可核对的辖区"));
        co_return;
    }
    QStringList candidateIds;
    for (const BasicLocalVoPtr& area : candidates)
        candidateIds.append(area->id.value_or(QString()));
    const QStringList selection = TagReconciliationPageRules::preselection(
        _env.readReconciliationAreaIds ? _env.readReconciliationAreaIds() : QStringList(), candidateIds);
    QPointer<MachineStatusPage> self(this);
    const WorkspaceControlSourcePtr source = factorySource();
    // Live refreshes of the canvas wait until the run has been asked for.
    struct LeaseEnd {
        QPointer<MachineStatusPage> page;
        std::optional<qint64> lease;
        ~LeaseEnd() {
            if (page)
                page->controller()->endForegroundRefreshBlocker(lease);
        }
    } end{self, _controller->beginForegroundRefreshBlocker(true)};
    LocalBLoC* dictionary = _env.managedAreaDictionary ? _env.managedAreaDictionary() : nullptr;
    WorkspaceContentBuilder builder = [candidates, selection, dictionary,
                                       clock = _env.clock](QWidget* parent) -> QWidget* {
        return new DesktopTagReconciliationStartDialog(candidates, selection, dictionary, *clock, parent);
    };
    const std::optional<QVariant> answer = co_await showBlockedDialog(std::move(builder));
    const auto stillHere = [&] { return self && (!source || source->alive()); };
    if (!stillHere() || !answer || answer->typeId() != QMetaType::QStringList)
        co_return;
    const QStringList chosen = answer->toStringList();
    // Stored before the start is sent; a failed write is ignored.
    if (_env.writeReconciliationAreaIds)
        _env.writeReconciliationAreaIds(chosen);
    if (!stillHere())
        co_return;
    auto starting = _controller->startTagReconciliation(chosen);
    co_await std::move(starting);
}

QCoro::Task<> MachineStatusPage::confirmExitTagReconciliation() {
    const MachineStatusBoardState& s = _controller->state();
    if (!s.isReconciliationMode())
        co_return;
    QPointer<MachineStatusPage> self(this);
    const qint64 unresolved =
        TagReconciliationPageRules::unresolvedCount(s.reconciliationCounts(), s.reconciliationTask());
    if (unresolved > 0) {
        WorkspaceContentBuilder builder = [unresolved](QWidget* parent) {
            return machineStatusExitReconciliationDialog(unresolved, parent);
        };
        const std::optional<QVariant> answer = co_await showBlockedDialog(std::move(builder), true);
        if (!self || !answer || !answer->toBool())
            co_return;
    }
    auto exiting = _controller->exitTagReconciliationMode();
    co_await std::move(exiting);
}

QCoro::Task<std::shared_ptr<StockVo>> MachineStatusPage::loadReconciliationStock(
    TagReconciliationGroup group) {
    auto out = std::make_shared<std::shared_ptr<StockVo>>();
    auto loading = machineStatusReconciliationLoad(this, group.nodeId,
                                                   group.belongItemId.value_or(QString()).trimmed(), out);
    co_await std::move(loading);
    co_return std::shared_ptr<StockVo>(*out);
}

QCoro::Task<std::shared_ptr<StockVo>> MachineStatusPage::loadReconciliationStockWithFeedback(
    TagReconciliationGroup group, QString text) {
    auto out = std::make_shared<std::shared_ptr<StockVo>>();
    std::function<QCoro::Task<QVariant>()> action = [page = QPointer<MachineStatusPage>(this), group, out] {
        return machineStatusReconciliationLoad(page, group.nodeId,
                                               group.belongItemId.value_or(QString()).trimmed(), out);
    };
    co_await runWithForegroundActionLoading(std::move(action), std::move(text));
    co_return std::shared_ptr<StockVo>(*out);
}

QCoro::Task<> MachineStatusPage::bindReconciliationTags(TagReconciliationGroup group) {
    QPointer<MachineStatusPage> self(this);
    const std::function<bool()> held = captureFactoryRequest();
    auto loading = loadReconciliationStockWithFeedback(group, QStringLiteral("正在加载标签绑定数据…"));
    const std::shared_ptr<StockVo> stock = co_await std::move(loading);
    if (!held() || !stock)
        co_return;
    auto build = _env.buildStockBindDialog;
    WorkspaceContentBuilder builder = [build, stock, group](QWidget* parent) -> QWidget* {
        if (build)
            return build(parent, stock, group);
        BizTagStockBindDialog::Services services = BizTagStockBindDialog::Services::fromApp(parent);
        services.close = [](QWidget* dialog, bool saved) { completeWorkspaceControl(dialog, saved); };
        return new BizTagStockBindDialog(
            stock, group.belongItemId.value_or(QString()),
            group.defaultBatch ? std::nullopt : std::optional<QString>(group.batchId), group.defaultBatch,
            std::move(services), parent);
    };
    const std::optional<QVariant> saved = co_await showBlockedDialog(std::move(builder));
    if (!self || !saved || !saved->toBool())
        co_return;
    auto rechecking = _controller->recheckTagReconciliationGroup(std::move(group));
    co_await std::move(rechecking);
}

QCoro::Task<> MachineStatusPage::adjustReconciliationNode(TagReconciliationGroup group) {
    QPointer<MachineStatusPage> self(this);
    const std::function<bool()> held = captureFactoryRequest();
    auto loading = loadReconciliationStockWithFeedback(group, QStringLiteral("正在加载节点盘点数据…"));
    const std::shared_ptr<StockVo> stock = co_await std::move(loading);
    if (!held() || !stock)
        co_return;
    if (!_env.hasPermission || !_env.hasPermission(QStringLiteral("biz_allocation_pw"), stock->managedAreaId,
                                                   QStringLiteral("inventory"))) {
        InfoUtils::warning(QStringLiteral("暂无该节点的盘点权限"));
        co_return;
    }
    if (!_env.buildInventoryDialog) {
        InfoUtils::warning(QStringLiteral("当前处理方式暂未接入表单"));
        co_return;
    }
    ReconciliationCountRequest request;
    request.itemId = group.belongItemId.value_or(QString()).trimmed();
    request.movementType = TagReconciliationPageRules::inventoryMovementType(group);
    request.stock = stock;
    request.quantity = group.differenceAmount;
    request.defaultBatch = TagReconciliationPageRules::countsAsDefaultBatch(group);
    if (!request.defaultBatch) {
        request.batchId = group.batchId;
        request.batchCode = group.batchCode.value_or(QString());
    }
    WorkspaceContentBuilder builder = [build = _env.buildInventoryDialog, request](QWidget* parent) {
        return build(parent, request);
    };
    const std::optional<QVariant> saved = co_await showBlockedDialog(std::move(builder));
    if (!self || !saved || !saved->toBool())
        co_return;
    auto rechecking = _controller->recheckTagReconciliationGroup(std::move(group));
    co_await std::move(rechecking);
}

QCoro::Task<> MachineStatusPage::openReconciliationNodeGraph(TagReconciliationGroup group) {
    const QString itemId = group.belongItemId.value_or(QString()).trimmed();
    if (itemId.isEmpty()) {
        InfoUtils::warning(QStringLiteral("异常组缺少所属物料，无法打开节点图"));
        co_return;
    }
    if (!_env.buildNodeGraph) {
        InfoUtils::warning(QStringLiteral("当前处理方式暂未接入表单"));
        co_return;
    }
    QPointer<MachineStatusPage> self(this);
    const WorkspaceControlSourcePtr source = factorySource();
    ReconciliationGraphRequest request;
    request.itemId = itemId;
    request.nodeId = group.nodeId;
    // Only the flag makes the default batch here: batch "0" stays as it is.
    request.defaultBatch = group.defaultBatch;
    if (!group.defaultBatch)
        request.batchId = group.batchId;
    request.batchCode = group.batchCode.value_or(QString());
    WorkspaceContentBuilder builder = [build = _env.buildNodeGraph, request](QWidget* parent) {
        return build(parent, request);
    };
    co_await showBlockedDialog(std::move(builder));
    // Rechecked whether or not the graph changed anything.
    if (!self || (source && !source->alive()))
        co_return;
    auto rechecking = _controller->recheckTagReconciliationGroup(std::move(group));
    co_await std::move(rechecking);
}
