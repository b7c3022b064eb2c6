#pragma once

#include <QCoroTask>
#include <QList>

class StockVo;
class TaskVo;

// The process group numbers of a task's node, in the order of their first process; empty
// for a task without group, a node that is neither production nor assembly, or any failure
// of the read (it never fails). The node's processes come from `stock` when given, else
// from the task's node, else from the server.
QCoro::Task<QList<qint64>> loadTaskProcessGroups(TaskVo task, const StockVo* stock = nullptr);
