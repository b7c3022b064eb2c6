#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class FakeMesServer;

// Puts tags on shelves in the tag store (one shelf id for all tags, else one per tag; an
// empty id takes the tag off its shelf); answers how many tags it knows and moved.
using DemoTagShelfMove = std::function<int(const QStringList& tagIds, const QStringList& shelfIds)>;

// The production tags of the demo tenant: the tags of data/stock.json and data/tags.json
// in one store that the tag screens read and change (load, fetch with creation of new
// cards and QR numbers, save, reset, shelf and quantity changes) and the stock path of a
// node; the children of a node, customer shipments and returns against its stock and the
// batches a physical route may choose. Installed after the stock routes, whose read-only
// tag lookups it replaces. The shelf move is given to the board routes, which own the
// shelf write and show the moved tags.
DemoTagShelfMove installDemoTagRoutes(FakeMesServer& server,
                                      const QString& tagsFile = QStringLiteral(TARNO_DEMO_TAGS_DATA),
                                      const QString& stockFile = QStringLiteral(TARNO_DEMO_TAG_STOCK_DATA));
