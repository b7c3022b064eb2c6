#pragma once

class FakeMesServer;

// What the node forms read beside the editor's writes: a node's process steps under a
// template (with the node's overrides), the purchase nodes a purchase node may reference, and
// the deletion of unreferenced ones. Records live for the server's lifetime.
void installDemoNodeFormRoutes(FakeMesServer& server);
