#pragma once

#include <QString>

class FakeMesServer;

// The configuration area of the demo: members (current and former, their roles, area rights
// and responsibility), roles with their rights, and the creation of an enterprise. Seeded
// from data/config.json; changes live as long as the server.
void installDemoConfigRoutes(FakeMesServer& server, const QString& dataFolder);
