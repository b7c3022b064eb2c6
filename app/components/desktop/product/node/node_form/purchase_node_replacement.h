#pragma once

#include "components/desktop/product/node/node_form/node_form_logic.h"
#include "components/desktop/product/node/node_form/purchase_node_form.h"

#include <optional>

class ProductViewState;

// The editor's pending creation of the view, for the forms' title verb: none without a view
// or while no creation is under way.
std::optional<NodeFormCreationIntent> pendingNodeFormIntent(ProductViewState* viewState);

// The purchase form's replacement of a graph node by a reference to another purchase node:
// the view's own, which writes only while no other node edit has started meanwhile. False
// once the view is gone.
PurchaseNodeForm::ReplacePurchaseNode purchaseNodeReplacement(ProductViewState* viewState);
