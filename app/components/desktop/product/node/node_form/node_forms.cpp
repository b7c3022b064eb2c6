#include "components/desktop/product/node/node_form/node_forms.h"

#include "components/desktop/product/node/node_form/outsource_node_form.h"
#include "components/desktop/product/node/node_form/production_node_form.h"
#include "components/desktop/product/node/node_form/purchase_node_form.h"
#include "components/desktop/product/node/node_form/purchase_node_replacement.h"
#include "components/desktop/product/node/node_form/single_process_node_form.h"

namespace {

NodeFormArgs nodeFormsArgs(ProductViewState* viewState, std::shared_ptr<NodeVo> node,
                           NodeDefinition::SaveCallback onSaved) {
    NodeFormArgs args;
    args.viewState = viewState;
    args.node = std::move(node);
    args.onSaved = nodeFormSaveHandler(std::move(onSaved));
    args.intent = pendingNodeFormIntent(viewState);
    return args;
}

}  // namespace

namespace node_forms {

QWidget* purchase(ProductViewState* viewState, std::shared_ptr<NodeVo> node,
                  NodeDefinition::SaveCallback onSaved, QWidget* parent) {
    return new PurchaseNodeForm(nodeFormsArgs(viewState, std::move(node), std::move(onSaved)),
                                purchaseNodeReplacement(viewState), parent);
}

QWidget* production(ProductViewState* viewState, std::shared_ptr<NodeVo> node,
                    NodeDefinition::SaveCallback onSaved, QWidget* parent) {
    return new ProductionNodeForm(nodeFormsArgs(viewState, std::move(node), std::move(onSaved)),
                                  ProductionNodeForm::Kind::production, parent);
}

QWidget* outsource(ProductViewState* viewState, std::shared_ptr<NodeVo> node,
                   NodeDefinition::SaveCallback onSaved, QWidget* parent) {
    return new OutsourceNodeForm(nodeFormsArgs(viewState, std::move(node), std::move(onSaved)), parent);
}

QWidget* assemble(ProductViewState* viewState, std::shared_ptr<NodeVo> node,
                  NodeDefinition::SaveCallback onSaved, QWidget* parent) {
    return new ProductionNodeForm(nodeFormsArgs(viewState, std::move(node), std::move(onSaved)),
                                  ProductionNodeForm::Kind::assemble, parent);
}

QWidget* cutting(ProductViewState* viewState, std::shared_ptr<NodeVo> node,
                 NodeDefinition::SaveCallback onSaved, QWidget* parent) {
    return buildCuttingNodeForm(nodeFormsArgs(viewState, std::move(node), std::move(onSaved)), parent);
}

QWidget* check(ProductViewState* viewState, std::shared_ptr<NodeVo> node,
               NodeDefinition::SaveCallback onSaved, QWidget* parent) {
    return buildCheckNodeForm(nodeFormsArgs(viewState, std::move(node), std::move(onSaved)), parent);
}

}  // namespace node_forms
