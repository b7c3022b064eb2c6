#pragma once

#include "components/desktop/product/node_evo/motion/node_evo_animated_quantity.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <memory>

// The animated figures of one painted card: a figure registers when the card first paints it
// and stays registered while the card lives, so an operation's impacts reach it.
class NodeEvoCardMotions : public QObject {
    Q_OBJECT
public:
    explicit NodeEvoCardMotions(NodeEvoQuantityMotionCoordinator* coordinator, QObject* parent = nullptr);

    // What the figure shows now for its resting value.
    NodeEvoQuantityFrame frame(const NodeQuantityKey& key, const Decimal& value,
                               std::optional<Decimal> step = {});

Q_SIGNALS:
    void repaintRequested();

private:
    QPointer<NodeEvoQuantityMotionCoordinator> _coordinator;
    QHash<NodeQuantityKey, NodeEvoAnimatedQuantity*> _figures;
};
