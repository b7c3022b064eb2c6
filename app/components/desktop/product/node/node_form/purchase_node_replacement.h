#pragma once

#include "components/desktop/product/node/node_form/node_form_logic.h"
#include "components/desktop/product/node/node_form/purchase_node_form.h"

#include <optional>

class ProductViewState;

// The editor's pending creation of the view, for the forms' title verb (none until the view
// keeps one).
std::optional<NodeFormCreationIntent> pendingNodeFormIntent(ProductViewState* viewState);

// Replaces a purchase node of the open product by a reference to another purchase node:
// posts the replacement, warns when the server asks to review the relation, and refreshes
// the product while it is still the one shown.
PurchaseNodeForm::ReplacePurchaseNode purchaseNodeReplacement(ProductViewState* viewState);
