#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

// Keeps a private path linear: no node of the path may lead to two different nodes.
class NodePrivatePathGuard {
public:
    using Link = std::pair<std::optional<QString>, std::optional<QString>>;  // from, to

    // True as soon as one node of the path has links to two or more distinct nodes;
    // links with a missing end or starting outside the path are ignored.
    static bool hasBranch(const QStringList& pathNodeIds, const std::vector<Link>& links);
};
