#pragma once

class FakeMesServer;

// What the production cards read beside the product graph: the products sharing a common
// node, and the node pictures with their "_mini" thumbnails (the client finds them when its
// picture host is this server).
void installDemoNodeCardRoutes(FakeMesServer& server);
