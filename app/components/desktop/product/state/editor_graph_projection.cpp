#include "components/desktop/product/state/editor_graph_projection.h"

#include "model/biz/node_vo.h"

#include <QSet>

bool EditorGraphProjection::isEmpty() const {
    for (const auto& path : visiblePaths) {
        if (!path.empty())
            return false;
    }
    return true;
}

EditorGraphProjection buildEditorGraphProjection(const std::vector<ItemVo::NodePath>& paths) {
    EditorGraphProjection out;
    out.paths = &paths;

    QSet<QString> hidden;
    for (const auto& path : paths) {
        for (const auto& node : path) {
            if (node && node->id && node->predecessorHidden)
                hidden.insert(*node->id);
        }
    }

    QHash<QString, std::shared_ptr<NodeVo>> all;
    for (const auto& path : paths) {
        for (const auto& node : path) {
            if (!node)
                continue;
            node->repeated = false;
            if (node->id && hidden.contains(*node->id))
                node->predecessorHidden = true;
        }
        for (auto it = path.rbegin(); it != path.rend(); ++it) {
            if (*it && (*it)->id && !all.contains(*(*it)->id))
                all.insert(*(*it)->id, *it);
        }
    }

    QHash<QString, QStringList> predecessors;
    QStringList roots;
    for (const auto& path : paths) {
        for (const auto& node : path) {
            if (!node || !node->id)
                continue;
            if (!node->nextNodeId || !all.contains(*node->nextNodeId))
                roots.append(*node->id);
            else
                predecessors[*node->nextNodeId].append(*node->id);
        }
    }

    QSet<QString> reachable;
    QStringList stack = roots;
    while (!stack.isEmpty()) {
        const QString id = stack.takeLast();
        if (reachable.contains(id))
            continue;
        reachable.insert(id);
        if (!hidden.contains(id))
            stack.append(predecessors.value(id));
    }

    for (const auto& path : paths) {
        qsizetype cut = -1;
        for (qsizetype i = qsizetype(path.size()) - 1; i >= 0; --i) {
            if (path[i] && path[i]->id && hidden.contains(*path[i]->id)) {
                cut = i;
                break;
            }
        }
        if (cut == -1 && !path.empty() && path.back() && path.back()->nextNodeId &&
            all.contains(*path.back()->nextNodeId)) {
            const QString& next = *path.back()->nextNodeId;
            if (hidden.contains(next) || !reachable.contains(next))
                continue;
        }
        qsizetype start = cut == -1 ? 0 : cut;
        while (start < qsizetype(path.size()) &&
               !(path[start] && path[start]->id && reachable.contains(*path[start]->id)))
            ++start;
        if (start < qsizetype(path.size()))
            out.visiblePaths.emplace_back(path.begin() + start, path.end());
    }

    for (const auto& path : out.visiblePaths) {
        for (auto it = path.rbegin(); it != path.rend(); ++it) {
            const auto& node = *it;
            if (!node || !node->id)
                continue;
            if (out.nodesById.contains(*node->id))
                node->repeated = true;
            else
                out.nodesById.insert(*node->id, node);
        }
    }
    return out;
}

std::shared_ptr<NodeVo> applyGraphLayout(const std::vector<ItemVo::NodePath>& allPaths,
                                         const EditorGraphProjection& projection, int alignment,
                                         const std::optional<QString>& selectId) {
    for (const auto& path : allPaths) {
        for (const auto& node : path) {
            if (node) {
                node->nextNode.reset();
                node->children.reset();
            }
        }
    }
    std::shared_ptr<NodeVo> selected;
    const auto& rows = projection.visiblePaths;
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto& path = rows[i];
        for (size_t j = 0; j < path.size(); ++j) {
            const auto& node = path[j];
            node->indexInPath = qint64(j);
            node->pathIndex = qint64(i);
            node->lastInPath = j + 1 == path.size();
            if (selectId && node->id == selectId)
                selected = node;
            if (!node->nextNodeId)
                continue;
            std::shared_ptr<NodeVo> next;
            if (j + 1 < path.size() && path[j + 1]->id == node->nextNodeId)
                next = path[j + 1];
            else
                next = projection.nodesById.value(*node->nextNodeId);
            if (node->nextNode.expired() && next && node->nextUnreal != QStringLiteral("Y")) {
                if (!next->children)
                    next->children.emplace();
                next->children->push_back(node);
            }
            node->nextNode = next;
        }
    }
    if (alignment == 1) {
        // A feeder is placed only after its successor has settled: repeat the pass until
        // nothing moves (columns only grow, so this ends; a broken, looping graph is bounded).
        size_t nodeCount = 0;
        for (const auto& path : rows)
            nodeCount += path.size();
        for (size_t pass = 0; pass <= nodeCount; ++pass) {
            bool moved = false;
            for (auto p = rows.rbegin(); p != rows.rend(); ++p) {
                for (auto it = p->rbegin(); it != p->rend(); ++it) {
                    const auto& node = *it;
                    const auto next = node->nextNode.lock();
                    if (next && next->indexInPath && node->indexInPath &&
                        *next->indexInPath - *node->indexInPath > 1) {
                        node->indexInPath = *next->indexInPath - 1;
                        moved = true;
                    }
                }
            }
            if (!moved)
                break;
        }
    }
    return selected;
}
