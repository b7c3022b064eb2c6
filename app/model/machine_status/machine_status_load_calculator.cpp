#include "model/machine_status/machine_status_load_calculator.h"

#include <QSet>
#include <algorithm>

MachineTaskLoadVo MachineStatusLoadCalculator::calculate(const QString& machineId,
                                                         const std::vector<TaskVo>& tasks) {
    MachineTaskLoadVo load;
    load.machineId = machineId;
    QSet<QString> seen;
    for (const TaskVo& task : tasks) {
        if (task.id) {
            if (seen.contains(*task.id))
                continue;
            seen.insert(*task.id);
        }
        load.tasks.push_back(task);
    }
    load.taskCount = static_cast<qint64>(load.tasks.size());
    for (const TaskVo& task : load.tasks) {
        const Decimal planned = task.realAmount ? *task.realAmount : task.number.value_or(Decimal());
        load.totalAmount += planned;
        const Decimal open = planned - task.finishAmount.value_or(Decimal());
        if (open > Decimal())
            load.remainingAmount += open;
    }
    if (!load.totalAmount.isZero())
        load.loadRate = std::clamp((load.remainingAmount / load.totalAmount).toDouble(), 0.0, 1.0);
    return load;
}
