#pragma once

#include "utils/json_value.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

// What the production cards show beyond a node's plain stock: waiting, producible and repairing
// quantities, safety stock on purchases, batches with codes, quantities handed on, dispatch
// orders due past, within 72 hours and later (one of them a repair), drawing counts and node
// pictures. Deterministic per node id; deadlines are counted from `now`.
void demoNodeCardFigures(JsonObject& node, const QDateTime& now, bool pictures = true);

// The path below the picture host (no leading "/": the host ends with one) of a demo node's picture ("_mini"
// before the extension is its thumbnail); none for the nodes that go without one.
std::optional<QString> demoNodeCardPicturePath(const QString& nodeId);
// A PNG picture of `side` pixels in the node's own colours; the server's answer to both the
// picture and its thumbnail.
QByteArray demoNodeCardPicture(const QString& nodeId, int side);
