#pragma once

#include "components/desktop/product/node/node_card_style.h"
#include "components/desktop/product/node_evo/editor/node_evo_editor_card_painter.h"
#include "components/desktop/product/node_evo/node_evo_view_card_layout.h"
#include "components/desktop/product/node_evo/node_evo_view_card_painter.h"

#include <QHash>
#include <QPixmap>
#include <QRectF>
#include <QString>

class NodeVo;
class QPainter;

// Card shadows drawn once per look and stretched around each card (nine slices), so that
// no card pays for a blur when it paints.
class NodeCardShadowCache {
public:
    const QPixmap& shadow(double radius, double blur, const QColor& color);
    int size() const { return int(_cache.size()); }

private:
    QHash<QString, QPixmap> _cache;
};

// What the frame shows of a node besides its border.
struct NodeCardContent {
    QString typeLabel;
    QString name;
    QString detail;  // a second line (stock or unit); may be empty
    // Production view cards paint their sections instead of the header and detail line.
    std::optional<NodeEvoViewCardLayout> viewCard;
    NodeEvoViewCardInput viewInput;
    // Structure cards paint the editor card of their size and style instead.
    std::optional<NodeEvoEditorCardInput> editorCard;
    const NodeVo* editorNode = nullptr;
};

NodeCardContent nodeCardContent(const NodeVo& node, int mode);

// The frame of a card: shadow, white background, border in its shape, the common marker
// and, when `content` is given, the card's header and name. Returns what an editor card
// painted (its chips and tooltips); nothing for other cards.
NodeEvoEditorCardChips paintNodeCardFrame(QPainter& painter, const QRectF& rect,
                                          const NodeCardFrameLook& look, NodeCardShadowCache* shadows,
                                          const NodeEvoTypeStyle& style,
                                          const NodeCardContent* content = nullptr,
                                          CardLevel level = CardLevel::normal);
