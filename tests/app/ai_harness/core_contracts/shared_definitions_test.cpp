#include "ai_harness/core/shared_definitions.h"

#include "contract_test_support.h"

namespace {

// Two order forms in different states: one declaration serves both.
const char* const kTwoOrderForms = R"({"forms":[
 {"type":"order.form.create","reference":"F1","save_modes":["save"],
  "fields":{"customer":{"label":"客户","kind":"business","resolver":"customer","required":true,"editable":true,"value":null},
            "qty":{"label":"数量","kind":"decimal","max_digits":38,"required":false,"editable":true,"value":"1.50"}},
  "lines":{"row_catalog":{"item":{"label":"产品","kind":"business","editable":true}},"rows":[{"reference":"F1.1.1","item":"A"}]}},
 {"type":"order.form.create","reference":"F2","save_modes":["save"],
  "fields":{"customer":{"label":"客户","kind":"business","resolver":"customer","required":true,"editable":true,"value":"c1"},
            "qty":{"label":"数量","kind":"decimal","max_digits":38,"required":true,"editable":false,"value":"2"}},
  "lines":{"row_catalog":{"item":{"label":"产品","kind":"business","editable":true}},"rows":[]}}],
 "status":"ok"})";

// Expected output, computed independently (python: json.dumps compact, sha256 of the
// sorted-key text of the declaration without "definition").
const char* const kTwoOrderFormsSplit =
    R"({"forms":[{"type":"order.form.create","reference":"F1","fields":{"customer":{"required":true,"editable":true,"value":null},"qty":{"required":false,"editable":true,"value":"1.50"}},"lines":{"row_catalog":{"item":{"editable":true}},"rows":[{"reference":"F1.1.1","item":"A"}]},"definition":"pending:3b4829fc917b10a1fd04a01de63a12ac5c7a3b08e3dd783ebc1ea34d96181c98"},{"type":"order.form.create","reference":"F2","fields":{"customer":{"required":true,"editable":true,"value":"c1"},"qty":{"required":true,"editable":false,"value":"2"}},"lines":{"row_catalog":{"item":{"editable":true}},"rows":[]},"definition":"pending:3b4829fc917b10a1fd04a01de63a12ac5c7a3b08e3dd783ebc1ea34d96181c98"}],"status":"ok","definitions":[{"definition":"pending:3b4829fc917b10a1fd04a01de63a12ac5c7a3b08e3dd783ebc1ea34d96181c98","kind":"form","type":"order.form.create","contract":2,"base":{"save_modes":["save"],"fields":{"customer":{"label":"客户","kind":"business","resolver":"customer"},"qty":{"label":"数量","kind":"decimal","max_digits":38}}},"field_order":["customer","qty"],"lists":{"lines":{"row_catalog":{"item":{"label":"产品","kind":"business"}},"field_order":["item"],"lists":{}}}}]})";

}  // namespace

TEST(SharedDefinitionsTest, CanonicalSortsKeysAtEveryLevelWithoutBlanks) {
    EXPECT_EQ(SharedDefinitions::canonical(contractJson(R"({"b":1,"a":[{"d":1.50,"c":"客"}]})")),
              QStringLiteral(R"({"a":[{"c":"客","d":1.50}],"b":1})"));
}

TEST(SharedDefinitionsTest, DecodeOutputKeepsOnlyObjects) {
    EXPECT_FALSE(SharedDefinitions::decodeOutput(u"[1,2]"));
    EXPECT_FALSE(SharedDefinitions::decodeOutput(u"plain text"));
    EXPECT_FALSE(SharedDefinitions::decodeOutput(u"{\"a\":"));
    EXPECT_FALSE(SharedDefinitions::decodeOutput(u"{\"a\":1,\"a\":2}"));
    const auto decoded = SharedDefinitions::decodeOutput(u"{\"a\":1}");
    ASSERT_TRUE(decoded);
    EXPECT_EQ(contractText(*decoded), R"({"a":1})");
}

TEST(SharedDefinitionsTest, ResultsWithoutFormsOrQueryStayUnchanged) {
    const JsonObject noForms = contractObject(R"({"forms":{"a":1},"query":[1]})");
    EXPECT_EQ(contractText(SharedDefinitions::forms(noForms)), contractText(noForms));
    EXPECT_EQ(contractText(SharedDefinitions::query(noForms)), contractText(noForms));
}

TEST(SharedDefinitionsTest, FormsOfOneTypeAndStateShareOneDeclaration) {
    const JsonObject input = contractObject(kTwoOrderForms);
    const JsonObject before = input;
    EXPECT_EQ(contractText(SharedDefinitions::forms(input)), kTwoOrderFormsSplit);
    EXPECT_EQ(contractText(input), contractText(before));  // the input is never changed
}

TEST(SharedDefinitionsTest, QueryKeepsConditionDefinitionsInTheDeclaration) {
    const JsonObject input = contractObject(
        R"({"query":{"type":"order.query.list","reference":"Q1",
            "available_conditions":{"code":{"value":"code","label":"编码","kind":"text","operators":["eq","like"],"current":"A1"}},
            "result_modes":["list","summary"]}})");
    EXPECT_EQ(
        contractText(SharedDefinitions::query(input)),
        R"({"query":{"type":"order.query.list","reference":"Q1","available_conditions":{"code":{"current":"A1"}},"definition":"pending:fb06d9b8cc541fadda8d43dc2277db42acaab35ecf4fc657397cd59fba49472f"},"definitions":[{"definition":"pending:fb06d9b8cc541fadda8d43dc2277db42acaab35ecf4fc657397cd59fba49472f","kind":"query","type":"order.query.list","contract":2,"base":{"available_conditions":{"code":{"value":"code","label":"编码","kind":"text","operators":["eq","like"]}},"result_modes":["list","summary"]},"field_order":{"available_conditions":["code"]}}]})");
}

TEST(SharedDefinitionsTest, MalformedFormEntriesFailWithFixedTexts) {
    struct Case {
        const char* result;
        const char* message;
    };
    const Case cases[] = {
        {R"({"forms":[{"type":"t.form.a","fields":{"a":{"label":"A"}}}]})", "Missing complete current value"},
        {R"({"forms":[{"type":"t.form.a","fields":{"a":{"cardinality":"many","value":[1]}}}]})",
         "Missing complete current value"},
        {R"({"forms":[{"type":"t.form.a","fields":{"a":"x"}}]})", "Invalid field catalog"},
        {R"({"forms":[{"fields":{"a":{"value":1}}}]})", "Definition type missing"},
        {R"({"forms":[{"type":"t.form.a","fields":{"a":{"value":1,"required":"yes"}}}]})",
         "Invalid boolean override"},
        {R"({"forms":[{"type":"t.form.a","fields":{},
            "lines":{"row_catalog":{"x":{"label":"X"}},"rows":[
              {"x":1,"sub":{"row_catalog":{"y":{"kind":"text"}},"rows":[]}},
              {"x":2,"sub":{"row_catalog":{"y":{"kind":"number"}},"rows":[]}}]}}]})",
         "Inconsistent row definition"},
        {R"({"forms":[{"type":"t.form.a","fields":{},"lines":{"row_catalog":{"x":{"label":"X"}},"rows":[{"y":1}]}}]})",
         "Missing complete current row value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        EXPECT_EQ(
            contractThrown<FormatException>([&] { SharedDefinitions::forms(contractObject(c.result)); }),
            QString::fromUtf8(c.message));
    }
    // A form entry of the wrong JSON type fails as a type error.
    EXPECT_NE(
        contractThrown<FormatException>([] { SharedDefinitions::forms(contractObject(R"({"forms":[1]})")); }),
        QStringLiteral("<no exception>"));
}

TEST(SharedDefinitionsTest, NestedRowListsMergeIntoOneListDeclaration) {
    const JsonObject result = SharedDefinitions::forms(contractObject(
        R"({"forms":[{"type":"t.form.a","fields":{},
            "lines":{"row_catalog":{"x":{"label":"X","editable":true}},"rows":[
              {"x":1,"sub":{"row_catalog":{"y":{"kind":"text","required":true}},"rows":[{"y":"a"}]}},
              {"x":2,"sub":{"row_catalog":{"y":{"kind":"text","required":false}},"rows":[]}}]}}]})"));
    const JsonObject& declaration = result.value(u"definitions").toArray().at(0).toObject();
    EXPECT_EQ(
        contractText(declaration.value(u"lists")),
        R"({"lines":{"row_catalog":{"x":{"label":"X"}},"field_order":["x"],"lists":{"sub":{"row_catalog":{"y":{"kind":"text"}},"field_order":["y"],"lists":{}}}}})");
    EXPECT_EQ(
        contractText(result.value(u"forms").toArray().at(0).toObject().value(u"lines")),
        R"({"row_catalog":{"x":{"editable":true}},"rows":[{"x":1,"sub":{"row_catalog":{"y":{"required":true}},"rows":[{"y":"a"}]}},{"x":2,"sub":{"row_catalog":{"y":{"required":false}},"rows":[]}}]})");
}

TEST(SharedDefinitionsTest, DeclaredEntryIsSplitAgainstItsDeclaredCatalogue) {
    const JsonObject input = contractObject(
        R"({"forms":[{"type":"node.form.edit","fields":{
              "name":{"label":"名称","kind":"text","required":true,"editable":true,"value":"A"},
              "qty":{"label":"数量","kind":"decimal","required":false,"editable":false,"value":"1"}},
            "tags":{"row_catalog":{"card":{"kind":"text","editable":true}},"rows":[{"card":"c1"}]}}]})");
    FormDeclaredCatalog catalog;
    catalog.fields = contractObject(
        R"({"name":{"label":"名称","kind":"text","required":true,"editable":true,"extra":1},
            "qty":{"label":"数量","kind":"decimal","required":false,"editable":true}})");
    catalog.lists =
        contractObject(R"({"tags":{"row_catalog":{"card":{"kind":"text","editable":true}},"lists":{}}})");
    catalog.creation = contractObject(R"({"mode":"inbound"})");
    catalog.variant = QStringLiteral("Purchase");
    const JsonObject result = SharedDefinitions::forms(input, {catalog});

    const JsonObject& form = result.value(u"forms").toArray().at(0).toObject();
    // Only the state that differs from the declaration stays with the instance.
    EXPECT_EQ(contractText(form.value(u"fields")),
              R"({"name":{"value":"A"},"qty":{"editable":false,"value":"1"}})");
    EXPECT_EQ(contractText(form.value(u"tags")), R"({"row_catalog":{"card":{}},"rows":[{"card":"c1"}]})");
    JsonObject declaration = result.value(u"definitions").toArray().at(0).toObject();
    EXPECT_EQ(
        contractText(declaration),
        R"({"definition":"pending:7597b6a3f253099d3741170708576844f36ad7f38a3541fa29f134a773972c38","kind":"form","type":"node.form.edit","contract":2,"base":{"fields":{"name":{"label":"名称","kind":"text","required":true,"editable":true},"qty":{"label":"数量","kind":"decimal","required":false,"editable":true}}},"field_order":["name","qty"],"creation":{"mode":"inbound"},"variant":"Purchase","lists":{"tags":{"row_catalog":{"card":{"kind":"text","editable":true}},"field_order":["card"],"lists":{}}}})");
}

TEST(SharedDefinitionsTest, FormBudgetSetsTheGivenStateKeysToFalseEverywhere) {
    const JsonObject result = SharedDefinitions::formBudget(
        contractObject(R"({"forms":[{"type":"t.form.a","fields":{"a":{"label":"A","required":true,"value":1}},
            "lines":{"row_catalog":{"x":{"label":"X"}},"rows":[]}}]})"),
        {QStringLiteral("editable"), QStringLiteral("clearable")});
    const JsonObject& form = result.value(u"forms").toArray().at(0).toObject();
    EXPECT_EQ(contractText(form.value(u"fields")),
              R"({"a":{"required":true,"value":1,"editable":false,"clearable":false}})");
    EXPECT_EQ(contractText(form.value(u"lines")),
              R"({"row_catalog":{"x":{"editable":false,"clearable":false}},"rows":[]})");
}
