#pragma once

class NodeOperationOpeners;

// Lets the node cards open the purchase, outsourcing, picking and stock-out forms. Registered
// after the production report: an outsourcing node's "入库" opens the outsourcing form.
void registerFlowFormOpeners(NodeOperationOpeners& openers);
