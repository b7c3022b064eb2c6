#pragma once

#include <QString>
#include <functional>
#include <utility>
#include <vector>

class FakeMesServer;
class JsonObject;

// Every shelf of the demo boards with its area id, as the board shows it now.
using DemoBoardShelfReader = std::function<std::vector<std::pair<QString, JsonObject>>()>;
// Posts a business event (topic, event type, scope) on the event stream's thread.
using DemoBoardEventPost = std::function<void(QString, QString, JsonObject)>;

// The demo's tag reconciliation: one task at a time. A started task stays "RUNNING" for
// three task reads (the client polls), then completes with about 40 anomaly groups built
// from the lots on the board's shelves: conflicts and uncovered stock in the large area,
// a few in the other areas and a few without a location. Groups and their tags are paged
// (30 a page); ignore, restore, recheck, recheck-all and abandon change the task. Every
// status change goes out as "tag-reconciliation" "status.changed". A recheck of every
// fourth group of a kind finds it settled: it answers none and the group leaves the task.
void installDemoReconciliationRoutes(FakeMesServer& server, DemoBoardShelfReader shelves,
                                     DemoBoardEventPost post);
