#include "ai_harness/core/shared_definition_index.h"

#include "ai_harness/core/shared_definitions.h"
#include "contract_test_support.h"

namespace {

// Content hashes computed independently (python: sha256 of the sorted-key compact text).
const char* const kQueryA =
    R"({"query":{"type":"a.query.list"},"definitions":[{"definition":"pending:eb538d16dc514089984b73e9b5721e1f24f34822c44ffd953929184082d74fdd","kind":"query","type":"a.query.list","contract":2,"base":{}}]})";
const char* const kQueryAInstance = R"({"query":{"type":"a.query.list","definition":"D1"}})";
const char* const kQueryB =
    R"({"query":{"type":"b.query.list","definition":"pending:a626b1cde2478943a078a2e94b2a0f621f65063ab3895850aba4a2ed567f97e5"},"definitions":[{"definition":"pending:a626b1cde2478943a078a2e94b2a0f621f65063ab3895850aba4a2ed567f97e5","kind":"query","type":"b.query.list","contract":2,"base":{}}]})";

JsonObject sharedDefinitionIndexTestQueryA() {
    JsonObject result = contractObject(kQueryA);
    JsonObject query = result.value(u"query").toObject();
    query.insert(QStringLiteral("definition"),
                 QStringLiteral("pending:eb538d16dc514089984b73e9b5721e1f24f34822c44ffd953929184082d74fdd"));
    result.insert(QStringLiteral("query"), query);
    return result;
}

JsonObject sharedDefinitionIndexTestForms() {
    return SharedDefinitions::forms(contractObject(
        R"({"forms":[{"type":"order.form.create","save_modes":["save"],
            "fields":{"customer":{"label":"客户","kind":"business","required":true,"value":null}},
            "lines":{"row_catalog":{"item":{"label":"产品","editable":true}},"rows":[{"item":"A"}]}}]})"));
}

}  // namespace

TEST(SharedDefinitionIndexTest, FirstDeclarationBecomesD1AndLaterCopiesAreDropped) {
    SharedDefinitionIndex index;
    const JsonObject first = index.publish(sharedDefinitionIndexTestForms());
    const JsonArray& declarations = first.value(u"definitions").toArray();
    ASSERT_EQ(declarations.size(), 1);
    EXPECT_EQ(declarations.at(0).toObject().value(u"definition"), JsonValue("D1"));
    EXPECT_EQ(first.value(u"forms").toArray().at(0).toObject().value(u"definition"), JsonValue("D1"));

    const JsonObject second = index.publish(sharedDefinitionIndexTestForms());
    EXPECT_FALSE(second.contains(u"definitions"));
    EXPECT_EQ(second.value(u"forms").toArray().at(0).toObject().value(u"definition"), JsonValue("D1"));

    const JsonObject other = index.publish(contractObject(kQueryB));
    EXPECT_EQ(other.value(u"query").toObject().value(u"definition"), JsonValue("D2"));
    EXPECT_EQ(index.definitions().keys(), (QStringList{QStringLiteral("D1"), QStringLiteral("D2")}));
}

TEST(SharedDefinitionIndexTest, ReplayedHistoryMustBeCommittedAndSequential) {
    SharedDefinitionIndex index;
    EXPECT_EQ(contractThrown<FormatException>([&] { index.replay(sharedDefinitionIndexTestQueryA()); }),
              QStringLiteral("Uncommitted definition in history"));

    const JsonObject stored = index.publish(sharedDefinitionIndexTestQueryA());
    SharedDefinitionIndex replayed;
    EXPECT_EQ(contractText(replayed.replay(stored)), contractText(stored));

    JsonObject d3 = contractObject(
        R"({"definitions":[{"definition":"D3","kind":"query","type":"c.query.list","contract":2,"base":{}}]})");
    EXPECT_EQ(contractThrown<FormatException>([&] { replayed.replay(d3); }),
              QStringLiteral("Nonsequential definition history"));
    // The failed replay changed nothing: D2 is still the next identity.
    JsonObject d2 = contractObject(
        R"({"definitions":[{"definition":"D2","kind":"query","type":"c.query.list","contract":2,"base":{}}]})");
    EXPECT_NO_THROW(replayed.replay(d2));
    JsonObject conflicting = contractObject(
        R"({"definitions":[{"definition":"D2","kind":"query","type":"c.query.list","contract":2,"base":{"x":1}}]})");
    EXPECT_EQ(contractThrown<FormatException>([&] { replayed.replay(conflicting); }),
              QStringLiteral("Conflicting definition"));
}

TEST(SharedDefinitionIndexTest, DeclarationShapesAndIdentitiesAreChecked) {
    struct Case {
        const char* result;
        const char* message;
    };
    const Case cases[] = {
        {R"({"definitions":{}})", "Invalid declarations"},
        {R"({"definitions":[1]})", "Invalid definition"},
        {R"({"definitions":[{"definition":"X1","kind":"query","type":"a","base":{}}]})",
         "Invalid definition identity"},
        {R"({"definitions":[{"definition":"D1","kind":"view","type":"a","base":{}}]})",
         "Invalid definition identity"},
        {R"({"definitions":[{"definition":"D1","kind":"query","type":"a","base":[]}]})",
         "Invalid definition identity"},
        {R"({"definitions":[{"definition":"pending:00","kind":"query","type":"a.query.list","contract":2,"base":{}}]})",
         "Invalid definition content identity"},
        {R"({"definitions":[{"definition":"D01","kind":"query","type":"a.query.list","contract":2,"base":{}}]})",
         "Invalid definition content identity"},
        {R"({"definitions":[{"definition":"D1\n","kind":"query","type":"a.query.list","contract":2,"base":{}}]})",
         "Invalid definition content identity"},
        {R"({"definitions":[{"definition":"Dbde3baa1478812f9","kind":"query","type":"a.query.list","contract":1,"base":{}}]})",
         "Invalid definition content identity"},
        {R"({"definitions":[{"definition":"D1","kind":"query","type":"a.query.list","contract":3,"base":{}}]})",
         "Invalid definition content identity"},
        {R"({"query":{"type":"a.query.list","definition":"D9"}})", "Missing or incompatible definition"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        SharedDefinitionIndex index;
        EXPECT_EQ(contractThrown<FormatException>([&] { index.publish(contractObject(c.result)); }),
                  QString::fromUtf8(c.message));
        EXPECT_TRUE(index.definitions().isEmpty());
    }
}

TEST(SharedDefinitionIndexTest, OlderContractIdentitiesAreAcceptedFromHistory) {
    SharedDefinitionIndex index;
    const JsonObject stored = contractObject(
        R"({"query":{"type":"a.query.list","definition":"Dbde3baa1478812f8"},"definitions":[{"definition":"Dbde3baa1478812f8","kind":"query","type":"a.query.list","contract":1,"base":{}}]})");
    EXPECT_EQ(contractText(index.replay(stored)), contractText(stored));
    // Contract-1 identities do not count for the sequence.
    EXPECT_EQ(index.publish(contractObject(kQueryB)).value(u"query").toObject().value(u"definition"),
              JsonValue("D1"));
}

TEST(SharedDefinitionIndexTest, InstancesMustMatchTheirDeclaration) {
    SharedDefinitionIndex index;
    index.publish(contractObject(kQueryA));
    // A form instance (it holds "fields") cannot point at a query declaration.
    EXPECT_EQ(contractThrown<FormatException>([&] {
                  index.publish(
                      contractObject(R"({"forms":[{"type":"a.query.list","fields":{},"definition":"D1"}]})"));
              }),
              QStringLiteral("Missing or incompatible definition"));
    EXPECT_EQ(contractText(index.publish(contractObject(kQueryAInstance)).value(u"query")),
              R"({"type":"a.query.list","definition":"D1"})");

    index.publish(sharedDefinitionIndexTestForms());  // D2
    struct Case {
        const char* form;
        const char* message;
    };
    const Case cases[] = {
        {R"({"customer":{"value":1},"other":{"value":2}})", "Incomplete current field catalog"},
        {R"({"customer":1})", "Invalid current field"},
        {R"({"customer":{"value":1,"kind":"text"}})", "Instance overrides structure"},
        {R"({"customer":{"required":1,"value":1}})", "Invalid boolean override"},
        {R"({"customer":{}})", "Missing complete current value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        JsonObject form{{QStringLiteral("type"), "order.form.create"},
                        {QStringLiteral("fields"), contractJson(c.form)},
                        {QStringLiteral("definition"), "D2"}};
        JsonObject result{{QStringLiteral("forms"), JsonArray{form}}};
        EXPECT_EQ(contractThrown<FormatException>([&] { index.publish(result); }),
                  QString::fromUtf8(c.message));
    }
    JsonObject overriding{{QStringLiteral("type"), "order.form.create"},
                          {QStringLiteral("fields"), contractJson(R"({"customer":{"value":1}})")},
                          {QStringLiteral("save_modes"), JsonArray{"x"}},
                          {QStringLiteral("definition"), "D2"}};
    EXPECT_EQ(contractThrown<FormatException>([&] {
                  index.publish(JsonObject{{QStringLiteral("forms"), JsonArray{overriding}}});
              }),
              QStringLiteral("Instance overrides fixed catalog"));
    JsonObject badList{{QStringLiteral("type"), "order.form.create"},
                       {QStringLiteral("fields"), contractJson(R"({"customer":{"value":1}})")},
                       {QStringLiteral("lines"), contractJson(R"({"row_catalog":{"item":{}}})")},
                       {QStringLiteral("definition"), "D2"}};
    EXPECT_EQ(contractThrown<FormatException>([&] {
                  index.publish(JsonObject{{QStringLiteral("forms"), JsonArray{badList}}});
              }),
              QStringLiteral("Invalid current list"));
}

TEST(SharedDefinitionIndexTest, OperationDescriptionsAreShownOncePerWork) {
    const JsonObject result = contractObject(
        R"({"operation_definitions":[{"operation":"order.view.detail","description":"订单详情","page":{"default_limit":20,"maximum_limit":20,"aligned":true}},
                                     {"operation":"order.view.detail","description":"订单详情","page":{"default_limit":20,"maximum_limit":20,"aligned":true}}]})");
    SharedDefinitionIndex index;
    const JsonObject first = index.publish(result);
    EXPECT_EQ(first.value(u"operation_definitions").toArray().size(), 1);
    EXPECT_FALSE(index.publish(result).contains(u"operation_definitions"));

    JsonObject unavailable = result;
    unavailable.insert(QStringLiteral("memory_attachments_status"), "unavailable");
    EXPECT_EQ(index.publish(unavailable).value(u"operation_definitions").toArray().size(), 1);

    const JsonObject changed = contractObject(
        R"({"operation_definitions":[{"operation":"order.view.detail","description":"新描述"}]})");
    EXPECT_EQ(index.publish(changed).value(u"operation_definitions").toArray().size(), 1);
    EXPECT_EQ(index.operationDefinitions().value(QStringLiteral("order.view.detail")),
              QStringLiteral(R"({"description":"新描述","operation":"order.view.detail"})"));

    // A replay without commit leaves the recorded descriptions alone.
    SharedDefinitionIndex uncommitted;
    uncommitted.apply(result, false, false);
    EXPECT_TRUE(uncommitted.operationDefinitions().isEmpty());
}

TEST(SharedDefinitionIndexTest, OperationDescriptionFactsAreValidated) {
    struct Case {
        const char* description;
        const char* message;
    };
    const Case cases[] = {
        {R"({"operation":"a.view.b","description":"d","extra":1})", "Invalid operation definition"},
        {R"({"operation":"","description":"d"})", "Invalid operation definition"},
        {R"({"operation":"a.view.b","description":1})", "Invalid operation definition"},
        {R"({"operation":"a.view.b","description":"d","page":{"default_limit":0,"maximum_limit":20,"aligned":false}})",
         "Invalid page facts"},
        {R"({"operation":"a.view.b","description":"d","page":{"default_limit":20,"maximum_limit":10,"aligned":false}})",
         "Invalid page facts"},
        {R"({"operation":"a.view.b","description":"d","search":"yes"})", "Invalid search facts"},
        {R"({"operation":"a.view.b","description":"d","input":{}})", "Invalid operation input facts"},
        {R"({"operation":"a.view.b","description":"d","input":[{"field":"a","kind":"text"},{"field":"a","kind":"text"}]})",
         "Invalid operation field facts"},
        {R"({"operation":"a.view.b","description":"d","input":[{"field":"1a","kind":"text"}]})",
         "Invalid operation field facts"},
        {R"({"operation":"a.view.b","description":"d","input":[{"field":"a","kind":"Text"}]})",
         "Invalid operation field facts"},
        {R"({"operation":"a.view.b","description":"d","input":[{"field":"a\n","kind":"text"}]})",
         "Invalid operation field facts"},
        {R"({"operation":"a.view.b","description":"d","input":[{"field":"a","kind":"text\n"}]})",
         "Invalid operation field facts"},
        {R"({"operation":"a.view.b","description":"d","memory_documents":[{"path":"/a","version":1,"reference":"M_000000000000000000000000000000000000000000000000\n"}]})",
         "Invalid operation memory documents"},
        {R"({"operation":"a.view.b","description":"d","input":[{"field":"a","kind":"text","colour":1}]})",
         "Invalid operation field facts"},
        {R"({"operation":"a.view.b","description":"d","input":[{"field":"a","kind":"text","timezone":"utc"}]})",
         "Invalid operation field facts"},
        {R"({"operation":"a.view.b","description":"d","memory_documents":[{"path":"/a","version":0,"reference":"M_000000000000000000000000000000000000000000000000"}]})",
         "Invalid operation memory documents"},
        {R"({"operation":"a.view.b","description":"d","operation_definitions":1})",
         "Invalid operation definition"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        JsonObject result{{QStringLiteral("operation_definitions"), JsonArray{contractJson(c.description)}}};
        SharedDefinitionIndex index;
        EXPECT_EQ(contractThrown<FormatException>([&] { index.publish(result); }),
                  QString::fromUtf8(c.message));
    }
    JsonObject good{{QStringLiteral("operation_definitions"),
                     JsonArray{contractJson(
                         R"({"operation":"a.view.b","description":"d","search":true,
                             "input":[{"field":"a","kind":"text","required":true,"max_length":200,"separator":"spaceOrIso"}],
                             "memory_documents":[{"path":"/a","version":1,"reference":"M_000000000000000000000000000000000000000000000000"}]})")}}};
    SharedDefinitionIndex index;
    EXPECT_NO_THROW(index.publish(good));
    JsonObject twice{{QStringLiteral("operation_definitions"),
                      JsonArray{contractJson(R"({"operation":"a.view.b","description":"d"})"),
                                contractJson(R"({"operation":"a.view.b","description":"e"})")}}};
    EXPECT_EQ(contractThrown<FormatException>([&] { index.publish(twice); }),
              QStringLiteral("Conflicting operation definitions"));
}

TEST(SharedDefinitionIndexTest, ExpandRestoresTheFullForm) {
    SharedDefinitionIndex index;
    index.publish(sharedDefinitionIndexTestForms());
    // A stored, shortened result of the same work.
    const JsonObject stored = contractObject(
        R"({"forms":[{"type":"order.form.create","fields":{"customer":{"value":"c1"}},
            "lines":{"row_catalog":{"item":{}},"rows":[{"item":"B"}]},"definition":"D1"}],
            "operation_definitions":[{"operation":"order.view.detail","description":"订单详情"}]})");
    index.publish(stored);  // the description is now known to the work
    const JsonObject expanded = index.expand(stored);
    EXPECT_EQ(
        contractText(expanded),
        R"({"forms":[{"save_modes":["save"],"fields":{"customer":{"label":"客户","kind":"business","value":"c1"}},"type":"order.form.create","lines":{"row_catalog":{"item":{"label":"产品"}},"rows":[{"item":"B"}]}}],"operation_definitions":[{"operation":"order.view.detail","description":"订单详情"}]})");
}
