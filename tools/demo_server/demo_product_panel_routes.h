#pragma once

class FakeMesServer;

// The product side panels of the demo: orders per product and node with finish and cancel,
// batch history pages, all movements of a batch, plan updates, attachments and drawings
// with real bytes, and a requirement run whose progress climbs over ten seconds. The batch
// detail itself comes from the stock routes.
void installDemoProductPanelRoutes(FakeMesServer& server);
