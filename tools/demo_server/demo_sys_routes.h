#pragma once

#include <QString>

class FakeMesServer;

// The system calls of the demo server: sign-in with a session cookie, sign-out, the
// SMS code, the user's details and tenants, the server dictionaries and the update
// check, seeded from data/sys.json.
void installDemoSysRoutes(FakeMesServer& server, const QString& dataFolder);
