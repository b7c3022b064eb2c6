#include "ai_harness/core/capability_operation_catalog.h"

#include "ai_harness/core/capability_action_executor_set.h"
#include "ai_harness/core/capability_failure.h"
#include "ai_harness/core/text_input_type.h"
#include "contract_test_support.h"

namespace {

using Mode = CapabilityOperationInvocationMode;
using Kind = CapabilityOperationKind;
using Cardinality = CapabilityActionInvocationCardinality;

const QString kCloseReason = QStringLiteral("关闭理由；可省略或为 null，沿用普通空理由。");

CapabilityOperationInputExecutor capabilityOperationCatalogTestInputExecutor() {
    return [](const ValidatedInput&, const QList<ResolvedOperationTarget>&, const InputOperationOptions&,
              const TurnCancellationToken&,
              CapabilityExecutionContext&) -> QCoro::Task<JsonObject> { co_return {}; };
}

CapabilityOperation capabilityOperationCatalogTestOp(const QString& id, Kind kind,
                                                     CapabilityOperationOptions options = {},
                                                     const QString& description = QStringLiteral("说明")) {
    return CapabilityOperation(id, kind, id.section(u'.', 0, 0), description,
                               UnavailableCapabilityExecutor::executorVersion(),
                               UnavailableCapabilityExecutor::instance(), std::move(options));
}

CapabilityOperation capabilityOperationCatalogTestClose() {
    const CapabilityActionTextInput reason(
        QStringLiteral("reason"), kCloseReason,
        [](const CapabilityActionTargets&, const std::optional<QString>&, const TurnCancellationToken&,
           CapabilityExecutionContext&) -> QCoro::Task<JsonObject> { co_return {}; });
    CapabilityOperationOptions options;
    options.inputContract = reason.contract();
    options.executeInput = capabilityOperationCatalogTestInputExecutor();
    options.actionInvocationCardinalities = {Cardinality::single};
    return capabilityOperationCatalogTestOp(QStringLiteral("dispatch.action.close"), Kind::action, options,
                                            QStringLiteral("关闭派工"));
}

CapabilityOperation capabilityOperationCatalogTestList() {
    CapabilityOperationOptions options;
    options.pagePolicy = InputPagePolicy(20, 100);
    options.acceptsSearch = true;
    return CapabilityOperation(QStringLiteral("order.view.list"), Kind::view, QStringLiteral("order"),
                               QStringLiteral("订单列表"), QStringLiteral("v1"),
                               UnavailableCapabilityExecutor::instance(), options);
}

CapabilityOperation capabilityOperationCatalogTestCreate() {
    CapabilityOperationOptions options;
    options.invocationModes = QList<Mode>{Mode::direct};
    options.initialInputContract = std::make_shared<const InputContract>(QList<InputField>{
        InputField(QStringLiteral("code"), std::make_shared<const TextInputType>(64)).required()});
    return capabilityOperationCatalogTestOp(QStringLiteral("order.form.create"), Kind::form, options,
                                            QStringLiteral("新建订单"));
}

QString capabilityOperationCatalogTestBuild(QList<CapabilityOperation> operations) {
    return contractThrown<ArgumentError>([&] {
        CapabilityOperationCatalog(std::move(operations), CapabilityOperationCatalog::systemVersion());
    });
}

}  // namespace

// Expected identity computed independently (python: compact json.dumps of the hand-written
// identity facts, with the input contract identities hashed the same way).
TEST(CapabilityOperationCatalogTest, IdentityHashesTheIdentityFactsInOrder) {
    const CapabilityOperationCatalog catalog(
        {capabilityOperationCatalogTestClose(), capabilityOperationCatalogTestList(),
         capabilityOperationCatalogTestCreate()},
        CapabilityOperationCatalog::systemVersion());
    EXPECT_EQ(
        contractText(catalog.operations().at(0).identityFact()),
        R"({"operation":"dispatch.action.close","description":"关闭派工","input":"57e2a4ad33a88f7353cef3293679ed4474440d258b076349372f35536dd43f05","business_type":"dispatch","invocation_modes":["bound"],"executor_version":"unavailable-v1","accepts_search":false,"action_invocation_cardinalities":["single"]})");
    EXPECT_EQ(catalog.identity(),
              QStringLiteral("qum-agent-capability-operations-v169:"
                             "e3c9f7fcae95c7de5c4c74aec817b61b1316b1a72867a62ab18b8c19df2c4e9e"));

    const CapabilityOperationCatalog reordered(
        {capabilityOperationCatalogTestList(), capabilityOperationCatalogTestClose(),
         capabilityOperationCatalogTestCreate()},
        CapabilityOperationCatalog::systemVersion());
    EXPECT_NE(reordered.identity(), catalog.identity());
    CapabilityOperationOptions listOptions;
    listOptions.pagePolicy = InputPagePolicy(20, 100);
    listOptions.acceptsSearch = true;
    const CapabilityOperationCatalog redescribed(
        {capabilityOperationCatalogTestClose(),
         CapabilityOperation(QStringLiteral("order.view.list"), Kind::view, QStringLiteral("order"),
                             QStringLiteral("订单列表。"), QStringLiteral("v1"),
                             UnavailableCapabilityExecutor::instance(), listOptions),
         capabilityOperationCatalogTestCreate()},
        CapabilityOperationCatalog::systemVersion());
    EXPECT_NE(redescribed.identity(), catalog.identity());
}

TEST(CapabilityOperationCatalogTest, AvailableOperationShowsWhatTheModelNeeds) {
    EXPECT_EQ(
        contractText(capabilityOperationCatalogTestCreate().availableOperation()),
        R"({"operation":"order.form.create","description":"新建订单","input":[{"field":"code","kind":"text","max_length":64,"required":true}]})");
    EXPECT_EQ(
        contractText(capabilityOperationCatalogTestList().availableOperation()),
        R"({"operation":"order.view.list","description":"订单列表","page":{"default_limit":20,"maximum_limit":100,"aligned":false},"search":true})");
    EXPECT_EQ(
        contractText(capabilityOperationCatalogTestClose().availableOperation()),
        R"({"operation":"dispatch.action.close","description":"关闭派工","input":[{"field":"reason","kind":"text","max_length":16384,"clearable":true,"description":"关闭理由；可省略或为 null，沿用普通空理由。"}]})");
    // A query shows neither its own input, nor paging, nor search.
    CapabilityOperationOptions options;
    options.pagePolicy = InputPagePolicy(20, 20);
    options.acceptsSearch = true;
    EXPECT_EQ(contractText(
                  capabilityOperationCatalogTestOp(QStringLiteral("order.query.list"), Kind::query, options)
                      .availableOperation()),
              R"({"operation":"order.query.list","description":"说明"})");
}

TEST(CapabilityOperationCatalogTest, RegistrationRulesRejectTheWholeCatalogue) {
    const auto op = [](const QString& id, Kind kind, CapabilityOperationOptions options = {},
                       const QString& description = QStringLiteral("说明")) {
        return capabilityOperationCatalogTestOp(id, kind, std::move(options), description);
    };
    const auto with = [](auto set) {
        CapabilityOperationOptions options;
        set(options);
        return options;
    };
    const auto contract = std::make_shared<const InputContract>(QList<InputField>{});
    struct Case {
        const char* name;
        QList<CapabilityOperation> operations;
        bool valid;
    };
    const Case cases[] = {
        {"action bound by default with a cardinality",
         {op(QStringLiteral("a.action.b"), Kind::action,
             with([](auto& o) { o.actionInvocationCardinalities = {Cardinality::single}; }))},
         true},
        {"action bound by default without a cardinality",
         {op(QStringLiteral("a.action.b"), Kind::action)},
         false},
        {"direct action without cardinalities",
         {op(QStringLiteral("a.action.b"), Kind::action,
             with([](auto& o) { o.invocationModes = QList<Mode>{Mode::direct}; }))},
         true},
        {"direct action with a cardinality",
         {op(QStringLiteral("a.action.b"), Kind::action, with([](auto& o) {
                 o.invocationModes = QList<Mode>{Mode::direct};
                 o.actionInvocationCardinalities = {Cardinality::single};
             }))},
         false},
        {"action with both modes",
         {op(QStringLiteral("a.action.b"), Kind::action, with([](auto& o) {
                 o.invocationModes = QList<Mode>{Mode::direct, Mode::bound};
                 o.actionInvocationCardinalities = {Cardinality::single};
             }))},
         false},
        {"query with a cardinality",
         {op(QStringLiteral("a.query.b"), Kind::query,
             with([](auto& o) { o.actionInvocationCardinalities = {Cardinality::completeSet}; }))},
         false},
        {"view with a cardinality",
         {op(QStringLiteral("a.view.b"), Kind::view,
             with([](auto& o) { o.actionInvocationCardinalities = {Cardinality::single}; }))},
         false},
        {"query with an initial input contract",
         {op(QStringLiteral("a.query.b"), Kind::query,
             with([&](auto& o) { o.initialInputContract = contract; }))},
         false},
        {"form with an initial input contract",
         {op(QStringLiteral("a.form.b"), Kind::form,
             with([&](auto& o) { o.initialInputContract = contract; }))},
         true},
        {"same id for two kinds",
         {op(QStringLiteral("a.view.b"), Kind::view), op(QStringLiteral("a.view.b"), Kind::query)},
         false},
        {"kind differs from the middle segment", {op(QStringLiteral("a.view.b"), Kind::query)}, false},
        {"two segments", {op(QStringLiteral("a.view"), Kind::view)}, false},
        {"upper-case segment", {op(QStringLiteral("a.view.B"), Kind::view)}, false},
        {"trailing line feed", {op(QStringLiteral("a.view.b\n"), Kind::view)}, false},
        {"no invocation mode",
         {op(QStringLiteral("a.view.b"), Kind::view,
             with([](auto& o) { o.invocationModes = QList<Mode>{}; }))},
         false},
        {"input contract without its executor",
         {op(QStringLiteral("a.view.b"), Kind::view, with([&](auto& o) { o.inputContract = contract; }))},
         false},
        {"input executor without a contract",
         {op(QStringLiteral("a.view.b"), Kind::view,
             with([](auto& o) { o.executeInput = capabilityOperationCatalogTestInputExecutor(); }))},
         false},
        {"empty description", {op(QStringLiteral("a.view.b"), Kind::view, {}, QString())}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(
            capabilityOperationCatalogTestBuild(c.operations),
            c.valid ? QStringLiteral("<no exception>") : QStringLiteral("Invalid operation registration"));
    }
}

TEST(CapabilityOperationCatalogTest, LookupsFailWithInvalidArguments) {
    CapabilityOperationOptions directOnly;
    directOnly.invocationModes = QList<Mode>{Mode::direct};
    const CapabilityOperationCatalog catalog(
        {capabilityOperationCatalogTestClose(), capabilityOperationCatalogTestList(),
         capabilityOperationCatalogTestCreate(),
         capabilityOperationCatalogTestOp(QStringLiteral("order.query.list"), Kind::query)},
        CapabilityOperationCatalog::systemVersion());

    EXPECT_EQ(catalog.require(QStringLiteral("order.view.list"), Kind::view).operation(),
              QStringLiteral("order.view.list"));
    EXPECT_EQ(
        catalog.requireInvocation(QStringLiteral("order.form.create"), Mode::direct, Kind::form).operation(),
        QStringLiteral("order.form.create"));
    EXPECT_EQ(catalog.requireBoundPublication(QStringLiteral("dispatch.action.close")).operation(),
              QStringLiteral("dispatch.action.close"));
    EXPECT_EQ(catalog.requireDirectPublication({QStringLiteral("order.form.create")}).operation(),
              QStringLiteral("order.form.create"));

    const std::function<void()> failing[] = {
        [&] { catalog.require(QStringLiteral("order.view.list"), Kind::query); },
        [&] { catalog.require(QStringLiteral("order.view.missing"), Kind::view); },
        [&] { catalog.requireInvocation(QStringLiteral("order.form.create"), Mode::bound, Kind::form); },
        [&] { catalog.requireBoundPublication(QStringLiteral("order.form.create")); },
        [&] { catalog.requireDirectPublication({QStringLiteral("dispatch.action.close")}); },
        [&] { catalog.requireDirectPublication({QStringLiteral("order.form.missing")}); },
    };
    for (const auto& run : failing) {
        try {
            run();
            ADD_FAILURE() << "lookup succeeded";
        } catch (const CapabilityFailure& failure) {
            EXPECT_EQ(failure.code(), QStringLiteral("invalid_arguments"));
            EXPECT_EQ(failure.certainty(), CapabilityOutcomeCertainty::confirmed);
        }
    }

    const QList<CapabilityOperation> ordered = catalog.orderedForIds(
        {QStringLiteral("order.query.list"), QStringLiteral("order.view.list"), QStringLiteral("x.view.y")});
    ASSERT_EQ(ordered.size(), 2);
    EXPECT_EQ(ordered.at(0).operation(), QStringLiteral("order.view.list"));
    EXPECT_EQ(ordered.at(1).operation(), QStringLiteral("order.query.list"));

    const auto limits = catalog.inputTransportLimits();
    ASSERT_EQ(limits.size(), 1u);
    EXPECT_EQ(limits.at(0).first, QStringLiteral("dispatch.action.close"));
    EXPECT_EQ(limits.at(0).second, 16384);
}

TEST(CapabilityOperationCatalogTest, OperationSetsAreCopiedWithoutRepeats) {
    CapabilityOperationOptions options;
    options.invocationModes = QList<Mode>{Mode::bound, Mode::direct, Mode::bound};
    const CapabilityOperation op =
        capabilityOperationCatalogTestOp(QStringLiteral("a.view.b"), Kind::view, options);
    EXPECT_EQ(op.invocationModes(), (QList<Mode>{Mode::bound, Mode::direct}));
    // The identity lists the modes in declaration order, whatever the set's order.
    EXPECT_EQ(contractText(op.identityFact().value(u"invocation_modes")), R"(["direct","bound"])");
    EXPECT_EQ(capabilityOperationCatalogTestOp(QStringLiteral("a.view.b"), Kind::view).invocationModes(),
              (QList<Mode>{Mode::direct, Mode::bound}));
}
