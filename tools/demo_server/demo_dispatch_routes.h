#pragma once

#include <QString>

class FakeMesServer;

// Dispatch, calendar, release and external-cycle data of the demo tenant, read from
// data/dispatch.json: resource warnings of the demo tasks (one faulty machine, one partial
// calendar), setup executions with their history, schedule change logs, a calendar with its
// bindings, an exception and availability, release stages, context, summary and receipt of a
// demo run, and external cycles. Writes are kept in memory with their revisions, so records
// can be looked up again by id or request key.
void installDemoDispatchRoutes(FakeMesServer& server,
                               const QString& dataFile = QStringLiteral(TARNO_DEMO_DISPATCH_DATA));
