#include "components/common/machine_status/machine_task_action_rules.h"

#include "model/biz/stock_vo.h"
#include "model/biz/task_vo.h"

#include <QUrl>

namespace {

QString machineTaskActionQuery(const QString& path, const QString& key, const QString& value) {
    return path + u'?' + key + u'=' + QString::fromLatin1(QUrl::toPercentEncoding(value));
}

void machineTaskActionRecords(const TaskVo& task, std::vector<MachineTaskAction>& out) {
    using K = MachineTaskActionKind;
    if (MachineTaskActionRules::isRepair(task)) {
        out.push_back({K::repairRecords, QStringLiteral("返修流转记录")});
        return;
    }
    const QString type = MachineTaskActionRules::nodeType(task);
    if (type == u"Purchase") {
        out.push_back({K::purchaseRecords, QStringLiteral("采购记录")});
    } else if (type == u"Outsource") {
        out.push_back({K::outsourceRecords, QStringLiteral("委外记录")});
    } else {
        out.push_back({K::productionRecords, QStringLiteral("生产流转记录")});
        out.push_back({K::processRecords, QStringLiteral("员工加工记录")});
    }
}

void machineTaskActionNodeGraph(const TaskVo& task, std::vector<MachineTaskAction>& out) {
    if (!task.belongItemId.value_or(QString()).trimmed().isEmpty())
        out.push_back({MachineTaskActionKind::nodeGraph, QStringLiteral("查看节点图")});
}

}  // namespace

QString MachineTaskActionRules::nodeType(const TaskVo& task) {
    return task.stockNode ? task.stockNode->type.value_or(QString()) : QString();
}

bool MachineTaskActionRules::isRepair(const TaskVo& task) {
    return task.repairTask.value_or(false);
}

std::vector<MachineTaskAction> MachineTaskActionRules::actions(const TaskVo& task,
                                                               const MachineTaskActionRights& rights) {
    using K = MachineTaskActionKind;
    std::vector<MachineTaskAction> out;
    const QString sts = task.sts.value_or(QStringLiteral("Y"));
    const QString type = nodeType(task);
    if (sts == u"U") {
        machineTaskActionNodeGraph(task, out);
        return out;
    }
    if (sts == u"Y") {
        if (rights.schedule && task.processTemplateId)
            out.push_back({K::schedule, QStringLiteral("指派")});
        if (rights.update)
            out.push_back({K::update, QStringLiteral("修改工单")});
        out.push_back({K::report, type == u"Purchase" || type == u"Outsource" ? QStringLiteral("入库")
                                                                              : QStringLiteral("报工")});
        if (rights.finish)
            out.push_back({K::forceFinish, QStringLiteral("强制关闭")});
        if (!isRepair(task) && type != u"Purchase")
            out.push_back({K::pickMaterial, QStringLiteral("领料")});
    } else if (sts == u"E" && rights.finish) {
        out.push_back({K::cancelFinish, QStringLiteral("撤销关闭")});
    }
    machineTaskActionRecords(task, out);
    machineTaskActionNodeGraph(task, out);
    return out;
}

QString MachineTaskActionRules::finishTaskPath(const QString& taskId) {
    return machineTaskActionQuery(QStringLiteral("biz/benches/f/finish_task.do"), QStringLiteral("taskId"),
                                  taskId);
}

QString MachineTaskActionRules::cancelFinishTaskPath(const QString& taskId) {
    return machineTaskActionQuery(QStringLiteral("biz/benches/f/cancel_finish_task.do"),
                                  QStringLiteral("taskId"), taskId);
}

QString MachineTaskActionRules::stockLoadPath(const QString& nodeId) {
    return machineTaskActionQuery(QStringLiteral("biz/stock/r/load.ajax"), QStringLiteral("nodeId"), nodeId);
}

QMap<QString, QString> MachineTaskActionRules::withFinishReason(QMap<QString, QString> params,
                                                                const QString& reason) {
    const QString trimmed = reason.trimmed();
    if (trimmed.isEmpty())
        params.remove(QStringLiteral("forceFinishReason"));
    else
        params.insert(QStringLiteral("forceFinishReason"), trimmed);
    return params;
}

QStringList MachineTaskActionRules::repairAllocTypes() {
    return {QStringLiteral("CX"), QStringLiteral("RX")};
}

QStringList MachineTaskActionRules::productionAllocTypes() {
    return {QStringLiteral("CS"), QStringLiteral("RS"), QStringLiteral("CST"), QStringLiteral("RST")};
}
