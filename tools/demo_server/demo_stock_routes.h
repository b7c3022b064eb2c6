#pragma once

#include <QString>

class FakeMesServer;

// Stock rows, batches, tags, product nodes, tasks, orders, items and the
// machine-status board of the demo tenant, read from data/stock.json. Lookups follow
// the request's parameters (query or JSON body), so screens can move between records.
void installDemoStockRoutes(FakeMesServer& server,
                            const QString& dataFile = QStringLiteral(TARNO_DEMO_STOCK_DATA));
