#pragma once

#include "utils/json_value.h"

#include <QDateTime>
#include <QList>

class FakeMesServer;

// About thirty work tasks around the demo products, timed against `now` (Beijing wall
// clock): production, assembly, purchase and outsourcing ones in every status, a running
// repair task, an agent-created one, overdue, due-soon and finished ones.
QList<JsonObject> demoWorkbenchTasks(const QDateTime& now);

// The workbench's task pages: "biz/benches/r/task_list.ajax", paged by "begin" and "pageSize"
// and filtered by type, managed area, node name, product and the two "unassigned" switches.
void installDemoWorkbenchRoutes(FakeMesServer& server);
