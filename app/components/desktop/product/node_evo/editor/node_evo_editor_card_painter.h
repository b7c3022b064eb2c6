#pragma once

#include "components/desktop/product/node_evo/editor/node_evo_editor_config.h"

#include <QRectF>

class NodeVo;
class QPainter;

// What an editor card paints besides the node: its size and style, the dictionaries its names
// come from, and the chip widths it shares with the other cards of the canvas.
struct NodeEvoEditorCardInput {
    NodeEvoEditorCardKind kind = NodeEvoEditorCardKind::full;
    bool vertical = false;  // card style 1; any other style draws the horizontal cards
    QString typeName;       // the type information's display name, the badge's tooltip
    NodeEvoDictionaryLookup lookup;
    NodeEvoTextWidthCache* widths = nullptr;
};

// The card's chip row as laid out in rect: the shown labels and the hidden ones behind "+N".
struct NodeEvoEditorCardChips {
    QRectF rect;
    NodeEvoEditorConfigPartition partition;
};

// Paints an editor card into rect (the frame draws border and selection around it) and returns
// its chip row; an empty rect when the card has none.
NodeEvoEditorCardChips paintNodeEvoEditorCard(QPainter& painter, const QRectF& rect, const NodeVo& node,
                                              const NodeEvoEditorCardInput& input);
