#pragma once

#include "model/biz/node_type.h"

#include <QColor>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class NodeVo;
class ProductViewState;
class QWidget;

// How a new node relates to the node it is created from; the code is the position.
enum class NodeCreationRelation { newPart = 0, next = 1, independent = 2, branch = 3, previous = 4 };

// The display facts of one node type.
struct NodeInformation {
    QString label;
    // None allows every relation.
    std::optional<QSet<int>> allowedRelations;
    char32_t icon = 0;
    // The glyph comes from the toolkit's standard icons rather than the app's own font.
    bool toolkitIcon = false;
    QColor mainColor;
    QColor backgroundColor;

    bool allows(NodeCreationRelation relation) const {
        return !allowedRelations || allowedRelations->contains(static_cast<int>(relation));
    }
    bool isUnknown() const { return label == QStringLiteral("未知"); }
};

// One node type's definition: its information and the form that adds or modifies its nodes.
class NodeDefinition {
public:
    using SaveCallback = std::function<void(std::shared_ptr<NodeVo> node, std::function<void(bool)> stored)>;
    using FormBuilder = QWidget* (*)(ProductViewState*, std::shared_ptr<NodeVo>, SaveCallback, QWidget*);
    explicit NodeDefinition(NodeInformation information, FormBuilder form = nullptr)
        : _information(std::move(information)), _form(form) {}
    virtual ~NodeDefinition() = default;
    NodeDefinition(const NodeDefinition&) = delete;
    NodeDefinition& operator=(const NodeDefinition&) = delete;

    const NodeInformation& information() const { return _information; }
    // The form content, built anew on each call; null while the type has no form yet.
    virtual QWidget* getNodeForm(ProductViewState* viewState, std::shared_ptr<NodeVo> node,
                                 SaveCallback onSaved, QWidget* parent) const;

private:
    NodeInformation _information;
    FormBuilder _form;
};

// The registry of node types: immutable definitions, one per type, and the unknown type.
class NodeFactory {
public:
    static const NodeDefinition& createNode(std::optional<NodeType> type);
    // Exact, case-sensitive wire name; any other text (or none) gives the unknown type.
    static const NodeDefinition& createNode(const std::optional<QString>& typeName);
    static const NodeInformation& getInformation(std::optional<NodeType> type) {
        return createNode(type).information();
    }
    static const NodeInformation& getInformation(const std::optional<QString>& typeName) {
        return createNode(typeName).information();
    }
    static const NodeDefinition& emptyNode();
};
