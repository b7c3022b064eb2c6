#include "ai_harness/core/capability_schema.h"
#include "utils/errors.h"
#include "utils/json_reader.h"
#include "utils/json_writer.h"

#include <gtest/gtest.h>

namespace {

JsonValue schemaTestJson(const char* text) {
    return JsonReader::parse(QString::fromUtf8(text));
}

CapabilitySchemaOptions schemaTestEnum(JsonArray values) {
    CapabilitySchemaOptions options;
    options.enumValues = std::move(values);
    return options;
}

CapabilitySchemaOptions schemaTestAnyOf(QList<CapabilitySchema> alternatives) {
    CapabilitySchemaOptions options;
    options.anyOf = std::move(alternatives);
    return options;
}

CapabilitySchemaOptions schemaTestItems(const CapabilitySchema& items) {
    CapabilitySchemaOptions options;
    options.items = items;
    return options;
}

// The issue as "path reason", or "accepted".
QString schemaTestIssue(const CapabilitySchema& schema, const char* json) {
    const JsonValue value = schemaTestJson(json);
    const auto issue = capabilitySchemaArgumentIssue(schema, value);
    EXPECT_EQ(capabilitySchemaAccepts(schema, value), !issue.has_value()) << json;
    return issue ? issue->path + u' ' + issue->reason : QStringLiteral("accepted");
}

CapabilitySchema schemaTestObject() {
    return CapabilitySchema::object(
        {{QStringLiteral("a"), CapabilitySchema::integer()},
         {QStringLiteral("b"), CapabilitySchema::string(std::nullopt, {}, true)},
         {QStringLiteral("list"), CapabilitySchema::array(CapabilitySchema::integer())},
         {QStringLiteral("source"), CapabilitySchema::referenceSource()},
         {QStringLiteral("free"), CapabilitySchema::jsonObject()}},
        {}, true, QStringList{"a"});
}

TEST(CapabilitySchemaTest, ObjectIssuesInOrder) {
    const CapabilitySchema schema = schemaTestObject();
    struct Case {
        const char* json;
        const char* expected;
    } cases[] = {
        {R"({"a":1})", "accepted"},
        {R"({"a":-0})", "accepted"},
        {R"({})", "arguments.a missing_field"},
        {R"({"a":1,"c":2})", "arguments.c unexpected_field"},
        {R"({"a":1,"c d":2})", "arguments.? unexpected_field"},
        {R"({"数量":1})", "arguments.? unexpected_field"},  // unexpected keys come before missing ones
        {R"({"a":1,"list":[1,2,"x",4]})", "arguments.list[2] integer"},
        {R"({"a":1.5})", "arguments.a integer"},
        {R"({"a":1.0})", "arguments.a integer"},
        {R"({"a":1e2})", "arguments.a integer"},
        {R"({"a":12345678901234567890})", "arguments.a integer"},
        {R"({"a":null})", "arguments.a integer"},
        {R"({"a":1,"b":null})", "accepted"},
        {R"({"a":1,"source":"Q1.2"})", "accepted"},
        {R"({"a":1,"source":["Q1.2","R1.1"]})", "accepted"},
        {R"({"a":1,"source":[1,2]})", "arguments.source reference_locator"},
        {R"({"a":1,"source":{"ref":"Q1"}})", "arguments.source reference_locator"},
        {R"({"a":1,"free":{"x":{"y":[1,{"z":null}]}}})", "accepted"},
        {R"({"a":1,"free":[]})", "arguments.free registered_object"},
        {R"([1])", "arguments object"},
        {R"(null)", "arguments object"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(schemaTestIssue(schema, c.json), QString::fromLatin1(c.expected)) << c.json;
}

TEST(CapabilitySchemaTest, ScalarsEnumsAndUnions) {
    const CapabilitySchema plain = CapabilitySchema::string();
    EXPECT_EQ(capabilitySchemaArgumentIssue(plain, JsonValue())->reason, QStringLiteral("string"));
    EXPECT_TRUE(capabilitySchemaAccepts(CapabilitySchema::string(std::nullopt, {}, true), JsonValue()));

    const CapabilitySchema ab = CapabilitySchema::string(std::nullopt, JsonArray{"a", "b"});
    EXPECT_TRUE(capabilitySchemaAccepts(ab, JsonValue("a")));
    EXPECT_EQ(capabilitySchemaArgumentIssue(ab, JsonValue("c"))->reason, QStringLiteral("string"));

    const CapabilitySchema numberEnum(CapabilitySchemaType::number, false,
                                      schemaTestEnum(JsonArray{JsonValue(1)}));
    EXPECT_TRUE(capabilitySchemaAccepts(numberEnum, schemaTestJson("1.0")));  // enum equality by value
    EXPECT_FALSE(capabilitySchemaAccepts(numberEnum, schemaTestJson("2")));
    EXPECT_EQ(capabilitySchemaArgumentIssue(numberEnum, JsonValue("1"))->reason,
              QStringLiteral("finite_number"));

    const CapabilitySchema stringOrList = CapabilitySchema::anyOf(
        {CapabilitySchema::string(), CapabilitySchema::array(CapabilitySchema::string())});
    EXPECT_TRUE(capabilitySchemaAccepts(stringOrList, schemaTestJson(R"(["x","y"])")));
    EXPECT_EQ(capabilitySchemaArgumentIssue(stringOrList, JsonValue())->reason, QStringLiteral("union"));
    EXPECT_EQ(capabilitySchemaArgumentIssue(stringOrList, JsonValue(3))->reason, QStringLiteral("union"));
    const CapabilitySchema nullableUnion(CapabilitySchemaType::union_, true,
                                         schemaTestAnyOf({CapabilitySchema::string()}));
    EXPECT_TRUE(capabilitySchemaAccepts(nullableUnion, JsonValue()));

    EXPECT_TRUE(capabilitySchemaAccepts(CapabilitySchema::boolean(), JsonValue(false)));
    EXPECT_EQ(capabilitySchemaArgumentIssue(CapabilitySchema::boolean(), JsonValue("true"))->reason,
              QStringLiteral("boolean"));
    EXPECT_EQ(
        capabilitySchemaArgumentIssue(CapabilitySchema::jsonObject(), JsonValue("x"), QStringLiteral("input"))
            ->path,
        QStringLiteral("input"));

    try {
        CapabilitySchema::anyOf({});
        ADD_FAILURE() << "empty union accepted";
    } catch (const ArgumentError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Empty schema union"));
    }
}

TEST(CapabilitySchemaTest, ConstructorDefaults) {
    const CapabilitySchema object =
        CapabilitySchema::object({{QStringLiteral("x"), CapabilitySchema::integer()},
                                  {QStringLiteral("y"), CapabilitySchema::boolean()}});
    EXPECT_EQ(object.requiredProperties(), (QStringList{"x", "y"}));
    EXPECT_TRUE(object.providerStrict());
    EXPECT_FALSE(object.nullable());
    EXPECT_TRUE(object.oneOf().isEmpty());
    EXPECT_TRUE(CapabilitySchema::referenceSource().referenceLocator());
    EXPECT_FALSE(CapabilitySchema::string().referenceLocator());
    EXPECT_EQ(CapabilitySchema::object({}, {}, true, QStringList{}).requiredProperties(), QStringList{});
    EXPECT_EQ(capabilitySchemaTypes().name(CapabilitySchemaType::union_), QStringLiteral("union"));
}

TEST(CapabilitySchemaTest, Strictness) {
    struct Case {
        const char* name;
        CapabilitySchema schema;
        bool strict;
    } cases[] = {
        {"object", schemaTestObject(), true},
        {"required names a missing property",
         CapabilitySchema::object({{QStringLiteral("a"), CapabilitySchema::integer()}}, {}, true,
                                  QStringList{"b"}),
         false},
        {"operation limit of 0",
         CapabilitySchema::object({{QStringLiteral("operation"), CapabilitySchema::string()}},
                                  {{QStringLiteral("x.y.z"), 0}}),
         false},
        {"operation limit of 1",
         CapabilitySchema::object({{QStringLiteral("operation"), CapabilitySchema::string()}},
                                  {{QStringLiteral("x.y.z"), 1}}),
         true},
        {"enum on an object",
         CapabilitySchema(CapabilitySchemaType::object, false, schemaTestEnum(JsonArray{"a"})), false},
        {"array without items", CapabilitySchema(CapabilitySchemaType::array, false), false},
        {"array with non-strict items",
         CapabilitySchema::array(CapabilitySchema(CapabilitySchemaType::array, false)), false},
        {"blank property name",
         CapabilitySchema::object({{QStringLiteral(" \u3000"), CapabilitySchema::integer()}}), false},
        {"string enum with null", CapabilitySchema::string(std::nullopt, JsonArray{"a", nullptr}), false},
        {"nullable string enum with null",
         CapabilitySchema::string(std::nullopt, JsonArray{"a", nullptr}, true), true},
        {"integer enum with a fraction",
         CapabilitySchema(CapabilitySchemaType::integer, false,
                          schemaTestEnum(JsonArray{schemaTestJson("1.5")})),
         false},
        {"number enum with an integer",
         CapabilitySchema(CapabilitySchemaType::number, false, schemaTestEnum(JsonArray{1})), true},
        {"string with items",
         CapabilitySchema(CapabilitySchemaType::string, false, schemaTestItems(CapabilitySchema::string())),
         false},
        {"union of strict schemas",
         CapabilitySchema::anyOf({CapabilitySchema::string(), CapabilitySchema::jsonObject()}), true},
        {"union without alternatives", CapabilitySchema(CapabilitySchemaType::union_, false), false},
        {"nested non-strict property",
         CapabilitySchema::object(
             {{QStringLiteral("inner"),
               CapabilitySchema::object({{QStringLiteral("a"), CapabilitySchema::integer()}}, {}, true,
                                        QStringList{"zz"})}}),
         false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isStrictCapabilitySchema(c.schema), c.strict) << c.name;
}

TEST(CapabilitySchemaTest, TransportByteLimits) {
    const CapabilitySchema big = CapabilitySchema::object(
        {{QStringLiteral("operation"), CapabilitySchema::string()}},
        {{QStringLiteral("order.form.create"), 65536}, {QStringLiteral("tiny.form.create"), 100}});
    auto args = [](const char* operation) {
        JsonObject o;
        o.insert(QStringLiteral("operation"), QString::fromLatin1(operation));
        return o;
    };
    EXPECT_EQ(big.selectedInputTransportBytes(args("order.form.create")), 65536);
    EXPECT_EQ(big.selectedInputTransportBytes(args("other.form.create")), 16384);
    EXPECT_EQ(big.selectedInputTransportBytes(args("tiny.form.create")), 16384);
    EXPECT_EQ(big.selectedInputTransportBytes(JsonObject()), 16384);
    EXPECT_EQ(big.maximumInputTransportBytes(), 65536);
    EXPECT_EQ(CapabilitySchema::object({}).maximumInputTransportBytes(), 16384);
    EXPECT_EQ(JsonWriter::write(JsonValue(big.inputTransportLimits())),
              QStringLiteral(R"([{"bytes":65536,"selectors":{"operation":["order.form.create"]}},)"
                             R"({"bytes":100,"selectors":{"operation":["tiny.form.create"]}}])"));
}

}  // namespace
