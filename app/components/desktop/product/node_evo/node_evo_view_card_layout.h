#pragma once

#include "components/desktop/product/node/node_card_style.h"
#include "model/biz/node_type.h"

#include <QRectF>
#include <QString>
#include <optional>
#include <vector>

class NodeVo;

// One keyed section of a view card, in the card's own canvas units (origin at its top left).
struct NodeEvoCardSection {
    QString key;
    QRectF rect;
    double radius = 0;  // of the section's frame; 0 without one
};

// Which sections a production view card shows, where, and how high: the cards only compose,
// so this is all a card decides before its sections paint.
struct NodeEvoViewCardLayout {
    QString card;  // the class name of the card, for the tests and element keys
    QSizeF cell;
    std::vector<NodeEvoCardSection> sections;
    int visibleButtons = 0;

    const NodeEvoCardSection* find(const QString& key) const;
};

// cardSizeStyle 0 horizontal, any other but the table style vertical.
NodeEvoViewCardLayout nodeEvoViewCardLayout(int cardSizeStyle, CardLevel level, std::optional<NodeType> type,
                                            bool smallIdentityHasContent);

// Whether the small card has anything to say in its identity band: a part name, a managed area
// or a unit, or the warning that a part feeding an assembly has no part name.
bool nodeEvoSmallIdentityHasContent(const NodeVo& node, std::optional<NodeType> successorType);
