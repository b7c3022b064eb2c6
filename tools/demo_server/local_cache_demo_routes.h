#pragma once

#include <QString>

class FakeMesServer;

// The local-cache protocol of the demo server: shared master data (users, roles) and a
// small consistent data set per tenant (1 and 2), read from data/local_cache.json. Every
// record of a source carries its own revision, so heads, change pages and snapshots agree.
void installLocalCacheDemoRoutes(FakeMesServer& server, const QString& dataFile);
