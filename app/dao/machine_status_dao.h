#pragma once

#include "model/biz/biz_tag_vo.h"
#include "model/biz/task_vo.h"
#include "model/machine_status/machine_status_board_data.h"
#include "model/machine_status/tag_reconciliation_models.h"
#include "model/sys/common_message.h"

#include <QCoroTask>
#include <QStringList>
#include <optional>
#include <vector>

class MachineAreaLayoutVo;
class MachineAreaRegionVo;
class MachineMaintenanceRecordVo;
class MachineVo;
class ShelfLayoutGroupVo;
class ShelfVo;

// The data port of the machine-status board. MachineStatusHttpDao is its one
// implementation; tests and the board controller may put another behind it.
class MachineStatusDao {
public:
    virtual ~MachineStatusDao() = default;

    // The board of one area. Identical loads in flight share one request.
    virtual QCoro::Task<MachineStatusBoardData> loadBoard(QString factoryAreaId,
                                                          bool includeShelves) const = 0;
    // The same without notices for a failing reply.
    virtual QCoro::Task<MachineStatusBoardData> loadBoardSilently(QString factoryAreaId,
                                                                  bool includeShelves) const = 0;

    virtual QCoro::Task<MachineStatusSnapshotData> loadMachineSnapshots(QString factoryAreaId,
                                                                        QStringList machineIds) const = 0;
    virtual QCoro::Task<MachineStatusSnapshotData> loadMachineSnapshotsSilently(
        QString factoryAreaId, QStringList machineIds) const = 0;

    virtual QCoro::Task<MachineStatusShelfSnapshotData> loadShelfSnapshots(QString factoryAreaId,
                                                                           QStringList shelfIds) const = 0;
    virtual QCoro::Task<MachineStatusShelfSnapshotData> loadShelfSnapshotsSilently(
        QString factoryAreaId, QStringList shelfIds) const = 0;

    // Tasks of the area not yet assigned to a machine.
    virtual QCoro::Task<std::vector<TaskVo>> loadUnassignedTasks(QString factoryAreaId,
                                                                 QStringList machineTypeIds) const = 0;
    // Tags not on any shelf; the board asks for 100.
    virtual QCoro::Task<std::vector<BizTagVo>> loadUnassignedShelfTags(qint64 limit) const = 0;

    // ---- Writes: each answers the server's envelope, whether it says success or not ----
    // Completes when the server answered; silent.
    virtual QCoro::Task<> notifyLayoutChange(QString factoryAreaId) const = 0;
    virtual QCoro::Task<CommonMessage> saveAreaLayout(MachineAreaLayoutVo layout) const = 0;
    virtual QCoro::Task<CommonMessage> saveAreaRegions(QString factoryAreaId,
                                                       std::vector<MachineAreaRegionVo> regions) const = 0;
    virtual QCoro::Task<CommonMessage> saveMachineLayouts(std::vector<MachineVo> machines) const = 0;
    virtual QCoro::Task<CommonMessage> saveShelfLayouts(QString factoryAreaId,
                                                        std::vector<ShelfLayoutGroupVo> shelfLayoutGroups,
                                                        std::vector<ShelfVo> shelves) const = 0;
    // The task copy already carries the target machine.
    virtual QCoro::Task<CommonMessage> assignTaskToMachine(QString machineId, TaskVo task) const = 0;
    virtual QCoro::Task<CommonMessage> reassignTaskToMachine(QString sourceMachineId, QString targetMachineId,
                                                             TaskVo task) const = 0;
    virtual QCoro::Task<CommonMessage> saveMachineStatusEvent(MachineMaintenanceRecordVo record) const = 0;
    virtual QCoro::Task<CommonMessage> updateShelfTags(QStringList tagIds, QStringList shelfIds) const = 0;

    // ---- Tag reconciliation ----
    virtual QCoro::Task<TagReconciliationTask> startTagReconciliation(QStringList managedAreaIds) const = 0;
    // Nothing when the reply's body is null.
    virtual QCoro::Task<std::optional<TagReconciliationTask>> loadLatestTagReconciliation() const = 0;
    virtual QCoro::Task<TagReconciliationTask> loadTagReconciliationTask(QString taskId) const = 0;
    virtual QCoro::Task<TagReconciliationPage<TagReconciliationGroup>> loadTagReconciliationGroups(
        TagReconciliationFilter filter, QString taskId, qint64 page = 1, qint64 pageSize = 30) const = 0;
    virtual QCoro::Task<std::vector<TagReconciliationGroup>> loadTagReconciliationCanvasGroups(
        QString factoryAreaId, QString taskId) const = 0;
    virtual QCoro::Task<TagReconciliationPage<BizTagVo>> loadTagReconciliationTags(QString taskId,
                                                                                   QString nodeId,
                                                                                   QString batchId,
                                                                                   qint64 page) const = 0;
    virtual QCoro::Task<TagReconciliationGroup> ignoreTagReconciliationGroup(QString taskId, QString nodeId,
                                                                             QString batchId) const = 0;
    virtual QCoro::Task<TagReconciliationGroup> restoreTagReconciliationGroup(QString taskId, QString nodeId,
                                                                              QString batchId) const = 0;
    // Nothing when the reply's body is null.
    virtual QCoro::Task<std::optional<TagReconciliationGroup>> recheckTagReconciliation(
        QString taskId, QString nodeId, QString batchId) const = 0;
    virtual QCoro::Task<TagReconciliationTask> recheckAllTagReconciliation(QString taskId) const = 0;
    // Not logged.
    virtual QCoro::Task<CommonMessage> abandonTagReconciliation(QString taskId) const = 0;
};
