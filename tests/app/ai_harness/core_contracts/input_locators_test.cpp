#include "ai_harness/core/input_locators.h"

#include "ai_harness/core/capability_operation_catalog.h"
#include "ai_harness/core/input_acceptance.h"
#include "contract_test_support.h"

namespace {

using Kind = CapabilityOperationKind;
using Mode = CapabilityOperationInvocationMode;
using Cardinality = CapabilityActionInvocationCardinality;

CapabilitySchema inputLocatorsTestSchema() {
    const CapabilitySchema locator = CapabilitySchema::string(std::nullopt, {}, false, true);
    return CapabilitySchema::object(
        {{QStringLiteral("source"), CapabilitySchema::referenceSource()},
         {QStringLiteral("target"), locator},
         {QStringLiteral("pair"), locator},
         {QStringLiteral("items"),
          CapabilitySchema::array(CapabilitySchema::object(
              {{QStringLiteral("node"), locator}, {QStringLiteral("qty"), CapabilitySchema::string()}}))},
         {QStringLiteral("free"), CapabilitySchema::jsonObject()},
         {QStringLiteral("plain"), CapabilitySchema::string()}},
        {}, true, QStringList{});
}

std::shared_ptr<const CapabilityOperationCatalog> inputLocatorsTestCatalog() {
    const auto op = [](const QString& id, Kind kind, std::optional<QList<Mode>> modes = std::nullopt,
                       QList<Cardinality> cardinalities = {}) {
        CapabilityOperationOptions options;
        options.invocationModes = modes;
        options.actionInvocationCardinalities = cardinalities;
        return CapabilityOperation(id, kind, id.section(u'.', 0, 0), QStringLiteral("说明"),
                                   QStringLiteral("v1"), UnavailableCapabilityExecutor::instance(), options);
    };
    return std::make_shared<const CapabilityOperationCatalog>(
        QList<CapabilityOperation>{
            op(QStringLiteral("order.view.detail"), Kind::view),
            op(QStringLiteral("order.query.lines"), Kind::query),
            op(QStringLiteral("order.form.create"), Kind::form),
            op(QStringLiteral("order.form.add_line"), Kind::form, QList<Mode>{Mode::bound}),
            op(QStringLiteral("task.action.close"), Kind::action, std::nullopt,
               {Cardinality::single, Cardinality::explicitMany}),
            op(QStringLiteral("task.action.purge"), Kind::action, std::nullopt, {Cardinality::completeSet}),
        },
        CapabilityOperationCatalog::systemVersion());
}

InputAcceptance inputLocatorsTestAcceptance(bool offersViews = true) {
    std::vector<std::pair<QString, QString>> tools{
        {QStringLiteral("form.create"), QStringLiteral("form_create")},
        {QStringLiteral("form.update"), QStringLiteral("form_update")},
        {QStringLiteral("query.create"), QStringLiteral("query_create")},
        {QStringLiteral("action.execute"), QStringLiteral("action_execute")}};
    if (offersViews)
        tools.emplace_back(QStringLiteral("view.load"), QStringLiteral("view_load"));
    return InputAcceptance(tools);
}

}  // namespace

TEST(InputLocatorsTest, ReferenceLocatorsAreUnwrappedAlongTheSchema) {
    InputAcceptance acceptance;
    const JsonObject normalized = normalizeInputLocators(
        inputLocatorsTestSchema(),
        contractObject(R"({"source":[{"ref":"R1.1"},"R1.2"],"target":{"ref":"Q1"},"pair":{"ref":"A","x":1},
                           "items":[{"node":{"ref":"V1.2"},"qty":"1.50"},{"node":"V1.3"}],
                           "free":{"ref":"X"},"plain":"P","undeclared":{"ref":"U"},"n":1.50})"),
        &acceptance);
    EXPECT_EQ(
        contractText(normalized),
        R"({"source":["R1.1","R1.2"],"target":"Q1","pair":{"ref":"A","x":1},"items":[{"node":"V1.2","qty":"1.50"},{"node":"V1.3"}],"free":{"ref":"X"},"plain":"P","undeclared":{"ref":"U"},"n":1.50})");
    EXPECT_EQ(
        contractText(acceptance.hits()),
        R"([{"path":"source[0]","rule":"ref_locator"},{"path":"target","rule":"ref_locator"},{"path":"items[0].node","rule":"ref_locator"}])");
    // Without an acceptance the arguments are unwrapped all the same.
    EXPECT_EQ(contractText(normalizeInputLocators(inputLocatorsTestSchema(),
                                                  contractObject(R"({"target":{"ref":"Q1"}})"))),
              R"({"target":"Q1"})");
    // A whole source given as {"ref": ...}.
    EXPECT_EQ(contractText(normalizeInputLocators(inputLocatorsTestSchema(),
                                                  contractObject(R"({"source":{"ref":"Q1"}})"))),
              R"({"source":"Q1"})");
}

TEST(InputLocatorsTest, CallFactsProposeOnlyOfferedTools) {
    const InputCallFacts facts(inputLocatorsTestCatalog(), {QStringLiteral("order.form.add_line")});
    const InputAcceptance acceptance = inputLocatorsTestAcceptance();
    const InputAcceptance withoutViews = inputLocatorsTestAcceptance(false);
    const JsonArray entries =
        contractJson(
            R"(["order.view.detail","order.query.lines",{"operation":"order.form.create","invocation":"direct"},"order.form.create","task.action.close","task.action.purge"])")
            .toArray();

    EXPECT_EQ(
        contractText(facts.operations(&acceptance, entries, QStringLiteral("R1.2"), false, true)),
        R"([{"tool":"view_load","arguments":{"operation":"order.view.detail","source":"R1.2"}},{"tool":"query_create","arguments":{"operation":"order.query.lines","source":"R1.2"}},{"tool":"form_create","arguments":{"operation":"order.form.create","forms":[{}]}},{"tool":"form_create","arguments":{"operation":"order.form.create","forms":[{"source":"R1.2"}]}},{"tool":"action_execute","arguments":{"operation":"task.action.close","source":"R1.2"}},{"tool":"action_execute","arguments":{"operation":"task.action.close","source":["R1.2"]}}])");
    EXPECT_EQ(contractText(facts.operations(&acceptance, JsonArray{"task.action.close", "task.action.purge"},
                                            QStringLiteral("Q1"), true)),
              R"([{"tool":"action_execute","arguments":{"operation":"task.action.purge","source":"Q1"}}])");
    EXPECT_EQ(
        contractText(facts.operations(&withoutViews, JsonArray{"order.view.detail"}, QStringLiteral("V1"))),
        "[]");
    EXPECT_EQ(contractText(facts.operations(nullptr, entries, QStringLiteral("V1"))), "[]");
    EXPECT_EQ(
        contractText(facts.operations(&acceptance, JsonArray{"order.form.add_line"}, QStringLiteral("F1.1"),
                                      false, false, QStringLiteral("F1"))),
        R"([{"tool":"form_update","arguments":{"forms":[{"form":"F1","child_changes":[{"operation":"order.form.add_line","source":"F1.1"}]}]}}])");
    EXPECT_EQ(contractThrown<StateError>(
                  [&] { facts.operations(&acceptance, JsonArray{"x.view.y"}, QStringLiteral("V1")); }),
              QStringLiteral("Call facts name an unknown operation: x.view.y"));

    EXPECT_EQ(contractText(InputCallFacts::tool(&acceptance, InputTool::formSubmit, {})), "{}");
    EXPECT_EQ(inputTools().code(InputTool::queryUpdate), QStringLiteral("query.update"));
}
