#include "model/machine_status/machine_task_load_vo.h"

MachineTaskLoadVo MachineTaskLoadVo::empty(const QString& machineId) {
    MachineTaskLoadVo load;
    load.machineId = machineId;
    return load;
}
