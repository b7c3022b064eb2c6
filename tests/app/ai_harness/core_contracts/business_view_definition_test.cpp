#include "ai_harness/core/business_view_definition.h"

#include "ai_harness/core/capability_failure.h"
#include "ai_harness/core/capability_operation_catalog.h"
#include "contract_test_support.h"

namespace {

using Mode = CapabilityOperationInvocationMode;

const CapabilityOperationCatalog& businessViewTestCatalog() {
    const auto view = [](const QString& id, QList<Mode> modes) {
        CapabilityOperationOptions options;
        options.invocationModes = modes;
        return CapabilityOperation(id, CapabilityOperationKind::view, id.section(u'.', 0, 0),
                                   QStringLiteral("说明"), UnavailableCapabilityExecutor::executorVersion(),
                                   UnavailableCapabilityExecutor::instance(), options);
    };
    static const CapabilityOperationCatalog catalog(
        {view(QStringLiteral("product.view.open"), {Mode::direct}),
         view(QStringLiteral("batch.view.children"), {Mode::bound}),
         view(QStringLiteral("order.view.both"), {Mode::direct, Mode::bound})},
        CapabilityOperationCatalog::systemVersion());
    return catalog;
}

BusinessViewDefinition businessViewTestDirect() {
    return BusinessViewDefinition{
        .operation = QStringLiteral("product.view.open"),
        .businessType = QStringLiteral("product"),
        .textInput = BusinessViewTextInput{.field = QStringLiteral("product"),
                                           .description = QStringLiteral("产品名称或编码")}};
}

BusinessViewDefinition businessViewTestBound() {
    return BusinessViewDefinition{.operation = QStringLiteral("batch.view.children"),
                                  .businessType = QStringLiteral("batch"),
                                  .cardinality = BusinessViewCardinality::many,
                                  .bound = true,
                                  .pageInput = BusinessViewPageInput{}};
}

}  // namespace

TEST(BusinessViewDefinitionTest, DerivedPagingSearchAndContract) {
    BusinessViewDefinition discovery = businessViewTestDirect();
    discovery.textInput = BusinessViewTextInput::discoveryInput();
    ASSERT_TRUE(discovery.effectivePagePolicy());
    EXPECT_EQ(contractText(discovery.effectivePagePolicy()->describe()),
              R"({"default_limit":20,"maximum_limit":20,"aligned":false})");
    EXPECT_TRUE(discovery.effectiveAcceptsSearch());
    EXPECT_TRUE(discovery.effectiveInputContract()->fields().isEmpty());

    const BusinessViewDefinition paged = businessViewTestBound();
    EXPECT_EQ(contractText(paged.effectivePagePolicy()->describe()),
              R"({"default_limit":20,"maximum_limit":20,"aligned":true})");
    EXPECT_FALSE(paged.effectiveAcceptsSearch());
    EXPECT_FALSE(businessViewTestDirect().effectivePagePolicy());

    EXPECT_EQ(
        contractText(businessViewTestDirect().effectiveInputContract()->describe()),
        R"([{"field":"target","kind":"text","max_length":200,"nonblank":true,"trim":true,"required":true,"description":"产品名称或编码"}])");

    BusinessViewDefinition resolved = businessViewTestDirect();
    resolved.textInput->resolver = BusinessResolverKey{QStringLiteral("product")};
    resolved.textInput->purpose = QStringLiteral("产品");
    resolved.nodeOperationsOption =
        BusinessViewBooleanOption{QStringLiteral("include_node_operations"), QStringLiteral("x")};
    const JsonArray described = resolved.effectiveInputContract()->describe();
    ASSERT_EQ(described.size(), 2);
    EXPECT_EQ(described.at(0).toObject().value(u"kind"), JsonValue("business"));
    EXPECT_EQ(
        contractText(described.at(1)),
        R"({"field":"include_node_operations","kind":"boolean","description":"省略或 true 显示完整节点菜单；false 仅隐藏菜单，保留绑定。可用新节点 reference 直用已知操作，需要全部菜单时从图根读取 node_graph.view.node_operations。"})");

    // A declared contract or policy wins.
    BusinessViewDefinition declared = businessViewTestBound();
    declared.pagePolicy = InputPagePolicy(12, 20);
    declared.inputContract = std::make_shared<const InputContract>(QList<InputField>{});
    EXPECT_EQ(declared.effectivePagePolicy()->defaultLimit(), 12);
    EXPECT_EQ(declared.effectiveInputContract(), declared.inputContract);
}

TEST(BusinessViewDefinitionTest, TargetTextIsReadTrimmedAndNeverBlank) {
    const InputContractPtr contract = businessViewTestDirect().effectiveInputContract();
    EXPECT_EQ(BusinessViewTextInput::read(
                  contract->parse(contractJson(R"({"target":"  A1 "})"), InputEnvironment{}, true)),
              QStringLiteral("A1"));
    try {
        BusinessViewTextInput::read(ValidatedInput());
        ADD_FAILURE() << "read a missing target";
    } catch (const InputRejection& rejection) {
        EXPECT_EQ(rejection.path(), QStringLiteral("input.target"));
        EXPECT_EQ(rejection.reason(), QStringLiteral("nonempty_text"));
    }
}

TEST(BusinessViewDefinitionTest, EnvironmentScopeIsFoundThroughTheBaseReference) {
    BusinessCandidateScope scope;
    scope.allowedIdentities = QSet<QString>{QStringLiteral("p1")};
    const auto scopeOf = [](const InputEnvironment& environment) {
        return BusinessViewInputEnvironment::scopeOf(environment);
    };
    const BusinessViewInputEnvironment environment(InputEnvironment{}, scope);
    ASSERT_TRUE(scopeOf(environment));
    EXPECT_EQ(scopeOf(environment)->allowedIdentities, scope.allowedIdentities);
    const BusinessViewInputEnvironment copy = environment;
    EXPECT_TRUE(scopeOf(copy));
    const InputEnvironment sliced = environment;
    EXPECT_FALSE(scopeOf(sliced));
    EXPECT_FALSE(scopeOf(InputEnvironment{}));
    {
        auto shared = std::make_shared<const BusinessViewInputEnvironment>(InputEnvironment{}, scope);
        const InputEnvironment* base = shared.get();
        EXPECT_TRUE(scopeOf(*base));
    }
}

TEST(BusinessViewDefinitionTest, DefinitionsThatCannotBeServedAreRefused) {
    struct Case {
        const char* name;
        std::function<BusinessViewDefinition()> make;
        bool valid;
    };
    const Case cases[] = {
        {"direct text view", businessViewTestDirect, true},
        {"bound paged many-view", businessViewTestBound, true},
        {"unknown operation",
         [] {
             auto d = businessViewTestDirect();
             d.operation = QStringLiteral("product.view.close");
             return d;
         },
         false},
        {"not a view id",
         [] {
             auto d = businessViewTestDirect();
             d.operation = QStringLiteral("product.form.open");
             return d;
         },
         false},
        {"mode the operation lacks",
         [] {
             auto d = businessViewTestDirect();
             d.bound = true;
             d.textInput.reset();
             return d;
         },
         false},
        {"operation with two modes",
         [] {
             auto d = businessViewTestDirect();
             d.operation = QStringLiteral("order.view.both");
             d.businessType = QStringLiteral("order");
             return d;
         },
         false},
        {"other business type",
         [] {
             auto d = businessViewTestDirect();
             d.businessType = QStringLiteral("order");
             return d;
         },
         false},
        {"empty business type",
         [] {
             auto d = businessViewTestDirect();
             d.businessType.clear();
             return d;
         },
         false},
        {"text input on a bound view",
         [] {
             auto d = businessViewTestBound();
             d.pageInput.reset();
             d.textInput = BusinessViewTextInput{QStringLiteral("code"), QStringLiteral("编码")};
             return d;
         },
         false},
        {"text input named source",
         [] {
             auto d = businessViewTestDirect();
             d.textInput->field = QStringLiteral("source");
             return d;
         },
         false},
        {"text input not an identifier",
         [] {
             auto d = businessViewTestDirect();
             d.textInput->field = QStringLiteral("Card");
             return d;
         },
         false},
        {"text input with a trailing line feed",
         [] {
             auto d = businessViewTestDirect();
             d.textInput->field = QStringLiteral("code\n");
             return d;
         },
         false},
        {"option colliding with the text input",
         [] {
             auto d = businessViewTestDirect();
             d.nodeOperationsOption =
                 BusinessViewBooleanOption{QStringLiteral("product"), QStringLiteral("x")};
             return d;
         },
         false},
        {"option named view",
         [] {
             auto d = businessViewTestDirect();
             d.nodeOperationsOption = BusinessViewBooleanOption{QStringLiteral("view"), QStringLiteral("x")};
             return d;
         },
         false},
        {"page input on a direct view",
         [] {
             auto d = businessViewTestDirect();
             d.textInput.reset();
             d.pageInput = BusinessViewPageInput{};
             return d;
         },
         false},
        {"page input with an option",
         [] {
             auto d = businessViewTestBound();
             d.nodeOperationsOption =
                 BusinessViewBooleanOption{QStringLiteral("include_node_operations"), QStringLiteral("x")};
             return d;
         },
         false},
        {"many-view with a reference tree",
         [] {
             auto d = businessViewTestBound();
             d.referenceTree = CapabilityReferenceTreeDefinition(
                 {{QStringLiteral("a"), QStringLiteral("a"), 1, false, {}}});
             return d;
         },
         false},
        {"invalid reference tree",
         [] {
             auto d = businessViewTestDirect();
             d.referenceTree = CapabilityReferenceTreeDefinition(
                 {{QStringLiteral("a"), QStringLiteral("calls"), 1, false, {}}});
             return d;
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BusinessViewDefinition definition = c.make();
        EXPECT_EQ(
            contractThrown<ArgumentError>([&] { definition.validate(businessViewTestCatalog()); }),
            c.valid ? QStringLiteral("<no exception>") : QStringLiteral("Invalid Business View definition"));
    }
}

TEST(BusinessViewDefinitionTest, ReadResultsAreBuiltAndCheckedAgainstTheDefinition) {
    const BusinessViewReadResult empty = BusinessViewReadResult::many(JsonObject(), {});
    EXPECT_EQ(empty.kind(), BusinessViewReadKind::many);
    EXPECT_TRUE(empty.context().isEmpty());
    EXPECT_TRUE(empty.parentBindings().isEmpty());
    EXPECT_FALSE(empty.morePossible());
    EXPECT_FALSE(empty.limit());
    EXPECT_EQ(contractThrown<ArgumentError>([] { BusinessViewReadResult::issues({}); }),
              QStringLiteral("Business View issues are empty"));
    EXPECT_EQ(contractText(BusinessViewReadResult::notFoundIssue()),
              R"({"code":"not_found","message":"未找到该业务对象。"})");

    BusinessViewDefinition one = businessViewTestDirect();
    one.referenceTree = CapabilityReferenceTreeDefinition(
        {{QStringLiteral("children"), QStringLiteral("children"), 1, false, {}}});
    const BusinessViewDefinition many = businessViewTestBound();
    const auto object = [](const char* json, bool selectable = false, JsonObject operands = {}) {
        return BusinessViewReadObject{
            .selectable = selectable, .object = contractObject(json), .operands = std::move(operands)};
    };
    struct Case {
        const char* name;
        const BusinessViewDefinition* definition;
        BusinessViewReadResult result;
        bool fits;
    };
    const Case cases[] = {
        {"one object", &one, BusinessViewReadResult::one({}, object(R"({"code":"P1"})")), true},
        {"one without object", &one, BusinessViewReadResult::one({}, std::nullopt), true},
        {"issues", &one, BusinessViewReadResult::issues({BusinessViewReadResult::notFoundIssue()}), true},
        {"many for a one-view", &one, BusinessViewReadResult::many({}, {}), false},
        {"one for a many-view", &many, BusinessViewReadResult::one({}, object("{}")), false},
        {"reserved key", &many, BusinessViewReadResult::many({}, {object(R"({"operations":[]})")}), false},
        {"tree output key in a one-view object", &one,
         BusinessViewReadResult::one({}, object(R"({"children":[]})")), false},
        {"selectable without operands", &many, BusinessViewReadResult::many({}, {object("{}", true)}), false},
        {"selectable with operands", &many,
         BusinessViewReadResult::many({}, {object("{}", true, {{QStringLiteral("batch_id"), 7}})},
                                      BusinessViewManyOptions{.limit = 20, .morePossible = true}),
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.definition->checkReadResult(c.result);
            EXPECT_TRUE(c.fits);
        } catch (const CapabilityFailure& failure) {
            EXPECT_FALSE(c.fits);
            EXPECT_EQ(failure.code(), QStringLiteral("java_protocol_error"));
        }
    }
}

TEST(BusinessViewDefinitionTest, RegistrationKeyMustBeTheOperation) {
    const BusinessViewRegistration registration{businessViewTestDirect(), nullptr};
    EXPECT_NO_THROW(BusinessViewRegistration::checkKey(QStringLiteral("product.view.open"), registration));
    EXPECT_EQ(contractThrown<ArgumentError>([&] {
                  BusinessViewRegistration::checkKey(QStringLiteral("product.view.other"), registration);
              }),
              QStringLiteral("Business View registration key mismatch"));
}
