#include "ai_harness/core/capability_reference_tree.h"

#include "utils/errors.h"

#include <QSet>

namespace {

void capabilityReferenceTreeValidate(const std::vector<CapabilityReferenceChildListDefinition>& lists,
                                     QList<const void*>& path) {
    const void* self = &lists;
    if (path.contains(self))
        throw ArgumentError(QStringLiteral("Recursive Capability reference tree definition"));
    path.append(self);
    QSet<QString> sourceKeys;
    QSet<QString> outputKeys;
    QSet<int> segments;
    for (const CapabilityReferenceChildListDefinition& list : lists) {
        const bool valid = !list.sourceKey.isEmpty() && !list.outputKey.isEmpty() &&
                           !CapabilityReferenceTreeDefinition::isReservedOutputKey(list.outputKey) &&
                           list.segment >= 1 && !sourceKeys.contains(list.sourceKey) &&
                           !outputKeys.contains(list.outputKey) && !segments.contains(list.segment);
        if (!valid)
            throw ArgumentError(QStringLiteral("Invalid Capability reference tree definition"));
        sourceKeys.insert(list.sourceKey);
        outputKeys.insert(list.outputKey);
        segments.insert(list.segment);
        capabilityReferenceTreeValidate(list.nested.childLists(), path);
    }
    path.removeLast();
}

const CapabilityReferenceTreeNodeData& capabilityReferenceTreeEmptyNode() {
    static const CapabilityReferenceTreeNodeData empty;
    return empty;
}

}  // namespace

const EnumTable<CapabilityReferenceOrigin>& capabilityReferenceOrigins() {
    using O = CapabilityReferenceOrigin;
    static const EnumTable<O> table{
        {O::input, QStringLiteral("input"), 0, {}},
        {O::form, QStringLiteral("form"), 1, {}},
        {O::formNode, QStringLiteral("formNode"), 2, {}},
        {O::query, QStringLiteral("query"), 3, {}},
        {O::queryNode, QStringLiteral("queryNode"), 4, {}},
        {O::result, QStringLiteral("result"), 5, {}},
        {O::resultRow, QStringLiteral("resultRow"), 6, {}},
        {O::resultNode, QStringLiteral("resultNode"), 7, {}},
        {O::summary, QStringLiteral("summary"), 8, {}},
        {O::summaryNode, QStringLiteral("summaryNode"), 9, {}},
        {O::businessSelection, QStringLiteral("businessSelection"), 10, {}},
        {O::businessSelectionNode, QStringLiteral("businessSelectionNode"), 11, {}},
        {O::history, QStringLiteral("history"), 12, {}},
        {O::historyNode, QStringLiteral("historyNode"), 13, {}},
        {O::view, QStringLiteral("view"), 14, {}},
        {O::viewObject, QStringLiteral("viewObject"), 15, {}},
        {O::viewNode, QStringLiteral("viewNode"), 16, {}},
    };
    return table;
}

CapabilityReferenceTreeDefinition::CapabilityReferenceTreeDefinition()
    : CapabilityReferenceTreeDefinition(std::vector<CapabilityReferenceChildListDefinition>{}) {}

CapabilityReferenceTreeDefinition::CapabilityReferenceTreeDefinition(
    std::vector<CapabilityReferenceChildListDefinition> childLists)
    : _childLists(std::make_shared<const std::vector<CapabilityReferenceChildListDefinition>>(
          std::move(childLists))) {}

bool CapabilityReferenceTreeDefinition::isEmpty() const {
    return _childLists->empty();
}

bool CapabilityReferenceTreeDefinition::isReservedOutputKey(QStringView key) {
    static const QStringList reserved{QStringLiteral("reference"),
                                      QStringLiteral("operations"),
                                      QStringLiteral("calls"),
                                      QStringLiteral("input_values"),
                                      QStringLiteral("source_graph"),
                                      QStringLiteral("node_operation_groups"),
                                      QStringLiteral("record_query_groups")};
    return reserved.contains(key);
}

void CapabilityReferenceTreeDefinition::validate() const {
    QList<const void*> path;
    capabilityReferenceTreeValidate(*_childLists, path);
}

CapabilityReferenceTreeNode::CapabilityReferenceTreeNode() = default;

CapabilityReferenceTreeNode::CapabilityReferenceTreeNode(CapabilityReferenceTreeNodeData data)
    : _data(std::make_shared<const CapabilityReferenceTreeNodeData>(std::move(data))) {}

const QMap<QString, BusinessCandidateScope>& CapabilityReferenceTreeNode::businessScopes() const {
    return (_data ? *_data : capabilityReferenceTreeEmptyNode()).businessScopes;
}

const std::optional<JsonValue>& CapabilityReferenceTreeNode::sourceId() const {
    return (_data ? *_data : capabilityReferenceTreeEmptyNode()).sourceId;
}

const JsonObject& CapabilityReferenceTreeNode::operands() const {
    return (_data ? *_data : capabilityReferenceTreeEmptyNode()).operands;
}

const JsonObject& CapabilityReferenceTreeNode::object() const {
    return (_data ? *_data : capabilityReferenceTreeEmptyNode()).object;
}

const QList<BoundOperationDeclaration>& CapabilityReferenceTreeNode::operations() const {
    return (_data ? *_data : capabilityReferenceTreeEmptyNode()).operations;
}

const QList<DirectOperationDeclaration>& CapabilityReferenceTreeNode::directOperations() const {
    return (_data ? *_data : capabilityReferenceTreeEmptyNode()).directOperations;
}

const QMap<QString, QList<CapabilityReferenceTreeNode>>& CapabilityReferenceTreeNode::childLists() const {
    return (_data ? *_data : capabilityReferenceTreeEmptyNode()).childLists;
}

const QMap<QString, QList<BoundOperationDeclaration>>& CapabilityReferenceTreeNode::childListBindings()
    const {
    return (_data ? *_data : capabilityReferenceTreeEmptyNode()).childListBindings;
}

const QMap<QString, QList<DirectOperationDeclaration>>&
CapabilityReferenceTreeNode::childListDirectOperations() const {
    return (_data ? *_data : capabilityReferenceTreeEmptyNode()).childListDirectOperations;
}
