#pragma once

#include <QString>
#include <functional>

class FakeMesServer;

// The stock correction and customer-supplied material writes of the demo tenant: transfers,
// defect returns and rollbacks, inventories, repair starts and results. Each request is
// checked as the real server would (pairs, signs, required keys) and booked on a ledger of
// stock changes per node and stock type, which the demo keeps for the run.
// Returns the reader of the booked change of one node's stock type so far.
using DemoStockCorrectionBalance = std::function<QString(const QString& nodeId, int stockType)>;
DemoStockCorrectionBalance installDemoStockCorrectionRoutes(FakeMesServer& server);
