#pragma once

#include <QString>

class FakeMesServer;

// Safety stock of the demo tenant, kept in memory: every stock node has a state (the
// bearing its recorded setting and rounds), writes under "qum/safety_stock/w/" store a
// receipt under their request key and raise the node's revision, and load_by_request
// answers from those receipts. The first save of the check node "n-check" is stored but
// its reply is lost, so the dialog shows its confirmation step.
void installDemoSafetyStockRoutes(FakeMesServer& server,
                                  const QString& recordsFile = QStringLiteral(TARNO_DEMO_RECORDS_DATA),
                                  const QString& stockFile = QStringLiteral(TARNO_DEMO_STOCK_DATA));
