#pragma once

#include <QString>

class FakeMesServer;

// The production tags of the demo tenant: the tags of data/stock.json and data/tags.json
// in one store that the tag screens read and change (load, fetch with creation of new
// cards and QR numbers, save, reset, shelf and quantity changes) and the stock path of a
// node. Installed after the stock routes, whose read-only tag lookups it replaces.
void installDemoTagRoutes(FakeMesServer& server,
                          const QString& tagsFile = QStringLiteral(TARNO_DEMO_TAGS_DATA),
                          const QString& stockFile = QStringLiteral(TARNO_DEMO_TAG_STOCK_DATA));
