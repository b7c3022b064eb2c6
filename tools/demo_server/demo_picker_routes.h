#pragma once

class FakeMesServer;

// What the master-data pickers call: quick add of master data, the batches a node handed
// on to a next node, and picture uploads. Records live for the server's lifetime.
void installDemoPickerRoutes(FakeMesServer& server);
