#pragma once

#include "components/desktop/product/node/node_form/node_form_frame.h"

#include <QCoroTask>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class BasicNodeForm;
class ItemVo;
class NodeVo;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

// The purchase nodes a purchase node may reference: loaded once, filtered locally, free
// ("未引用") ones deletable.
class SelectPurchaseNode : public QWidget {
    Q_OBJECT
public:
    SelectPurchaseNode(std::shared_ptr<NodeVo> picked, std::function<void(std::shared_ptr<NodeVo>)> onChanged,
                       std::optional<QString> excludedId, double height = 400, QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    const std::vector<std::shared_ptr<NodeVo>>& nodes() const { return _nodes; }
    // The nodes shown for the search text, in loaded order.
    std::vector<std::shared_ptr<NodeVo>> visibleNodes() const;
    QLineEdit* searchInput() const { return _search; }
    void setPicked(std::shared_ptr<NodeVo> picked);
    QCoro::Task<> deleteFreeNode(std::shared_ptr<NodeVo> node);

Q_SIGNALS:
    void loaded();
    void deleteFinished();

private:
    QCoro::Task<> loadNodes();
    void rebuildList();

    std::shared_ptr<NodeVo> _picked;
    std::function<void(std::shared_ptr<NodeVo>)> _onChanged;
    std::optional<QString> _excludedId;
    std::vector<std::shared_ptr<NodeVo>> _nodes;
    bool _loading = true;
    QLineEdit* _search;
    QWidget* _listHost;
    QVBoxLayout* _listLayout;
};

// The purchase node form: the material's own fields ("新增/编辑") or a reference to another
// purchase node of the tenant ("引用").
class PurchaseNodeForm : public QWidget {
    Q_OBJECT
public:
    // Replaces a purchase node of the graph by another (the view's replacement).
    using ReplacePurchaseNode =
        std::function<QCoro::Task<bool>(std::shared_ptr<NodeVo> origin, std::shared_ptr<NodeVo> replacement)>;
    PurchaseNodeForm(NodeFormArgs args, ReplacePurchaseNode replace, QWidget* parent = nullptr);

    BasicNodeForm* frame() const { return _frame; }
    const std::shared_ptr<NodeVo>& node() const { return _node; }
    int mode() const { return _mode; }
    void setMode(int mode);
    SelectPurchaseNode* picker() const { return _picker; }
    const std::shared_ptr<NodeVo>& picked() const { return _picked; }

private:
    QWidget* buildEditContent();
    QWidget* buildReferenceContent();
    QCoro::Task<bool> handleSave(std::shared_ptr<NodeVo> node);

    NodeFormArgs _args;
    ReplacePurchaseNode _replace;
    std::shared_ptr<ItemVo> _product;
    std::shared_ptr<NodeVo> _node;
    std::optional<QString> _originId;
    node_form::VariantMap _variants;
    int _mode = 0;
    std::shared_ptr<NodeVo> _picked;
    BasicNodeForm* _frame = nullptr;
    QPushButton* _editToggle = nullptr;
    QPushButton* _referenceToggle = nullptr;
    QVBoxLayout* _modeLayout = nullptr;
    QWidget* _editContent = nullptr;
    SelectPurchaseNode* _picker = nullptr;
};
