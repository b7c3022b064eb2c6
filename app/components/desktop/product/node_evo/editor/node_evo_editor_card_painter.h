#pragma once

#include "components/desktop/product/node_evo/editor/node_evo_editor_config.h"

#include <QRectF>
#include <QString>
#include <vector>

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

// A part of the card that explains itself on hover. Rich tips are HTML.
struct NodeEvoEditorCardTip {
    QRectF rect;
    QString text;
    bool rich = false;
};

// The card's chip row as laid out in rect (the shown labels and the hidden ones behind "+N"),
// and the tooltips of its parts, innermost last.
struct NodeEvoEditorCardChips {
    QRectF rect;
    NodeEvoEditorConfigPartition partition;
    std::vector<NodeEvoEditorCardTip> tips;

    // The tooltip at a point of the card; none over parts without one.
    const NodeEvoEditorCardTip* tipAt(QPointF point) const;
};

// Paints an editor card into rect (the frame draws border and selection around it) and returns
// its chip row; an empty rect when the card has none.
NodeEvoEditorCardChips paintNodeEvoEditorCard(QPainter& painter, const QRectF& rect, const NodeVo& node,
                                              const NodeEvoEditorCardInput& input);

// One dictionary record an editor card shows a name of.
struct NodeEvoEditorCardReference {
    QString dictionary;
    QString id;
    bool operator==(const NodeEvoEditorCardReference&) const = default;
};

// Every record the card of a node names (chips, managed area, units, creator), without
// repeats: the card is repainted when one of them changes and asks for those it lacks.
std::vector<NodeEvoEditorCardReference> nodeEvoEditorCardReferences(const NodeVo& node);
