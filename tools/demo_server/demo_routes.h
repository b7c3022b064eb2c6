#pragma once

#include "demo_tag_routes.h"

#include <QString>

class FakeMesServer;

// Installs the demo data set on the server: the static replies of routes.json and
// the routes with behaviour of their own. Each subsystem adds what its screens call.
// Answers the tag store's shelf move for the board routes installed after it.
DemoTagShelfMove installDemoRoutes(FakeMesServer& server, const QString& dataFolder);
