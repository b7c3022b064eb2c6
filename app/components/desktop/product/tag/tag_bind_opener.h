#pragma once

class NodeOperationOpeners;

// The node cards' "标签绑定": card issuing for the card's node.
void registerTagBindOpener(NodeOperationOpeners& openers);
