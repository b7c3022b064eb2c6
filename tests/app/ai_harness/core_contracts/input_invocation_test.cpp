#include "ai_harness/core/input_invocation.h"

#include "ai_harness/core/capability_execution_context.h"
#include "ai_harness/core/capability_failure.h"
#include "ai_harness/core/capability_operation_catalog.h"
#include "ai_harness/core/text_input_type.h"
#include "contract_test_support.h"
#include "test_wait.h"

#include <QHash>

namespace {

using Kind = CapabilityOperationKind;
using Mode = CapabilityOperationInvocationMode;
using Cardinality = CapabilityActionInvocationCardinality;

// References of a work: "Q1" a whole query result, "R1.x" rows of result R1, "R2.x" rows of
// result R2, "V1" a view object; "X9" is expired; "V1" has no binding for actions.
class InputInvocationTestAuthority : public InputInvocationAuthority {
public:
    JsonValue resolveOperand(const QString&, const QString&) override { return JsonValue(); }
    InputSourceFacts sourceFacts(const QString& reference) override {
        ++factsAsked;
        if (reference == u"X9")
            throw CapabilityFailure(QStringLiteral("reference_expired"));
        if (reference == u"Q1")
            return {true, std::nullopt};
        if (reference.startsWith(u"R"))
            return {false, reference.section(u'.', 0, 0)};
        return {};
    }
    ResolvedOperationTarget resolveTarget(const QString& reference, const QString& operationId) override {
        if (reference == u"V1" && operationId.contains(u".action."))
            throw CapabilityFailure(QStringLiteral("operation_not_available"));
        return {reference, operationId, std::any(QString(reference + u'>' + operationId))};
    }
    int factsAsked = 0;
};

CapabilityOperationInputExecutor inputInvocationTestEcho() {
    return [](const ValidatedInput& input, const QList<ResolvedOperationTarget>& targets,
              const InputOperationOptions& options, const TurnCancellationToken&,
              CapabilityExecutionContext&) -> QCoro::Task<JsonObject> {
        JsonArray sources;
        for (const ResolvedOperationTarget& target : targets)
            sources.append(target.sourceReference);
        JsonObject out{{QStringLiteral("targets"), sources}};
        if (input.contains(u"name"))
            out.insert(QStringLiteral("name"), *input.get(u"name").json());
        if (options.page)
            out.insert(QStringLiteral("page"), options.page->toJson());
        if (options.search)
            out.insert(QStringLiteral("search"), *options.search);
        co_return out;
    };
}

std::shared_ptr<const CapabilityOperationCatalog> inputInvocationTestCatalog() {
    const auto op = [](const QString& id, Kind kind, std::optional<QList<Mode>> modes = std::nullopt,
                       QList<Cardinality> cardinalities = {},
                       std::optional<InputPagePolicy> page = std::nullopt, bool search = false,
                       bool withInput = true) {
        CapabilityOperationOptions options;
        options.invocationModes = modes;
        options.actionInvocationCardinalities = cardinalities;
        options.pagePolicy = page;
        options.acceptsSearch = search;
        if (withInput) {
            options.inputContract = std::make_shared<const InputContract>(QList<InputField>{
                InputField(QStringLiteral("name"), std::make_shared<const TextInputType>(8))});
            options.executeInput = inputInvocationTestEcho();
        }
        return CapabilityOperation(id, kind, id.section(u'.', 0, 0), QStringLiteral("说明"),
                                   QStringLiteral("v1"), UnavailableCapabilityExecutor::instance(), options);
    };
    return std::make_shared<const CapabilityOperationCatalog>(
        QList<CapabilityOperation>{
            op(QStringLiteral("order.view.detail"), Kind::view),
            op(QStringLiteral("order.view.list"), Kind::view, QList<Mode>{Mode::direct}, {},
               InputPagePolicy(20, 100), true),
            op(QStringLiteral("order.view.bare"), Kind::view, std::nullopt, {}, std::nullopt, false, false),
            op(QStringLiteral("order.form.create"), Kind::form),
            op(QStringLiteral("task.action.close"), Kind::action, std::nullopt, {Cardinality::single}),
            op(QStringLiteral("task.action.release"), Kind::action, std::nullopt,
               {Cardinality::single, Cardinality::explicitMany, Cardinality::completeSet}),
            op(QStringLiteral("task.action.archive"), Kind::action, std::nullopt,
               {Cardinality::explicitMany}),
        },
        CapabilityOperationCatalog::systemVersion());
}

struct InputInvocationTestRejection {
    QString path;
    QString reason;
    QString code;
};

std::optional<InputInvocationTestRejection> inputInvocationTestResolve(const char* operation, Kind kind,
                                                                       const char* source,
                                                                       QStringList* targets = nullptr) {
    InputInvocationTestAuthority authority;
    const JsonValue sourceValue = source ? contractJson(source) : JsonValue();
    try {
        const ValidatedInvocation invocation =
            resolveInputInvocation(authority, *inputInvocationTestCatalog(), kind,
                                   QString::fromUtf8(operation), sourceValue, source != nullptr);
        for (const ResolvedOperationTarget& target : invocation.targets) {
            if (targets)
                targets->append(std::any_cast<QString>(target.target));
        }
        return std::nullopt;
    } catch (const InputRejection& rejection) {
        return InputInvocationTestRejection{rejection.path(), rejection.reason(), rejection.code()};
    }
}

}  // namespace

TEST(InputInvocationTest, ResolvesTheOperationAndItsSources) {
    struct Case {
        const char* name;
        const char* operation;
        Kind kind;
        const char* source;  // nullptr: direct
        std::optional<InputInvocationTestRejection> rejection;
        QStringList targets;
    };
    const auto rejected = [](const char* path, const char* reason, const char* code = "invalid_arguments") {
        return std::optional<InputInvocationTestRejection>(InputInvocationTestRejection{
            QString::fromUtf8(path), QString::fromUtf8(reason), QString::fromUtf8(code)});
    };
    QString rows201 = QStringLiteral("[");
    for (int i = 1; i <= 201; ++i)
        rows201 +=
            QStringLiteral("\"R1.%1\"%2").arg(i).arg(i < 201 ? QStringLiteral(",") : QStringLiteral("]"));
    const QByteArray rows201Utf8 = rows201.toUtf8();
    const Case cases[] = {
        {"direct view", "order.view.list", Kind::view, nullptr, std::nullopt, {}},
        {"bound view",
         "order.view.detail",
         Kind::view,
         R"("V1")",
         std::nullopt,
         {QStringLiteral("V1>order.view.detail")}},
        {"form id on the view tool",
         "order.form.create",
         Kind::view,
         nullptr,
         rejected("operation", "registered_operation_invocation"),
         {}},
        {"direct-only id with a source",
         "order.view.list",
         Kind::view,
         R"("V1")",
         rejected("operation", "registered_operation_invocation"),
         {}},
        {"unknown id",
         "order.view.nothing",
         Kind::view,
         nullptr,
         rejected("operation", "registered_operation_invocation"),
         {}},
        {"null source",
         "order.view.detail",
         Kind::view,
         "null",
         rejected("source", "registered_source_cardinality"),
         {}},
        {"list for a view",
         "order.view.detail",
         Kind::view,
         R"(["V1"])",
         rejected("source", "registered_source_cardinality"),
         {}},
        {"single-only action on a whole result",
         "task.action.close",
         Kind::action,
         R"("Q1")",
         rejected("source", "registered_source_cardinality"),
         {}},
        {"action on a whole result",
         "task.action.release",
         Kind::action,
         R"("Q1")",
         std::nullopt,
         {QStringLiteral("Q1>task.action.release")}},
        {"explicit-many-only action on one row",
         "task.action.archive",
         Kind::action,
         R"("R1.1")",
         rejected("source", "registered_source_cardinality"),
         {}},
        {"two rows of one result",
         "task.action.release",
         Kind::action,
         R"(["R1.2","R1.1"])",
         std::nullopt,
         {QStringLiteral("R1.2>task.action.release"), QStringLiteral("R1.1>task.action.release")}},
        {"rows of two results",
         "task.action.release",
         Kind::action,
         R"(["R1.1","R2.1"])",
         rejected("source[1]", "same_live_result_rows"),
         {}},
        {"list entry that is no row",
         "task.action.release",
         Kind::action,
         R"(["V1"])",
         rejected("source[0]", "same_live_result_rows"),
         {}},
        {"list for a single-only action",
         "task.action.close",
         Kind::action,
         R"(["R1.1"])",
         rejected("source", "registered_source_cardinality"),
         {}},
        {"empty list",
         "task.action.release",
         Kind::action,
         "[]",
         rejected("source", "registered_source_cardinality"),
         {}},
        {"201 entries",
         "task.action.release",
         Kind::action,
         rows201Utf8.constData(),
         rejected("source", "registered_source_cardinality"),
         {}},
        {"repeated entry",
         "task.action.release",
         Kind::action,
         R"(["R1.1","R1.1"])",
         rejected("source", "registered_source_cardinality"),
         {}},
        {"entry that is no text",
         "task.action.release",
         Kind::action,
         R"(["R1.1",2])",
         rejected("source", "registered_source_cardinality"),
         {}},
        {"expired source",
         "order.view.detail",
         Kind::view,
         R"("X9")",
         rejected("source", "published_source", "reference_expired"),
         {}},
        {"expired entry",
         "task.action.release",
         Kind::action,
         R"(["R1.1","X9"])",
         rejected("source[1]", "published_source", "reference_expired"),
         {}},
        {"operation not bound",
         "task.action.close",
         Kind::action,
         R"("V1")",
         rejected("source", "exact_operation_binding", "operation_not_available"),
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList targets;
        const auto rejection = inputInvocationTestResolve(c.operation, c.kind, c.source, &targets);
        ASSERT_EQ(rejection.has_value(), c.rejection.has_value());
        if (rejection) {
            EXPECT_EQ(rejection->path, c.rejection->path);
            EXPECT_EQ(rejection->reason, c.rejection->reason);
            EXPECT_EQ(rejection->code, c.rejection->code);
        } else {
            EXPECT_EQ(targets, c.targets);
        }
    }
}

TEST(InputInvocationTest, RegisteredExecutorValidatesEverythingBeforeRunning) {
    CapabilitySchemaOptions sourceOptions;
    sourceOptions.referenceLocator = true;
    const CapabilitySchema toolSchema = CapabilitySchema::object(
        {{QStringLiteral("operation"), CapabilitySchema::string()},
         {QStringLiteral("source"),
          CapabilitySchema(CapabilitySchemaType::referenceSource, true, sourceOptions)},
         {QStringLiteral("input"), CapabilitySchema::jsonObject()},
         {QStringLiteral("page"), CapabilitySchema::jsonObject()},
         {QStringLiteral("search"), CapabilitySchema::string(std::nullopt, {}, true)}},
        {}, true, QStringList{QStringLiteral("operation")});
    auto authority = std::make_shared<InputInvocationTestAuthority>();
    RegisteredInputOperationExecutor executor(
        Kind::view, toolSchema, inputInvocationTestCatalog(),
        [&](CapabilityExecutionContext&) { return authority; },
        [](CapabilityExecutionContext&) { return std::make_shared<const InputEnvironment>(); });
    CapabilityExecutionContext context(
        CapabilityToolCall{.workId = QStringLiteral("w"),
                           .turnId = QStringLiteral("t"),
                           .callId = QStringLiteral("c"),
                           .capabilityId = QStringLiteral("view.load"),
                           .inputSchema = toolSchema},
        nullptr, []() -> QCoro::Task<bool> { co_return true; }, [] {}, [] {});
    TurnCancellationToken token;

    const auto run = [&](const char* arguments) {
        return awaitTask(executor.execute(contractObject(arguments), token, context));
    };
    EXPECT_EQ(contractText(run(R"({"operation":"order.view.list","input":{"name":"A"},"search":"螺丝"})")),
              R"({"targets":[],"name":"A","page":{"offset":0,"limit":20},"search":"螺丝"})");
    EXPECT_EQ(contractText(run(R"({"operation":"order.view.list","page":{"offset":40}})")),
              R"({"targets":[],"page":{"offset":40,"limit":20}})");
    EXPECT_EQ(contractText(run(R"({"operation":"order.view.detail","source":"V1"})")),
              R"({"targets":["V1"]})");

    struct Case {
        const char* arguments;
        const char* code;
        const char* reason;  // nullptr: no argument issue expected
    };
    const Case failures[] = {
        {R"({"source":"V1"})", "invalid_arguments", "missing_field"},
        {R"({"operation":"order.view.bare"})", "capability_unavailable", nullptr},
        {R"({"operation":"order.view.detail","source":null})", "invalid_arguments",
         "registered_source_cardinality"},
        {R"({"operation":"order.view.list","input":{"name":"123456789"}})", "invalid_arguments", "text"},
        {R"({"operation":"order.view.list","input":{"name":"123456789"},"page":{"offset":0}})",
         "invalid_arguments", "text"},
        {R"({"operation":"order.view.detail","source":"V1","page":{"offset":0}})", "invalid_arguments",
         "registered_page"},
        {R"({"operation":"order.view.detail","source":"V1","search":"x"})", "invalid_arguments",
         "registered_search"},
        {R"({"operation":"order.view.list","page":{"offset":40,"limit":101}})", "invalid_arguments",
         "bounded_positive_integer"},
    };
    for (const Case& c : failures) {
        SCOPED_TRACE(c.arguments);
        try {
            run(c.arguments);
            ADD_FAILURE() << "ran";
        } catch (const CapabilityFailure& failure) {
            EXPECT_EQ(failure.code(), QString::fromUtf8(c.code));
            if (c.reason) {
                ASSERT_TRUE(failure.argumentIssue());
                EXPECT_EQ(failure.argumentIssue()->reason, QString::fromUtf8(c.reason));
            }
        }
    }

    // Cancellation is tested once the input has been parsed.
    token.cancel();
    try {
        run(R"({"operation":"order.view.list","input":{"name":"123456789"}})");
        ADD_FAILURE() << "ran";
    } catch (const CapabilityFailure& failure) {
        EXPECT_EQ(failure.code(), QStringLiteral("invalid_arguments"));
    }
    try {
        run(R"({"operation":"order.view.list"})");
        ADD_FAILURE() << "ran after cancellation";
    } catch (const CapabilityFailure& failure) {
        EXPECT_EQ(failure.code(), QStringLiteral("cancelled"));
    }
}
