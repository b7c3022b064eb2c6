#pragma once

class FakeMesServer;

// The product graph's demo: the paged product list with scores, the bare product maps of
// both modes, stock totals, the production toolbar's posts, process-sheet data, and
// enabling and disabling products. Products of the stock demo data are served too.
void installDemoProductRoutes(FakeMesServer& server);
