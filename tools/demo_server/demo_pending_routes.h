#pragma once

#include "utils/json_value.h"

#include <QList>

class FakeMesServer;

// The nodes the workbench's "待派工序" lists: production, assembly, outsourcing and purchase
// nodes with child materials in every material state, urgencies from 0 to 1 and open tasks.
QList<JsonObject> demoPendingNodes();

// "biz/benches/r/list.ajax" (paged, filtered by type, managed area and node name) and
// "biz/benches/w/insert_task_batch.do" (purchase tasks for purchase nodes, each with a supplier).
void installDemoPendingRoutes(FakeMesServer& server);
