#pragma once

#include "model/dispatch/task_schedule_change_log_vo.h"

#include <QCoroTask>
#include <optional>
#include <vector>

// Reads the log of resource assignment changes of one work task.
class TaskScheduleChangeLogDao {
public:
    // In the server's order; empty without a task id or when no list came back. Elements
    // that are not objects are skipped; an entry of the wrong shape fails the call.
    static QCoro::Task<std::vector<TaskScheduleChangeLogVo>> selectTaskScheduleChangeLogs(
        std::optional<QString> taskId);
};
