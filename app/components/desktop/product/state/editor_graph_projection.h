#pragma once

#include "model/biz/item_vo.h"

#include <QHash>
#include <QString>
#include <memory>
#include <vector>

class NodeVo;

// The product's graph as the canvas and the editor see it: hidden predecessors cut away,
// one row per visible path, and the primary occurrence of every node id.
struct EditorGraphProjection {
    // What it was built from, compared by identity.
    const ItemVo* item = nullptr;
    const std::vector<ItemVo::NodePath>* paths = nullptr;
    int mode = 0;
    std::vector<ItemVo::NodePath> visiblePaths;
    QHash<QString, std::shared_ptr<NodeVo>> nodesById;

    bool isEmpty() const;
};

// Builds the projection of the paths; marks `repeated` and `predecessorHidden` on the nodes.
EditorGraphProjection buildEditorGraphProjection(const std::vector<ItemVo::NodePath>& paths);

// Writes the layout fields (row, column, successor, children, last-in-path) of the visible
// nodes; every node of `allPaths` loses its successor and children first. Alignment 1 moves
// each node to the column left of its successor, settling successors before their feeders.
// Gives the node whose id is `selectId` (the last one met), if any.
std::shared_ptr<NodeVo> applyGraphLayout(const std::vector<ItemVo::NodePath>& allPaths,
                                         const EditorGraphProjection& projection, int alignment,
                                         const std::optional<QString>& selectId = std::nullopt);
