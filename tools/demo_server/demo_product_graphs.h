#pragma once

#include "utils/json_value.h"

#include <QString>
#include <vector>

// One demo product with its graph as the server sends it: node paths of stock rows.
struct DemoProductGraph {
    JsonObject item;  // id, name, code, typeId, sts, itemScore, realRootId, picPath
    std::vector<std::vector<JsonObject>> paths;
    bool pictures = true;  // the nodes' stock rows name pictures the demo serves
};

// The demo products of the product graph: three hand-shaped ones of 20 to 30 nodes
// (purchase starts, assemblies, nodes shared by two products, hidden predecessors, a
// virtual link, stock) and one generated product of `largeNodeCount` nodes in about 150
// paths with shared nodes and hidden predecessors. Deterministic.
std::vector<DemoProductGraph> demoProductGraphs(int largeNodeCount = 2000);
// Only the generated product.
DemoProductGraph demoLargeProductGraph(int nodeCount = 2000);

// The bare product map of a load reply; `stockRows` keeps the stock figures.
JsonObject demoProductGraphReply(const DemoProductGraph& product, bool stockRows);
// One stock total per path: its nodes, start and end, summed figures.
JsonArray demoProductStockSummaries(const DemoProductGraph& product);
