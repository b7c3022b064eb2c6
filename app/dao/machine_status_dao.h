#pragma once

#include "model/biz/biz_tag_vo.h"
#include "model/biz/task_vo.h"
#include "model/machine_status/machine_status_board_data.h"

#include <QCoroTask>
#include <QStringList>
#include <vector>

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
};
