#include "ai_harness/core/capability_action_executor_set.h"

#include "ai_harness/core/bounded_input_json.h"
#include "ai_harness/core/text_input_type.h"
#include "contract_test_support.h"
#include "test_wait.h"

#include <QCoroFuture>

namespace {

using Cardinality = CapabilityActionInvocationCardinality;
using Cardinalities = QList<Cardinality>;

QCoro::Task<JsonObject> capabilityActionTestDirect(const TurnCancellationToken&,
                                                   CapabilityExecutionContext&) {
    co_return JsonObject{{QStringLiteral("ran"), "direct"}};
}

QCoro::Task<JsonObject> capabilityActionTestTargets(const CapabilityActionTargets& targets,
                                                    const TurnCancellationToken&,
                                                    CapabilityExecutionContext&) {
    co_return JsonObject{{QStringLiteral("targets"), static_cast<qint64>(targets.size())}};
}

QCoro::Task<JsonObject> capabilityActionTestCompleteSet(const QueryDefinition&, const TurnCancellationToken&,
                                                        CapabilityExecutionContext&) {
    co_return JsonObject();
}

std::shared_ptr<const CapabilityActionTextInput> capabilityActionTestText(
    const QString& name = QStringLiteral("reason")) {
    return std::make_shared<const CapabilityActionTextInput>(
        name, QStringLiteral("关闭理由；可省略或为 null，沿用普通空理由。"),
        [](const CapabilityActionTargets&, const std::optional<QString>&, const TurnCancellationToken&,
           CapabilityExecutionContext&) -> QCoro::Task<JsonObject> { co_return {}; });
}

std::shared_ptr<const CapabilityActionReferenceInput> capabilityActionTestReference() {
    return std::make_shared<const CapabilityActionReferenceInput>(
        QStringLiteral("destination"), QStringLiteral("tag_move_destination"),
        QStringLiteral("真实库位公开的tag_move_destination引用；null明确清空。"),
        [](const CapabilityActionTargets&, const std::optional<InputReferenceValue>&,
           const TurnCancellationToken&,
           CapabilityExecutionContext&) -> QCoro::Task<JsonObject> { co_return {}; });
}

using CapabilityActionTestTyped = TypedCapabilityActionInput<QString>;

std::shared_ptr<const CapabilityActionTestTyped> capabilityActionTestTyped(
    CapabilityActionTestTyped::Branches branches) {
    return std::make_shared<const CapabilityActionTestTyped>(
        std::make_shared<const InputContract>(QList<InputField>{}),
        [](const ValidatedInput&) { return QString(); }, std::move(branches));
}

struct CapabilityActionTestContext {
    QStringList writes;
    CapabilityExecutionContext context{CapabilityToolCall{.workId = QStringLiteral("w"),
                                                          .turnId = QStringLiteral("t"),
                                                          .callId = QStringLiteral("c"),
                                                          .capabilityId = QStringLiteral("action.execute"),
                                                          .inputSchema = CapabilitySchema::jsonObject()},
                                       nullptr, []() -> QCoro::Task<bool> { co_return true; },
                                       [this] { writes.append(QStringLiteral("track")); },
                                       [this] { writes.append(QStringLiteral("dispatch")); }};
    TurnCancellationToken token;
};

}  // namespace

TEST(CapabilityActionExecutorSetTest, CardinalitiesAndContractFollowTheExecutors) {
    using E = CapabilityActionExecutorSet::Executors;
    CapabilityActionTestTyped::Branches many;
    many.executeSingle = [](const CapabilityActionTargets&, QString, const TurnCancellationToken&,
                            CapabilityExecutionContext&) -> QCoro::Task<JsonObject> { co_return {}; };
    many.executeMany = many.executeSingle;
    const auto typed = capabilityActionTestTyped(many);
    struct Case {
        const char* name;
        E executors;
        Cardinalities cardinalities;
        InputContractPtr contract;  // null: the empty contract
    };
    const auto text = capabilityActionTestText();
    const auto reference = capabilityActionTestReference();
    const Case cases[] = {
        {"complete set only",
         E{.completeSet = capabilityActionTestCompleteSet},
         {Cardinality::completeSet},
         nullptr},
        {"single and explicit many",
         E{.explicitMany = capabilityActionTestTargets, .single = capabilityActionTestTargets},
         {Cardinality::single, Cardinality::explicitMany},
         nullptr},
        {"direct only", E{.direct = capabilityActionTestDirect}, {}, nullptr},
        {"text input", E{.textInput = text}, {Cardinality::single}, text->contract()},
        {"text input and complete set",
         E{.completeSet = capabilityActionTestCompleteSet, .textInput = text},
         {Cardinality::single, Cardinality::completeSet},
         text->contract()},
        {"reference input",
         E{.referenceInput = reference},
         {Cardinality::explicitMany},
         reference->contract()},
        {"structured input",
         E{.structuredInput = typed},
         {Cardinality::single, Cardinality::explicitMany},
         typed->contract()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CapabilityActionExecutorSet set(c.executors);
        EXPECT_EQ(set.cardinalities(), c.cardinalities);
        if (c.contract)
            EXPECT_EQ(set.contract(), c.contract);
        else
            EXPECT_TRUE(set.contract()->fields().isEmpty());
    }
}

TEST(CapabilityActionExecutorSetTest, ConstructionRulesAreCheckedInOrder) {
    using E = CapabilityActionExecutorSet::Executors;
    CapabilityActionTestTyped::Branches direct;
    direct.executeDirect = [](QString, const TurnCancellationToken&,
                              CapabilityExecutionContext&) -> QCoro::Task<JsonObject> { co_return {}; };
    const auto typed = capabilityActionTestTyped(direct);
    struct Case {
        const char* name;
        E executors;
        const char* message;
    };
    const Case cases[] = {
        {"structured input and direct", E{.direct = capabilityActionTestDirect, .structuredInput = typed},
         "Structured input owns all invocation branches"},
        {"structured and text input", E{.structuredInput = typed, .textInput = capabilityActionTestText()},
         "Structured input owns all invocation branches"},
        {"single and text input",
         E{.single = capabilityActionTestTargets, .textInput = capabilityActionTestText()},
         "Duplicate single executor"},
        {"reference input and direct",
         E{.direct = capabilityActionTestDirect, .referenceInput = capabilityActionTestReference()},
         "Reference input owns explicit-many"},
        {"reference input and explicit many",
         E{.explicitMany = capabilityActionTestTargets, .referenceInput = capabilityActionTestReference()},
         "Reference input owns explicit-many"},
        {"empty", E{}, "Action executor set is empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(contractThrown<ArgumentError>([&] { CapabilityActionExecutorSet set(c.executors); }),
                  QString::fromUtf8(c.message));
    }
}

TEST(CapabilityActionExecutorSetTest, TypedInputsAndInputFieldsAreValidated) {
    using Branches = CapabilityActionTestTyped::Branches;
    const auto directExecutor = [](QString, const TurnCancellationToken&,
                                   CapabilityExecutionContext&) -> QCoro::Task<JsonObject> { co_return {}; };
    const auto boundExecutor = [](const CapabilityActionTargets&, QString, const TurnCancellationToken&,
                                  CapabilityExecutionContext&) -> QCoro::Task<JsonObject> { co_return {}; };
    const Branches invalid[] = {
        Branches{.executeDirect = directExecutor, .executeSingle = boundExecutor},
        Branches{},
        Branches{.executeSingle = boundExecutor, .maxEnvelopeBytes = 0},
    };
    for (const Branches& branches : invalid) {
        EXPECT_EQ(contractThrown<ArgumentError>([&] { capabilityActionTestTyped(branches); }),
                  QStringLiteral("Invalid Action invocation registration"));
    }
    EXPECT_EQ(capabilityActionTestTyped(Branches{.executeMany = boundExecutor, .maxEnvelopeBytes = 65536})
                  ->maxEnvelopeBytes(),
              65536);
    for (const QString& name :
         {QStringLiteral("source"), QStringLiteral("Reason"), QStringLiteral("operation"),
          QStringLiteral("action"), QStringLiteral("1reason"), QStringLiteral("reason\n"), QString()}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(contractThrown<ArgumentError>([&] { capabilityActionTestText(name); }),
                  QStringLiteral("Invalid Action input field"));
    }
}

TEST(CapabilityActionExecutorSetTest, TextInputContractHasTheDocumentedIdentity) {
    // The identity of the one-field "reason" contract, computed independently from its rules.
    EXPECT_EQ(capabilityActionTestText()->contract()->identity(),
              QStringLiteral("57e2a4ad33a88f7353cef3293679ed4474440d258b076349372f35536dd43f05"));
    EXPECT_EQ(
        contractText(capabilityActionTestReference()->contract()->describe()),
        R"([{"field":"destination","kind":"ref","purpose":"tag_move_destination","required":true,"clearable":true,"description":"真实库位公开的tag_move_destination引用；null明确清空。"}])");
}

TEST(CapabilityActionExecutorSetTest, TypedInputRunsTheMatchingBranch) {
    CapabilityActionTestContext call;
    CapabilityActionTestTyped::Branches singleOnly;
    QString seen;
    singleOnly.executeSingle = [&](const CapabilityActionTargets& targets, QString value,
                                   const TurnCancellationToken&,
                                   CapabilityExecutionContext&) -> QCoro::Task<JsonObject> {
        seen = value;
        co_return JsonObject{{QStringLiteral("targets"), static_cast<qint64>(targets.size())}};
    };
    const CapabilityActionTestTyped typed(
        std::make_shared<const InputContract>(QList<InputField>{}),
        [](const ValidatedInput&) { return QStringLiteral("read"); }, singleOnly);
    const CapabilityActionTargets targets{
        {QStringLiteral("R1.1"), QStringLiteral("a.action.b"), std::any(1)}};
    EXPECT_EQ(contractText(awaitTask(
                  typed.bound(targets, ValidatedInput(), Cardinality::single, call.token, call.context))),
              R"({"targets":1})");
    EXPECT_EQ(seen, QStringLiteral("read"));
    for (const auto cardinality : {Cardinality::explicitMany, Cardinality::completeSet}) {
        try {
            awaitTask(typed.bound(targets, ValidatedInput(), cardinality, call.token, call.context));
            ADD_FAILURE() << "ran without an executor";
        } catch (const CapabilityFailure& failure) {
            EXPECT_EQ(failure.code(), QStringLiteral("capability_unavailable"));
            EXPECT_EQ(failure.certainty(), CapabilityOutcomeCertainty::confirmed);
        }
    }
    EXPECT_TRUE(call.writes.isEmpty());
}

TEST(CapabilityActionExecutorSetTest, ReaderRejectionBecomesTheResultWithTheWriteNotSent) {
    CapabilityActionTestContext call;
    bool executed = false;
    CapabilityActionTestTyped::Branches direct;
    direct.executeDirect = [&](QString, const TurnCancellationToken&,
                               CapabilityExecutionContext&) -> QCoro::Task<JsonObject> {
        executed = true;
        co_return {};
    };
    const CapabilityActionTestTyped typed(
        std::make_shared<const InputContract>(QList<InputField>{}),
        [](const ValidatedInput&) -> QString {
            throw CapabilityActionInputRejection(QStringLiteral("input.content"),
                                                 QStringLiteral("file_output_bytes"),
                                                 QStringLiteral("缩小内容后重试。"), 70000, 65536);
        },
        direct);
    EXPECT_EQ(
        contractText(awaitTask(typed.direct(ValidatedInput(), call.token, call.context))),
        R"({"status":"rejected","validation":{"path":"input.content","reason":"file_output_bytes","actual":70000,"limit":65536,"suggestion":"缩小内容后重试。"}})");
    EXPECT_FALSE(executed);
    EXPECT_EQ(call.writes, QStringList{QStringLiteral("track")});
    EXPECT_EQ(contractText(CapabilityActionInputRejection(QStringLiteral("input"), QStringLiteral("r"),
                                                          QStringLiteral("s"))
                               .result()),
              R"({"status":"rejected","validation":{"path":"input","reason":"r","suggestion":"s"}})");
}

TEST(TurnCancellationTokenTest, CancelsOnceAndWakesWaiters) {
    TurnCancellationToken token;
    EXPECT_FALSE(token.isCancelled());
    EXPECT_FALSE(token.cancelled().isFinished());
    bool woke = false;
    auto waiter = [&]() -> QCoro::Task<void> {
        co_await token.cancelled();
        woke = true;
    };
    auto task = waiter();
    token.cancel();
    token.cancel();
    awaitTask(std::move(task));
    EXPECT_TRUE(woke);
    EXPECT_TRUE(token.isCancelled());
    EXPECT_TRUE(token.cancelled().isFinished());
    EXPECT_FALSE(token.cancelled().isCanceled());
}
