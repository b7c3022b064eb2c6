#include "components/common/workbenches/work_order_card_actions.h"

#include "model/biz/stock_vo.h"
#include "model/biz/task_vo.h"

namespace {

QString workOrderActionsStockType(const TaskVo& task) {
    return task.stockNode && task.stockNode->type ? *task.stockNode->type : QString();
}

}  // namespace

QStringList WorkOrderCardActions::commonEntries(const TaskVo& task) {
    if (task.repairTask.value_or(false))
        return {QStringLiteral("变更记录"), QStringLiteral("指派日志"), QStringLiteral("返修流转记录")};
    const QString type = workOrderActionsStockType(task);
    const bool external = type == QLatin1String("Purchase") || type == QLatin1String("Outsource");
    QStringList entries{QStringLiteral("变更记录"), QStringLiteral("指派日志")};
    if (!external && task.groupNo)
        entries << QStringLiteral("准备与保留");
    if (!external)
        entries << QStringLiteral("生产流转记录") << QStringLiteral("员工加工记录");
    if (type == QLatin1String("Purchase"))
        entries << QStringLiteral("采购记录");
    if (type == QLatin1String("Outsource"))
        entries << QStringLiteral("委外记录");
    return entries;
}

WorkOrderCardActions WorkOrderCardActions::of(const TaskVo& task, const std::function<bool(const QString&)>& hasRight) {
    const auto right = [&](const char* code) { return hasRight && hasRight(QString::fromLatin1(code)); };
    WorkOrderCardActions actions;
    const QString sts = task.sts.value_or(QString());
    if (sts == QLatin1String("U")) {
        actions.buttons << QStringLiteral("提交");
        actions.submitDisabled = true;
    } else if (sts == QLatin1String("Y")) {
        if (right("biz_task_schedule_w") && task.processTemplateId && !task.processTemplateId->isEmpty())
            actions.buttons << QStringLiteral("指派");
        actions.reportButton = true;
        if (right("biz_task_f"))
            actions.menu << QStringLiteral("强制关闭");
        if (!task.repairTask.value_or(false) && workOrderActionsStockType(task) != QLatin1String("Purchase"))
            actions.menu << QStringLiteral("领料");
        if (right("biz_task_fw"))
            actions.menu << QStringLiteral("修改工单");
        actions.menu << commonEntries(task);
    } else if (sts == QLatin1String("F")) {
        actions.menu = commonEntries(task);
    } else if (sts == QLatin1String("E")) {
        // Reopening undoes a force close, so it needs the right that closing needs.
        if (right("biz_task_f"))
            actions.buttons << QStringLiteral("撤销关闭");
        actions.menu = commonEntries(task);
    }
    return actions;
}
