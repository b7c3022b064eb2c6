#pragma once

#include "components/desktop/product/node/node_factory.h"

#include <memory>

class NodeVo;
class ProductViewState;
class QWidget;

// The registry's form of each node type: the view state, the node to modify (none to add)
// and the editor's save callback. The dialog completes with the stored node.
namespace node_forms {

QWidget* purchase(ProductViewState* viewState, std::shared_ptr<NodeVo> node,
                  NodeDefinition::SaveCallback onSaved, QWidget* parent);
QWidget* production(ProductViewState* viewState, std::shared_ptr<NodeVo> node,
                    NodeDefinition::SaveCallback onSaved, QWidget* parent);
QWidget* outsource(ProductViewState* viewState, std::shared_ptr<NodeVo> node,
                   NodeDefinition::SaveCallback onSaved, QWidget* parent);
QWidget* assemble(ProductViewState* viewState, std::shared_ptr<NodeVo> node,
                  NodeDefinition::SaveCallback onSaved, QWidget* parent);
QWidget* cutting(ProductViewState* viewState, std::shared_ptr<NodeVo> node,
                 NodeDefinition::SaveCallback onSaved, QWidget* parent);
QWidget* check(ProductViewState* viewState, std::shared_ptr<NodeVo> node,
               NodeDefinition::SaveCallback onSaved, QWidget* parent);

}  // namespace node_forms
