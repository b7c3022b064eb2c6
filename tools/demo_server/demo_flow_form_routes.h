#pragma once

#include "demo_product_routes.h"

class FakeMesServer;

// The production reports of the demo tenant's turning node: the history list with today's
// totals, the cancel, and the process rows of a report with their correction; the purchase,
// outsourcing, picking, stock-out and scrap movements, kept as records of their nodes; with
// `moveStock` each stored movement also moves its node's stock by its signed count (a stock
// type other than 0 moves the defective stock), so the graph shows the save.
void installDemoFlowFormRoutes(FakeMesServer& server, DemoStockMove moveStock = {});
