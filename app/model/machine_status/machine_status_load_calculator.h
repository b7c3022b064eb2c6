#pragma once

#include "model/machine_status/machine_task_load_vo.h"

// How loaded a machine is by the tasks assigned to it.
class MachineStatusLoadCalculator {
public:
    // Tasks with a repeated id count once (the first one; tasks without an id all count).
    // A task's planned quantity is "realAmount", else "number", else 0; what remains is
    // that minus "finishAmount" where positive. The rate is remaining / total clamped
    // to 0..1, and 0 when nothing is planned. Never fails.
    static MachineTaskLoadVo calculate(const QString& machineId, const std::vector<TaskVo>& tasks);
};
