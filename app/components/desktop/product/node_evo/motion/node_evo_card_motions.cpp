#include "components/desktop/product/node_evo/motion/node_evo_card_motions.h"

NodeEvoCardMotions::NodeEvoCardMotions(NodeEvoQuantityMotionCoordinator* coordinator, QObject* parent)
    : QObject(parent), _coordinator(coordinator) {}

NodeEvoQuantityFrame NodeEvoCardMotions::frame(const NodeQuantityKey& key, const Decimal& value,
                                               std::optional<Decimal> step) {
    NodeEvoAnimatedQuantity*& figure = _figures[key];
    if (!figure) {
        figure = new NodeEvoAnimatedQuantity(this);
        connect(figure, &NodeEvoAnimatedQuantity::repaintRequested, this,
                &NodeEvoCardMotions::repaintRequested);
        figure->setSource(_coordinator, key);
    }
    figure->setValue(value);
    figure->setStep(std::move(step));
    return figure->frame();
}
