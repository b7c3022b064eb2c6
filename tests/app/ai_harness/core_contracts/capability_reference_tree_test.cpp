#include "ai_harness/core/capability_reference_tree.h"

#include "contract_test_support.h"

namespace {

CapabilityReferenceChildListDefinition capabilityReferenceTreeTestList(
    const QString& key, int segment, CapabilityReferenceTreeDefinition nested = {}) {
    return {key, key, segment, true, std::move(nested)};
}

}  // namespace

TEST(CapabilityReferenceTreeTest, DefinitionRulesHoldWithinOneLevel) {
    using Lists = std::vector<CapabilityReferenceChildListDefinition>;
    const auto list = [](const QString& key, int segment, CapabilityReferenceTreeDefinition nested = {}) {
        return capabilityReferenceTreeTestList(key, segment, std::move(nested));
    };
    struct Case {
        const char* name;
        Lists lists;
        bool valid;
    };
    const Case cases[] = {
        {"empty", {}, true},
        {"two lists", {list("lines", 1), list("tags", 2)}, true},
        {"same segment on different levels",
         {list("lines", 1, CapabilityReferenceTreeDefinition({list("sub", 1)}))},
         true},
        {"repeated segment", {list("lines", 1), list("tags", 1)}, false},
        {"repeated source key", {list("lines", 1), {"lines", "other", 2, false, {}}}, false},
        {"repeated output key", {list("lines", 1), {"other", "lines", 2, false, {}}}, false},
        {"segment 0", {list("lines", 0)}, false},
        {"empty source key", {{"", "lines", 1, false, {}}}, false},
        {"empty output key", {{"lines", "", 1, false, {}}}, false},
        {"output key calls", {{"lines", "calls", 1, false, {}}}, false},
        {"output key reference", {{"lines", "reference", 1, false, {}}}, false},
        {"output key record_query_groups", {{"lines", "record_query_groups", 1, false, {}}}, false},
        {"fault on a nested level",
         {list("lines", 1, CapabilityReferenceTreeDefinition({list("a", 2), list("b", 2)}))},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CapabilityReferenceTreeDefinition definition(c.lists);
        EXPECT_EQ(contractThrown<ArgumentError>([&] { definition.validate(); }),
                  c.valid ? QStringLiteral("<no exception>")
                          : QStringLiteral("Invalid Capability reference tree definition"));
    }
}

TEST(CapabilityReferenceTreeTest, NodesDefaultToEmptyAndShareTheirData) {
    const CapabilityReferenceTreeNode empty;
    EXPECT_TRUE(empty.object().isEmpty());
    EXPECT_FALSE(empty.sourceId());
    EXPECT_TRUE(empty.childLists().isEmpty());

    const CapabilityReferenceTreeNode child(
        {.sourceId = JsonArray{"dispatch", 7}, .object = {{"code", "D7"}}});
    const CapabilityReferenceTreeNode parent(
        {.object = {{"code", "P"}},
         .operations = {BoundOperationDeclaration{"dispatch.view.detail", std::any(7)}},
         .childLists = {{QStringLiteral("lines"), {child}}}});
    const CapabilityReferenceTreeNode copy = parent;
    ASSERT_EQ(copy.childLists().value(QStringLiteral("lines")).size(), 1);
    EXPECT_EQ(*copy.childLists().value(QStringLiteral("lines")).at(0).sourceId(),
              JsonValue(JsonArray{"dispatch", 7}));
    EXPECT_EQ(std::any_cast<int>(copy.operations().at(0).target), 7);
}

TEST(CapabilityReferenceTreeTest, OriginsAreNamedByTheirValueNames) {
    EXPECT_EQ(capabilityReferenceOrigins().name(CapabilityReferenceOrigin::businessSelectionNode),
              QStringLiteral("businessSelectionNode"));
    EXPECT_EQ(capabilityReferenceOrigins().fromName(u"viewObject"), CapabilityReferenceOrigin::viewObject);
    EXPECT_EQ(capabilityReferenceOrigins().entries().size(), 17u);
}
