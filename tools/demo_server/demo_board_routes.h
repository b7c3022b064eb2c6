#pragma once

#include "demo_tag_routes.h"

#include <QString>
#include <functional>
#include <memory>

class FakeMesServer;
class JsonObject;
class QObject;

// Publishes a business event on the demo's event stream (topic, event type, scope).
using DemoEventPublisher = std::function<void(const QString&, const QString&, const JsonObject&)>;

// The machine-status board of the demo: area "fa-1" from the stock data and the large
// area "T1xFa01" (40 machines, regions, shelf groups and shelves), kept in memory. Writes
// change it and publish the matching event; every few seconds a machine's progress moves
// and its "factory-machine" event goes out. The timer is a child of `owner`. The board's
// shelf write replaces the tag routes' one and moves the tags in `moveTagShelves` too, so
// the tag reads see what the board shows. The shelf dialog's reads and saves put board shelves
// on their area's board; the master-data routes installed before keep the records they know.
void installDemoBoardRoutes(FakeMesServer& server, const QString& stockDataFile, DemoEventPublisher publish,
                            QObject* owner, DemoTagShelfMove moveTagShelves = {});

// The large area's board reply (tests and the benchmark read the same data).
JsonObject demoBoardLargeArea();
