#include "ai_harness/application/capability_reference_tree_projector.h"
#include "utils/errors.h"
#include "utils/json_writer.h"

#include "application_test_support.h"

#include <gtest/gtest.h>

namespace {

using Projector = CapabilityReferenceTreeProjector;

CapabilityReferenceTreeNode treeNode(JsonObject object, QList<BoundOperationDeclaration> operations = {},
                                     Projector::Children children = {}, JsonObject operands = {}) {
    return CapabilityReferenceTreeNode(CapabilityReferenceTreeNodeData{
        .operands = std::move(operands),
        .object = std::move(object),
        .operations = std::move(operations),
        .childLists = std::move(children),
    });
}

CapabilityReferenceTreeDefinition childrenList(bool addressable = false,
                                               CapabilityReferenceTreeDefinition nested = {}) {
    return CapabilityReferenceTreeDefinition({{"children", "children", 1, addressable, std::move(nested)}});
}

JsonArray projectorCallFacts(const JsonArray& entries, const QString& reference) {
    JsonArray facts;
    for (const JsonValue& entry : entries)
        facts.append(JsonObject{{"operation", entry}, {"source", reference}});
    return facts;
}

void projectorAcceptAll(const BoundOperationDeclaration&) {}
void projectorAcceptDirect(const DirectOperationDeclaration&) {}

CapabilityReferenceTreeProjection projectRow(const Projector::Children& children,
                                             const CapabilityReferenceTreeDefinition& definition,
                                             const Projector::Options& options = {}) {
    return Projector::project(projectorCallFacts, children, definition, CapabilityReferenceOrigin::resultNode,
                              "R5.2", projectorAcceptAll, projectorAcceptDirect, options);
}

QStringList draftSummary(const QList<CapabilityReferenceEntryDraft>& drafts) {
    QStringList out;
    for (const CapabilityReferenceEntryDraft& d : drafts)
        out << QStringLiteral("%1<%2 %3%4")
                   .arg(d.reference, d.parent.value_or("-"), d.addressable ? "addr" : "hidden",
                        d.carriesOperands ? "+operands" : "");
    return out;
}

// The batch-history example: one child list, a member with an operation and one without.
TEST(CapabilityReferenceTreeProjectorTest, ProjectsVisibleValuesAndDraftsOfAResultRow) {
    const Projector::Children children{
        {"children",
         {treeNode(JsonObject{{"batch", "B-1"}, {"qty", 3}},
                   {BoundOperationDeclaration{"material_batch.action.split", std::any(1)}}),
          treeNode(JsonObject{{"batch", "B-2"}, {"qty", 4}})}}};
    const CapabilityReferenceTreeProjection projection = projectRow(children, childrenList());
    EXPECT_EQ(
        JsonWriter::write(projection.values),
        R"({"children":[{"reference":"R5.2.1.1","batch":"B-1","qty":3,"operations":["material_batch.action.split"],)"
        R"("calls":[{"operation":"material_batch.action.split","source":"R5.2.1.1"}]},{"batch":"B-2","qty":4}]})");
    EXPECT_EQ(draftSummary(projection.entries),
              QStringList({"R5.2.1<R5.2 hidden", "R5.2.1.1<R5.2.1 addr", "R5.2.1.2<R5.2.1 hidden"}));
    for (const CapabilityReferenceEntryDraft& d : projection.entries)
        EXPECT_EQ(d.origin, CapabilityReferenceOrigin::resultNode);
    EXPECT_EQ(projection.operationIds, QStringList({"material_batch.action.split"}));
}

TEST(CapabilityReferenceTreeProjectorTest, NestedListsEnvelopesAndOrdinals) {
    const CapabilityReferenceTreeDefinition nested({{"rows", "rows", 3, true, {}}});
    const CapabilityReferenceTreeDefinition definition({{"members", "members", 2, true, nested}});
    const Projector::Children children{
        {"members",
         {treeNode(JsonObject{{"name", "甲"}}, {},
                   {{"rows", {treeNode(JsonObject{{"n", 1}}, {}, {}, {{"unit", "kg"}})}}}),
          treeNode(JsonObject{{"name", "乙"}})}}};
    Projector::Options options;
    options.childListBindings = {{"members", {BoundOperationDeclaration{"coordination.action.invite", {}}}}};
    options.childListEnvelope = [](const CapabilityReferenceChildListDefinition& list,
                                   const QString& reference, const JsonArray& entries,
                                   const JsonArray& members) -> JsonValue {
        return JsonObject{
            {"reference", reference}, {"list", list.outputKey}, {"operations", entries}, {"items", members}};
    };
    options.memberOrdinals =
        [](const QString&, const QList<CapabilityReferenceTreeNode>& members) -> std::optional<QList<int>> {
        return members.size() == 2 ? std::optional<QList<int>>({4, 9}) : std::nullopt;
    };
    const CapabilityReferenceTreeProjection projection = projectRow(children, definition, options);
    EXPECT_EQ(
        JsonWriter::write(projection.values),
        R"({"members":{"reference":"R5.2.2","list":"members","operations":["coordination.action.invite"],"items":[)"
        R"({"reference":"R5.2.2.4","name":"甲","rows":{"reference":"R5.2.2.4.3","list":"rows","operations":[],"items":[)"
        R"({"reference":"R5.2.2.4.3.1","n":1}]}},{"reference":"R5.2.2.9","name":"乙"}]}})");
    EXPECT_EQ(draftSummary(projection.entries),
              QStringList({"R5.2.2<R5.2 addr+operands", "R5.2.2.4<R5.2.2 addr+operands",
                           "R5.2.2.4.3<R5.2.2.4 addr+operands", "R5.2.2.4.3.1<R5.2.2.4.3 addr+operands",
                           "R5.2.2.9<R5.2.2 addr+operands"}));
    EXPECT_EQ(projection.entries.at(3).operands, (JsonObject{{"unit", "kg"}}));
    EXPECT_EQ(projection.operationIds, QStringList({"coordination.action.invite"}));
}

TEST(CapabilityReferenceTreeProjectorTest, ProjectionFaults) {
    const BoundOperationDeclaration split{"material_batch.action.split", {}};
    struct Case {
        const char* name;
        Projector::Children children;
        Projector::Options options;
        CapabilityReferenceTreeDefinition definition;
    };
    Projector::Options boundMissing;
    boundMissing.childListBindings = {{"children", {split}}};
    Projector::Options unknownBinding;
    unknownBinding.childListBindings = {{"other", {split}}};
    Projector::Options repeatedBinding;
    repeatedBinding.childListBindings = {{"children", {split, split}}};
    Projector::Options boundAndDirect;
    boundAndDirect.childListBindings = {{"children", {split}}};
    boundAndDirect.childListDirectOperations = {{"children", {DirectOperationDeclaration{split.operation}}}};
    const auto ordinals = [](QList<int> given) {
        Projector::Options o;
        o.memberOrdinals = [given](const QString&, const auto&) -> std::optional<QList<int>> {
            return given;
        };
        return o;
    };
    const Projector::Children two{
        {"children", {treeNode(JsonObject{{"a", 1}}), treeNode(JsonObject{{"a", 2}})}}};
    const QList<Case> cases = {
        {"unknown child key", {{"other", {}}}, {}, childrenList()},
        {"skipped list with bindings", {}, boundMissing, childrenList()},
        {"binding for unknown list", {{"children", {}}}, unknownBinding, childrenList()},
        {"repeated list binding", {{"children", {}}}, repeatedBinding, childrenList()},
        {"bound and direct on one list", {{"children", {}}}, boundAndDirect, childrenList()},
        {"repeated member operation",
         {{"children", {treeNode(JsonObject{}, {split, split})}}},
         {},
         childrenList()},
        {"reserved key calls", {{"children", {treeNode(JsonObject{{"calls", 1}})}}}, {}, childrenList()},
        {"reserved key source_graph",
         {{"children", {treeNode(JsonObject{{"source_graph", 1}})}}},
         {},
         childrenList()},
        {"key clashes with nested list",
         {{"children", {treeNode(JsonObject{{"children", 1}})}}},
         {},
         childrenList(false, childrenList())},
        {"repeated ordinals", two, ordinals({1, 1}), childrenList()},
        {"ordinal zero", two, ordinals({0, 1}), childrenList()},
        {"too few ordinals", two, ordinals({1}), childrenList()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(failureCodeOf([&] { projectRow(c.children, c.definition, c.options); }), "projection_error")
            << c.name;

    // Validator refusals propagate as the validator raises them.
    const auto refuse = [](const BoundOperationDeclaration&) {
        throw CapabilityFailure("operation_not_available");
    };
    EXPECT_EQ(failureCodeOf([&] {
                  Projector::project(projectorCallFacts, {{"children", {treeNode({}, {split})}}},
                                     childrenList(), CapabilityReferenceOrigin::resultNode, "R1.1", refuse,
                                     projectorAcceptDirect);
              }),
              "operation_not_available");
    // A list the node does not have: no key, no drafts.
    const CapabilityReferenceTreeProjection empty = projectRow({}, childrenList());
    EXPECT_TRUE(empty.values.isEmpty());
    EXPECT_TRUE(empty.entries.isEmpty());
}

TEST(CapabilityReferenceTreeProjectorTest, DefinitionChecks) {
    const CapabilityReferenceTreeDefinition shared = childrenList();
    // The same definition under two lists is fine.
    EXPECT_NO_THROW(Projector::validateDefinition(
        CapabilityReferenceTreeDefinition({{"a", "a", 1, false, shared}, {"b", "b", 2, false, shared}})));
    const QList<std::pair<const char*, CapabilityReferenceTreeDefinition>> invalid = {
        {"reserved field", CapabilityReferenceTreeDefinition({{"calls", "calls", 1, false, {}}})},
        {"segment 0", CapabilityReferenceTreeDefinition({{"a", "a", 0, false, {}}})},
        {"repeated segment",
         CapabilityReferenceTreeDefinition({{"a", "a", 1, false, {}}, {"b", "b", 1, false, {}}})},
        {"empty key", CapabilityReferenceTreeDefinition({{"", "a", 1, false, {}}})},
        {"nested repeat", childrenList(false, CapabilityReferenceTreeDefinition(
                                                  {{"x", "x", 1, false, {}}, {"x", "y", 2, false, {}}}))},
    };
    for (const auto& [name, definition] : invalid) {
        try {
            Projector::validateDefinition(definition);
            ADD_FAILURE() << name;
        } catch (const ArgumentError& error) {
            EXPECT_STREQ(error.what(), "Invalid Capability reference tree definition") << name;
        }
    }
}

}  // namespace
