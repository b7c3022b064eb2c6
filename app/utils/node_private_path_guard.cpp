#include "utils/node_private_path_guard.h"

#include <QHash>
#include <QSet>

bool NodePrivatePathGuard::hasBranch(const QStringList& pathNodeIds, const std::vector<Link>& links) {
    const QSet<QString> path(pathNodeIds.begin(), pathNodeIds.end());
    QHash<QString, QSet<QString>> targets;
    for (const auto& [from, to] : links) {
        if (!from || !to || !path.contains(*from))
            continue;
        QSet<QString>& seen = targets[*from];
        seen.insert(*to);
        if (seen.size() >= 2)
            return true;
    }
    return false;
}
