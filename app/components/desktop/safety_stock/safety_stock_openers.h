#pragma once

#include <functional>
#include <memory>

class ItemVo;
class NodeOperationOpeners;
class QWidget;

// Lets the node cards' "设置安全库存" open the settings of their node.
void registerSafetyStockOpeners(NodeOperationOpeners& openers);
// The batch page of the product toolbar's "设置安全库存".
QWidget* safetyStockBatchPage(std::shared_ptr<ItemVo> product, std::function<void()> saved, QWidget* parent);
