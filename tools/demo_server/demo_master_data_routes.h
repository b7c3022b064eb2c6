#pragma once

#include <QString>

class FakeMesServer;

// The master-data lists of the demo: per kind a paged list (name and "simple#" conditions
// applied), load, insert, update, enable and disable, seeded per enterprise from the
// local-cache seed. A write answers with the record as stored (with its id and tenant);
// changes live as long as the server.
void installDemoMasterDataRoutes(FakeMesServer& server, const QString& localCacheFile);
