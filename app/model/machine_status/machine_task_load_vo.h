#pragma once

#include "model/biz/task_vo.h"
#include "utils/decimal.h"

#include <QString>
#include <vector>

// The task load of one machine. It has no JSON form of its own.
struct MachineTaskLoadVo {
    QString machineId;
    std::vector<TaskVo> tasks;  // the machine's assigned tasks
    qint64 taskCount = 0;
    Decimal totalAmount;      // planned quantity of all tasks
    Decimal remainingAmount;  // quantity still to be produced
    double loadRate = 0;      // remaining share of the planned quantity, 0 to 1

    // No tasks, nothing planned.
    static MachineTaskLoadVo empty(const QString& machineId);
};
