#pragma once

#include "components/desktop/product/node/node_form/node_form_frame.h"

#include <QCoroTask>
#include <QWidget>
#include <memory>

class BasicNodeForm;
class ItemVo;
class NodeVo;
class QVBoxLayout;

// The cutting and inspection node forms: one process step edited through the node's own
// fields, copied from the first step on opening and written back into its override on saving.
class SingleProcessNodeForm : public QWidget {
    Q_OBJECT
public:
    enum class Kind { cutting, check };
    SingleProcessNodeForm(NodeFormArgs args, Kind kind, QWidget* parent = nullptr);

    BasicNodeForm* frame() const { return _frame; }
    const std::shared_ptr<NodeVo>& node() const { return _node; }
    bool priceRight() const { return _priceRight; }
    // The reload of the stored node's steps, applied while the single-process fields are untouched.
    QCoro::Task<> reload();

Q_SIGNALS:
    void reloaded(bool applied);

private:
    void rebuild();
    void touch() { _touched = true; }

    NodeFormArgs _args;
    Kind _kind;
    std::shared_ptr<ItemVo> _product;
    std::shared_ptr<NodeVo> _node;
    node_form::VariantMap _variants;
    bool _priceRight = false;
    bool _touched = false;
    BasicNodeForm* _frame = nullptr;
};

// Factories of the registry.
QWidget* buildCuttingNodeForm(NodeFormArgs args, QWidget* parent);
QWidget* buildCheckNodeForm(NodeFormArgs args, QWidget* parent);
