#pragma once

#include "model/dispatch/task_setup_execution_vo.h"
#include "model/sys/common_message.h"

#include <QCoroTask>
#include <vector>

// Lists and saves the setup facts of work tasks through the common helpers.
class TaskSetupExecutionDao {
public:
    // The current facts of the task, or with `history` every revision. StateError
    // "执行事实读取未完成" when no list came back.
    static QCoro::Task<std::vector<TaskSetupExecutionVo>> list(QString taskId, bool history = false);
    // Sends exactly the members the server takes (nulls included) and returns its envelope.
    static QCoro::Task<CommonMessage> save(TaskSetupExecutionVo execution);

    // The list path of a task, the id encoded as a query component.
    static QString listPath(const QString& taskId, bool history);
    // The 13 members a save sends, in their order.
    static JsonObject saveBody(const TaskSetupExecutionVo& execution);
};
