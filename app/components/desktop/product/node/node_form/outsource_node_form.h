#pragma once

#include "components/desktop/product/node/node_form/node_form_frame.h"

#include <QWidget>
#include <memory>

class BasicNodeForm;
class ItemVo;
class NodeVo;

// The outsourcing node form: the production form's fields with a warehouse, the part name
// required, and no process route.
class OutsourceNodeForm : public QWidget {
    Q_OBJECT
public:
    explicit OutsourceNodeForm(NodeFormArgs args, QWidget* parent = nullptr);
    BasicNodeForm* frame() const { return _frame; }
    const std::shared_ptr<NodeVo>& node() const { return _node; }

private:
    NodeFormArgs _args;
    std::shared_ptr<ItemVo> _product;
    std::shared_ptr<NodeVo> _node;
    node_form::VariantMap _variants;
    BasicNodeForm* _frame = nullptr;
};
