#pragma once

#include <QString>

class FakeMesServer;

// Installs the demo data set on the server: the static replies of routes.json and
// the routes with behaviour of their own. Each subsystem adds what its screens call.
void installDemoRoutes(FakeMesServer& server, const QString& dataFolder);
