#pragma once

#include <functional>

class Decimal;
class FakeMesServer;
class QString;

// Moves a node's stock figure ("stockAmount", or "badAmount" for defective stock) by a signed
// amount; false for a node the demo does not hold.
using DemoStockMove = std::function<bool(const QString& nodeId, const Decimal& amount, bool bad)>;

// The product graph's demo: the paged product list with scores, the bare product maps of
// both modes, stock totals, the production toolbar's posts, process-sheet data, and
// enabling and disabling products. Products of the stock demo data are served too. The
// answer moves the figures the next loads answer.
DemoStockMove installDemoProductRoutes(FakeMesServer& server);
