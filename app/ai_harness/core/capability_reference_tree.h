#pragma once

#include "ai_harness/core/bound_operation_declaration.h"
#include "ai_harness/core/business_resolution.h"
#include "utils/enum_table.h"
#include "utils/json_value.h"

#include <QList>
#include <QMap>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

struct CapabilityReferenceChildListDefinition;

// What a published reference stands for. The values ending in "Node" mark objects inside
// a tree below a root of the named kind.
enum class CapabilityReferenceOrigin {
    input,
    form,
    formNode,
    query,
    queryNode,
    result,
    resultRow,
    resultNode,
    summary,
    summaryNode,
    businessSelection,
    businessSelectionNode,
    history,
    historyNode,
    view,
    viewObject,
    viewNode,
};
const EnumTable<CapabilityReferenceOrigin>& capabilityReferenceOrigins();

// Which child lists the nodes of a tree carry, in order. The empty definition is the common case.
class CapabilityReferenceTreeDefinition {
public:
    CapabilityReferenceTreeDefinition();
    explicit CapabilityReferenceTreeDefinition(
        std::vector<CapabilityReferenceChildListDefinition> childLists);

    const std::vector<CapabilityReferenceChildListDefinition>& childLists() const { return *_childLists; }
    bool isEmpty() const;

    // ArgumentError "Recursive Capability reference tree definition" or
    // "Invalid Capability reference tree definition" (empty or reserved keys, a segment
    // below 1, a source key, output key or segment repeated within one definition).
    void validate() const;

    // Output keys a list may not use: the runtimes write these into every projected row.
    static bool isReservedOutputKey(QStringView key);

private:
    std::shared_ptr<const std::vector<CapabilityReferenceChildListDefinition>> _childLists;
};

struct CapabilityReferenceChildListDefinition {
    QString sourceKey;  // key in a node's child lists
    QString outputKey;  // key of the projected rows in the parent's map
    int segment = 1;    // the list's reference is the parent's, ".", and this number
    // Every row gets a reference even without bound operations (form child lists).
    bool referenceableRows = false;
    CapabilityReferenceTreeDefinition nested;
};

struct CapabilityReferenceTreeNodeData;

// One object of a result tree, built by an adapter. Immutable; copies share their data.
class CapabilityReferenceTreeNode {
public:
    CapabilityReferenceTreeNode();
    explicit CapabilityReferenceTreeNode(CapabilityReferenceTreeNodeData data);

    const QMap<QString, BusinessCandidateScope>& businessScopes() const;
    // Stable identity (a text, or a pair as a JSON list): rows keep their reference across evaluations.
    const std::optional<JsonValue>& sourceId() const;
    const JsonObject& operands() const;
    const JsonObject& object() const;
    const QList<BoundOperationDeclaration>& operations() const;
    const QList<DirectOperationDeclaration>& directOperations() const;
    const QMap<QString, QList<CapabilityReferenceTreeNode>>& childLists() const;
    const QMap<QString, QList<BoundOperationDeclaration>>& childListBindings() const;
    const QMap<QString, QList<DirectOperationDeclaration>>& childListDirectOperations() const;

private:
    std::shared_ptr<const CapabilityReferenceTreeNodeData> _data;
};

// The fields of a node; build one with designated initialisers.
struct CapabilityReferenceTreeNodeData {
    QMap<QString, BusinessCandidateScope> businessScopes{};
    std::optional<JsonValue> sourceId{};
    JsonObject operands{};
    JsonObject object{};
    QList<BoundOperationDeclaration> operations{};
    QList<DirectOperationDeclaration> directOperations{};
    QMap<QString, QList<CapabilityReferenceTreeNode>> childLists{};
    QMap<QString, QList<BoundOperationDeclaration>> childListBindings{};
    QMap<QString, QList<DirectOperationDeclaration>> childListDirectOperations{};
};
