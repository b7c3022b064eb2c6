#pragma once

class FakeMesServer;

// The production reports of the demo tenant's turning node: the history list with today's
// totals, the cancel, and the process rows of a report with their correction; the purchase,
// outsourcing, picking, stock-out and scrap movements, kept as records of their nodes.
void installDemoFlowFormRoutes(FakeMesServer& server);
