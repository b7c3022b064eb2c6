#pragma once

#include <QString>

class FakeMesServer;

// The system calls of the demo server besides sign-in and sign-out: the SMS code, the
// signed-in user's details with the two demo enterprises, the server dictionaries and
// the update check, from data/demo_user.json and data/sys.json.
void installDemoSysRoutes(FakeMesServer& server, const QString& dataFolder);
