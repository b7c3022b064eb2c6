#include "pages/desktop/workbenches/work_order_card_action_runner.h"

#include "components/common/machine_status/machine_task_action_rules.h"
#include "components/desktop/common/change_log_view.h"
#include "components/desktop/common/workspace_business_window.h"
#include "components/desktop/navigation/desktop_workspace_dialog.h"
#include "components/desktop/navigation/route_page_registry.h"
#include "components/desktop/navigation/router.h"
#include "components/desktop/navigation/workspace_controls.h"
#include "components/desktop/workbenches/task_schedule_change_log_dialog.h"
#include "dao/app_dio.h"
#include "dao/change_log_dao.h"
#include "model/biz/stock_vo.h"
#include "model/biz/task_vo.h"
#include "pages/desktop/machine_status/views/desktop_machine_task_actions.h"
#include "state/bloc_provider.h"
#include "state/user_detail_bloc.h"
#include "utils/detached_task.h"
#include "utils/errors.h"
#include "utils/info_utils.h"
#include "utils/json_writer.h"

#include <QCoroFuture>
#include <QPointer>
#include <optional>

namespace {

std::optional<MachineTaskActionKind> workOrderCardActionKind(const QString& entry) {
    using K = MachineTaskActionKind;
    static const std::pair<const char16_t*, K> kinds[] = {
        {u"修改工单", K::update},
        {u"领料", K::pickMaterial},
        {u"强制关闭", K::forceFinish},
        {u"撤销关闭", K::cancelFinish},
        {u"报工", K::report},
        {u"返修流转记录", K::repairRecords},
        {u"生产流转记录", K::productionRecords},
        {u"员工加工记录", K::processRecords},
        {u"采购记录", K::purchaseRecords},
        {u"委外记录", K::outsourceRecords},
    };
    for (const auto& [label, kind] : kinds) {
        if (entry == QStringView(label))
            return kind;
    }
    return std::nullopt;
}

bool workOrderCardCanSchedule() {
    BlocProvider* provider = BlocProvider::instance();
    return provider && provider->userDetailBLoC().hasResource(QStringLiteral("biz_task_schedule_w"));
}

}  // namespace

QCoro::Task<> runWorkOrderCardAction(QWidget* card, TaskVo task, QString entry, WorkOrderCardAfterChange afterChange) {
    QPointer<QWidget> context(card);
    if (!context)
        co_return;
    const WorkspaceControlSourcePtr source = DesktopWorkspaceControls::maybeOf(context);
    if (entry == QStringLiteral("变更记录")) {
        auto dao = std::make_shared<ChangeLogDao>(AppDio::instance());
        const std::optional<QString> id = task.id;
        ChangeLogController::Loader loader = [dao, id] { return dao->load(QStringLiteral("task"), id); };
        ChangeLogServices services = ChangeLogServices::app(BlocProvider::of(context), dao);
        openWorkspaceBusinessView(
            context, [loader, services](QWidget* parent) -> QWidget* { return new ChangeLogDialog(loader, services, parent); },
            source);
        co_return;
    }
    if (entry == QStringLiteral("指派日志")) {
        auto shared = std::make_shared<TaskVo>(task);
        openWorkspaceBusinessView(
            context, [shared](QWidget* parent) -> QWidget* { return new TaskScheduleChangeLogDialog(*shared, {}, {}, parent); },
            source);
        co_return;
    }
    if (entry == QStringLiteral("准备与保留")) {
        RoutePageContext page;
        page.screen = QStringLiteral("TaskSetupExecutionForm");
        QVariantMap extra;
        extra.insert(QStringLiteral("task"), JsonWriter::write(task.toJson()));
        extra.insert(QStringLiteral("writable"), workOrderCardCanSchedule());
        page.extra = extra;
        QFuture<QVariant> shown = showWorkspaceBusinessDialog(
            context, [page](QWidget* parent) { return router().screens().build(page, parent); }, true, source);
        try {
            co_await std::move(shown);
        } catch (const WorkspaceDialogUnavailable&) {
        }
        co_return;
    }
    const std::optional<MachineTaskActionKind> kind = workOrderCardActionKind(entry);
    if (!kind)
        co_return;
    // The board's task actions do the same work; a hidden one runs the entry on the card.
    std::function<bool(const QString&)> hasResource = [](const QString& right) {
        BlocProvider* provider = BlocProvider::instance();
        return provider && provider->userDetailBLoC().hasResource(right);
    };
    QPointer<DesktopMachineTaskActions> runner =
        new DesktopMachineTaskActions(std::move(task), context, std::move(afterChange), false, hasResource, context);
    runner->hide();
    auto running = runner->run(*kind);
    co_await std::move(running);
    if (runner)
        runner->deleteLater();
}

ActionLoadingButton::ActionLoadingButton(const TaskVo& task, Run run, QWidget* parent)
    : QPushButton(parent), _task(std::make_unique<TaskVo>(task)), _run(std::move(run)), _label(labelOf(task)) {
    setObjectName(QStringLiteral("work-order-report"));
    setProperty("filled", true);
    setStyleSheet(QStringLiteral("QPushButton{background:#3780F4;color:white;border:none;border-radius:4px;"
                                 "padding:3px 10px;}QPushButton:disabled{background:#9DBEF5;}"));
    setLoading(false);
    connect(this, &QPushButton::clicked, this, [this] { startDetached(press()); });
}

ActionLoadingButton::~ActionLoadingButton() = default;

QString ActionLoadingButton::labelOf(const TaskVo& task) {
    const QString type = MachineTaskActionRules::nodeType(task);
    return type == u"Purchase" || type == u"Outsource" ? QStringLiteral("入库") : QStringLiteral("报工");
}

void ActionLoadingButton::setLoading(bool loading) {
    _loading = loading;
    setEnabled(!loading);
    // The busy ring stands where the icon stands.
    setText((loading ? QStringLiteral("◌ ") : (_label == u"入库" ? QStringLiteral("⤓ ") : QStringLiteral("✎ "))) +
            _label);
}

QCoro::Task<> ActionLoadingButton::press() {
    if (_loading)
        co_return;
    if (!_task->stockNode || _task->stockNode->id.value_or(QString()).isEmpty()) {
        InfoUtils::error(QStringLiteral("节点数据异常，无法获取ID"));
        co_return;
    }
    QPointer<ActionLoadingButton> self(this);
    setLoading(true);
    try {
        if (_run) {
            auto running = _run();
            co_await std::move(running);
        }
    } catch (...) {
        const QString reason = describeError(std::current_exception());
        if (self)
            InfoUtils::error(QStringLiteral("加载节点详情发生异常: ") + reason);
    }
    if (self)
        self->setLoading(false);
}
