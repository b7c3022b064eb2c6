#pragma once

#include "model/biz/task_vo.h"

#include <QVariantMap>
#include <optional>

struct RoutePageContext;

// The task a task screen ("UpdateTaskForm", "EditTaskScheduleForm", "TaskSetupExecutionForm")
// is opened for. Openers hand it in three shapes: a map with the task as JSON text and/or its
// id (cards, mobile pages), the board's task request, or route arguments with the id (the tag
// dialog).
struct TaskScreenInput {
    std::optional<TaskVo> task;
    std::optional<QString> taskId;
    QVariantMap values;  // the map it came in, for screen-specific keys
};

TaskScreenInput taskScreenInputOf(const RoutePageContext& context);
