#include "ai_harness/adapters/provider/openai_capability_adapter.h"
#include "ai_harness/adapters/provider/complete_function_call.h"
#include "ai_harness/adapters/provider/model_turn_failure.h"
#include "ai_harness/core/capability_descriptor.h"
#include "utils/errors.h"
#include "utils/json_reader.h"
#include "utils/json_writer.h"

#include <gtest/gtest.h>
#include <QCryptographicHash>

namespace {

CapabilityToolDefinition adapterTool(const QString& id, const CapabilitySchema& schema,
                                     const QString& description = QStringLiteral("Reads rows.")) {
    return CapabilityToolDefinition{CapabilityDescriptor(id, QStringLiteral("T"), description, 2), schema};
}

CapabilitySchema adapterQuerySchema(CapabilityOperationTransportBytes limits = {}) {
    return CapabilitySchema::object(
        {{QStringLiteral("name"), CapabilitySchema::string(QStringLiteral("Who"), JsonArray{"a", "b"}, true)},
         {QStringLiteral("count"), CapabilitySchema::integer()}},
        std::move(limits));
}

QString adapterProjected(const CapabilitySchema& schema) {
    return JsonWriter::write(OpenAiCapabilityAdapter::strictSchema(schema));
}

TEST(OpenAiCapabilityAdapterTest, StrictSchemas) {
    CapabilitySchemaOptions nullableUnion;
    nullableUnion.anyOf = {CapabilitySchema::integer(), CapabilitySchema::boolean()};
    CapabilitySchemaOptions withNull;
    withNull.enumValues = JsonArray{"a", JsonValue()};
    struct Case {
        const char* name;
        CapabilitySchema schema;
        QString json;
    } cases[] = {
        {"nullable enum string", CapabilitySchema::string(std::nullopt, JsonArray{"a", "b"}, true),
         R"({"type":["string","null"],"enum":["a","b",null]})"},
        {"enum that holds null", CapabilitySchema(CapabilitySchemaType::string, true, withNull),
         R"({"type":["string","null"],"enum":["a",null]})"},
        {"object, required in order", adapterQuerySchema(),
         R"({"type":"object","properties":{"name":{"type":["string","null"],"description":"Who","enum":["a","b",null]},"count":{"type":"integer"}},"required":["name","count"],"additionalProperties":false})"},
        {"explicit required",
         CapabilitySchema::object({{"b", CapabilitySchema::boolean()}, {"a", CapabilitySchema::boolean()}},
                                  {}, true, QStringList{"a"}),
         R"({"type":"object","properties":{"b":{"type":"boolean"},"a":{"type":"boolean"}},"required":["a"],"additionalProperties":false})"},
        {"nullable union", CapabilitySchema(CapabilitySchemaType::union_, true, nullableUnion),
         R"({"anyOf":[{"type":"integer"},{"type":"boolean"},{"type":"null"}]})"},
        {"free object even when nullable", CapabilitySchema(CapabilitySchemaType::jsonObject, true),
         R"({"type":"object","additionalProperties":true})"},
        {"reference source", CapabilitySchema::referenceSource(),
         R"({"type":["string","array"],"items":{"type":"string"}})"},
        {"array", CapabilitySchema::array(CapabilitySchema::integer()),
         R"({"type":"array","items":{"type":"integer"}})"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(adapterProjected(c.schema).toStdString(), c.json.toStdString()) << c.name;
}

TEST(OpenAiCapabilityAdapterTest, ProjectionAndCollisions) {
    OpenAiCapabilityAdapter adapter;
    const CapabilityToolset toolset{3, {adapterTool("orders.query", adapterQuerySchema())}, "contract-1"};
    const OpenAiProjectedToolset projected = adapter.project(toolset);
    ASSERT_EQ(projected.tools().size(), 1);
    const QString name = projected.definitions()[0].first;
    EXPECT_EQ(JsonWriter::write(projected.tools()[0]),
              QStringLiteral(R"({"type":"function","name":")") + name +
                  QStringLiteral(R"(","description":"Reads rows.","parameters":)") +
                  adapterProjected(adapterQuerySchema()) + QStringLiteral(R"(,"strict":true})"));
    EXPECT_TRUE(projected.resolve(name));
    EXPECT_FALSE(projected.resolve(QStringLiteral("missing")));

    const CapabilityToolset twice{3,
                                  {adapterTool("orders.query", adapterQuerySchema()),
                                   adapterTool("orders.query", adapterQuerySchema())},
                                  "c"};
    try {
        adapter.project(twice);
        ADD_FAILURE() << "a collision was projected";
    } catch (const StateError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Capability provider name collision: ") + name);
    }
}

TEST(OpenAiCapabilityAdapterTest, Fingerprints) {
    OpenAiCapabilityAdapter adapter;
    EXPECT_EQ(adapter.catalogFingerprint(nullptr), QStringLiteral("text-turn-v1"));
    const CapabilityToolset toolset{
        1, {adapterTool("orders.query", adapterQuerySchema({{"list", 20000}}))}, "contract-1"};
    const QString first = adapter.catalogFingerprint(&toolset);
    EXPECT_EQ(first, adapter.catalogFingerprint(&toolset));
    const CapabilityToolset described{
        1, {adapterTool("orders.query", adapterQuerySchema({{"list", 20000}}), "Other.")}, "contract-1"};
    EXPECT_NE(first, adapter.catalogFingerprint(&described));
    // The manifest's exact text.
    const QString function = JsonWriter::write(adapter.project(toolset).tools()[0]);
    const CapabilityDescriptor& d = toolset.definitions[0].descriptor;
    const QString manifest =
        QStringLiteral(
            R"({"contract_id":"contract-1","manifest":[{"canonical_id":"orders.query","namespace":")") +
        d.capabilityNamespace() + QStringLiteral(R"(","provider_name":")") + d.providerName() +
        QStringLiteral(
            R"(","version":2,"input_schema_revision":1,"output_schema_revision":1,"execution_effect":"read","confirmation_policy":"none","function":)") +
        function + QStringLiteral(R"(,"input_transport_limits":)") +
        JsonWriter::write(toolset.definitions[0].inputSchema.inputTransportLimits()) + QStringLiteral("}]}");
    EXPECT_EQ(first,
              QStringLiteral("capability-catalog-v1:sha256:") + ModelContextFingerprint::sha256Hex(manifest));
    // The digest of the UTF-8 bytes, not of the UTF-16 units.
    EXPECT_EQ(ModelContextFingerprint::sha256Hex(QStringLiteral("你")),
              QString::fromLatin1(
                  QCryptographicHash::hash(QByteArray("\xe4\xbd\xa0"), QCryptographicHash::Sha256).toHex()));
    EXPECT_EQ(ModelContextFingerprint::sha256Hex(QStringLiteral("abc")),
              QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    EXPECT_EQ(OpenAiCapabilityAdapter::profileFingerprint(ProviderResponsesProfile::deepseek),
              QStringLiteral("responses-sse-v1:deepseek"));
}

// The exact bytes the provider is sent and the catalog fingerprint over them, written out in
// full so that a change to key order, escaping or a default shows up here.
TEST(OpenAiCapabilityAdapterTest, GoldenToolDefinitionsAndCatalog) {
    CapabilityDescriptorOptions writeOptions;
    writeOptions.executionEffect = CapabilityExecutionEffect::write;
    writeOptions.inputSchemaRevision = 3;
    writeOptions.outputSchemaRevision = 4;
    const CapabilitySchema createSchema = CapabilitySchema::object(
        {{QStringLiteral("kind"),
          CapabilitySchema::string(QStringLiteral("种类"), JsonArray{"a", "b"}, true)},
         {QStringLiteral("rows"), CapabilitySchema::array(CapabilitySchema::integer())}},
        {{"rows", 20000}});
    const CapabilitySchema querySchema =
        CapabilitySchema::object({{QStringLiteral("filter"), CapabilitySchema::jsonObject()}}, {}, false);
    const CapabilityToolset toolset{
        4,
        {CapabilityToolDefinition{
             CapabilityDescriptor("form.create", "Create", "Creates a form.", 2, writeOptions), createSchema},
         CapabilityToolDefinition{CapabilityDescriptor("orders.query", "Query", "Reads orders.", 1),
                                  querySchema}},
        "contract-7"};
    OpenAiCapabilityAdapter adapter;
    const OpenAiProjectedToolset projected = adapter.project(toolset);
    ASSERT_EQ(projected.tools().size(), 2);
    EXPECT_EQ(
        JsonWriter::write(projected.tools()[0]).toStdString(),
        R"({"type":"function","name":"form_create","description":"Creates a form.","parameters":{"type":"object","properties":{"kind":{"type":["string","null"],"description":"种类","enum":["a","b",null]},"rows":{"type":"array","items":{"type":"integer"}}},"required":["kind","rows"],"additionalProperties":false},"strict":true})");
    EXPECT_EQ(
        JsonWriter::write(projected.tools()[1]).toStdString(),
        R"({"type":"function","name":"orders_query","description":"Reads orders.","parameters":{"type":"object","properties":{"filter":{"type":"object","additionalProperties":true}},"required":["filter"],"additionalProperties":false},"strict":false})");
    EXPECT_EQ(projected.definitions()[1].first, QStringLiteral("orders_query"));
    EXPECT_EQ(projected.resolve("form_create")->descriptor.id(), QStringLiteral("form.create"));
    // SHA-256 of the manifest text, computed outside the program.
    EXPECT_EQ(adapter.catalogFingerprint(&toolset),
              QStringLiteral("capability-catalog-v1:sha256:"
                             "ffdc0c9d7f1198701bba2d3ca9311fdcc32c3a0bdbc9a9121bca11738a47152d"));
}

QString callRejection(const QString& arguments, const OpenAiProjectedToolset* toolset, const QString& name) {
    JsonObject item{{"call_id", "c1"}, {"name", name}, {"arguments", arguments}, {"status", "completed"}};
    const CompleteFunctionCall call = CompleteFunctionCall::complete(item, toolset);
    return call.rejection.value_or(QStringLiteral("none"));
}

TEST(CompleteFunctionCallTest, ArgumentChecks) {
    OpenAiCapabilityAdapter adapter;
    const CapabilityToolset toolset{
        1, {adapterTool("orders.query", adapterQuerySchema({{"small", 17000}, {"big", 40000}}))}, "c"};
    const OpenAiProjectedToolset projected = adapter.project(toolset);
    const QString tool = projected.definitions()[0].first;
    const auto padded = [](qsizetype bytes, const QString& operation) -> QString {
        const QString head = QStringLiteral(R"({"operation":")") + operation + QStringLiteral(R"(","pad":")");
        return head + QString(bytes - head.size() - 2, u'x') + QStringLiteral("\"}");
    };
    struct Case {
        const char* name;
        QString arguments;
        QString rejection;
    } cases[] = {
        {"small", "{}", "none"},
        {"16384 bytes of anything are not examined", QString(16384, u'['), "none"},
        {"not an object above 16384", QStringLiteral("[1") + QString(16383, u' ') + u']',
         "tool_arguments_invalid_json"},
        {"deep but balanced", QString(65, u'[') + QString(16400, u' ') + QString(65, u']'),
         "tool_arguments_too_deep"},
        {"deep and open", QString(65, u'[') + QString(16400, u' '), "tool_arguments_invalid_json"},
        {"within the operation's bytes", padded(16500, "big"), "none"},
        {"above the operation's bytes", padded(17500, "small"), "tool_arguments_too_large"},
        {"above the schema's bytes", padded(40001, "big"), "tool_arguments_too_large"},
        {"placeholder", CompleteFunctionCall::rejectedArgumentsPlaceholder(QString(64, u'a')),
         "tool_arguments_too_large"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(callRejection(c.arguments, &projected, tool).toStdString(), c.rejection.toStdString())
            << c.name;
    // Without a tool set 16384 bytes is the limit.
    EXPECT_EQ(callRejection(QString(16385, u' '), nullptr, tool), QStringLiteral("tool_arguments_too_large"));
}

TEST(CompleteFunctionCallTest, DigestsAndPlaceholders) {
    const QString big = QString(16385, u'x');
    JsonObject item{{"call_id", "c1"}, {"name", "t"}, {"arguments", big}, {"status", "completed"}};
    const CompleteFunctionCall call = CompleteFunctionCall::complete(item, nullptr);
    const QString digest = ModelContextFingerprint::sha256Hex(big);
    EXPECT_EQ(call.argumentsDigest, digest);
    EXPECT_EQ(call.arguments, QStringLiteral("<rejected tool arguments sha256:") + digest + u'>');
    item.insert("arguments", call.arguments);
    const CompleteFunctionCall replayed = CompleteFunctionCall::complete(item, nullptr);
    EXPECT_EQ(replayed.argumentsDigest, digest);
    EXPECT_EQ(replayed.rejection, QStringLiteral("tool_arguments_too_large"));
    EXPECT_TRUE(replayed.sameCall(call));
    EXPECT_FALSE(CompleteFunctionCall::placeholderDigest(QStringLiteral("<rejected tool arguments sha256:") +
                                                         QString(64, u'A') + u'>'));
    EXPECT_FALSE(CompleteFunctionCall::placeholderDigest(call.arguments + u'\n'));

    for (const char* broken : {R"({"call_id":"","name":"t","arguments":"{}","status":"completed"})",
                               R"({"call_id":"c","name":"t","arguments":{},"status":"completed"})",
                               R"({"call_id":"c","name":"t","arguments":"{}","status":"in_progress"})"}) {
        try {
            CompleteFunctionCall::complete(JsonReader::parse(QString::fromUtf8(broken)).toObject(), nullptr);
            ADD_FAILURE() << broken;
        } catch (const ModelTurnFailure& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Provider 事件顺序无效。")) << broken;
        }
    }
}

}  // namespace
