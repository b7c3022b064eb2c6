#pragma once

#include "model/basic/local/machine_vo.h"
#include "model/basic/local/shelf_vo.h"
#include "model/machine_status/machine_area_layout_vo.h"
#include "model/machine_status/machine_area_region_vo.h"
#include "model/machine_status/machine_task_load_vo.h"
#include "model/machine_status/shelf_layout_group_vo.h"

#include <QStringList>
#include <map>
#include <vector>

// The board of one factory area, as one load reads it.
struct MachineStatusBoardData {
    MachineAreaLayoutVo areaLayout;
    std::vector<MachineAreaRegionVo> areaRegions;
    std::vector<MachineVo> machines;
    std::vector<ShelfLayoutGroupVo> shelfLayoutGroups;
    std::vector<ShelfVo> shelves;
    std::map<QString, MachineTaskLoadVo> loadByMachineId;
};

// A partial refresh of machines.
struct MachineStatusSnapshotData {
    std::vector<MachineVo> machines;
    std::map<QString, MachineTaskLoadVo> loadByMachineId;
    QStringList removedMachineIds;
};

// A partial refresh of shelves.
struct MachineStatusShelfSnapshotData {
    std::vector<ShelfVo> shelves;
};
