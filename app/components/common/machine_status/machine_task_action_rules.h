#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <vector>

class TaskVo;

// The actions a task card or row offers, in menu order.
enum class MachineTaskActionKind {
    schedule,           // "指派"
    update,             // "修改工单"
    report,             // "报工" or "入库"
    forceFinish,        // "强制关闭"
    pickMaterial,       // "领料"
    cancelFinish,       // "撤销关闭"
    repairRecords,      // "返修流转记录"
    productionRecords,  // "生产流转记录"
    processRecords,     // "员工加工记录"
    purchaseRecords,    // "采购记录"
    outsourceRecords,   // "委外记录"
    nodeGraph,          // "查看节点图"
};

struct MachineTaskAction {
    MachineTaskActionKind kind;
    QString label;
    bool operator==(const MachineTaskAction&) const = default;
};

// The user's task rights, read when the list is built.
struct MachineTaskActionRights {
    bool schedule = false;  // biz_task_schedule_w
    bool update = false;    // biz_task_fw
    bool finish = false;    // biz_task_f: force close and taking it back
};

class MachineTaskActionRules {
public:
    // The entries by the task's status, node type and the rights. Taking a force close back
    // needs the force-close right too (the server checks it anyway).
    static std::vector<MachineTaskAction> actions(const TaskVo& task, const MachineTaskActionRights& rights);
    // The node type that decides: the stock node's type; none without a stock node.
    static QString nodeType(const TaskVo& task);
    static bool isRepair(const TaskVo& task);
    // Request paths with the id encoded as a query value.
    static QString finishTaskPath(const QString& taskId);
    static QString cancelFinishTaskPath(const QString& taskId);
    static QString stockLoadPath(const QString& nodeId);
    // The force-close parameters after the reason box changed: a blank reason sends none.
    static QMap<QString, QString> withFinishReason(QMap<QString, QString> params, const QString& reason);
    // Allocation type codes of the record lists.
    static QStringList repairAllocTypes();
    static QStringList productionAllocTypes();
};
