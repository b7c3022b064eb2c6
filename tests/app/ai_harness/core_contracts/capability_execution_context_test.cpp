#include "ai_harness/core/capability_execution_context.h"
#include "ai_harness/core/capability_execution_outcome.h"
#include "ai_harness/core/capability_registry.h"
#include "ai_harness/core/capability_runtime_snapshot.h"

#include "ai_harness/core/bounded_input_json.h"
#include "ai_harness/core/capability_failure.h"
#include "ai_harness/core/harness_diagnostic_event.h"
#include "contract_test_support.h"
#include "test_wait.h"

#include <QCoroTimer>
#include <QStringList>
#include <chrono>
#include <stdexcept>

namespace {

class CapabilityExecutionContextTestDiagnostics : public HarnessDiagnosticsPort {
public:
    void record(const HarnessDiagnosticEvent& event) override { events.append(event); }
    QList<HarnessDiagnosticEvent> events;
};

CapabilityToolCall capabilityExecutionContextTestCall(const char* arguments = R"({"b":1.50,"a":[1,2]})") {
    return CapabilityToolCall{
        .workId = QStringLiteral("w1"),
        .turnId = QStringLiteral("t1"),
        .callId = QStringLiteral("call_1"),
        .capabilityId = QStringLiteral("form.create"),
        .outputSchemaRevision = 4,
        .contextRevision = 9,
        .inputSchema = CapabilitySchema::jsonObject(),
        .arguments = BoundedInputJson::decodeObject(QString::fromUtf8(arguments), 16384),
    };
}

struct CapabilityExecutionContextTestHarness {
    std::shared_ptr<CapabilityExecutionContextTestDiagnostics> diagnostics =
        std::make_shared<CapabilityExecutionContextTestDiagnostics>();
    bool current = true;
    QStringList writeEvents;
    CapabilityExecutionContext context{capabilityExecutionContextTestCall(), diagnostics,
                                       [this]() -> QCoro::Task<bool> { co_return current; },
                                       [this] { writeEvents.append(QStringLiteral("track")); },
                                       [this] { writeEvents.append(QStringLiteral("dispatch")); }};
};

QCoro::Task<void> capabilityExecutionContextTestFailLater(QString message) {
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    throw std::runtime_error(message.toStdString());
}

}  // namespace

TEST(CapabilityExecutionContextTest, SettlementRunsEverythingThenRaisesTheFirstError) {
    CapabilityExecutionContextTestHarness harness;
    CapabilityExecutionContext& context = harness.context;
    QStringList calls;
    context.onSettled([&](bool success) -> QCoro::Task<void> {
        calls.append(QStringLiteral("first %1").arg(success));
        throw std::runtime_error("first failed");
    });
    context.onSettled([&](bool) {
        calls.append(QStringLiteral("second"));
        return capabilityExecutionContextTestFailLater(QStringLiteral("second failed"));
    });
    context.onSettled([&](bool success) -> QCoro::Task<void> {
        calls.append(QStringLiteral("third %1").arg(success));
        // Added during the settlement: not run in it.
        context.onSettled([&](bool) -> QCoro::Task<void> {
            calls.append(QStringLiteral("late"));
            co_return;
        });
        co_return;
    });
    context.addReleaseHook([&] {
        calls.append(QStringLiteral("release 1"));
        throw std::runtime_error("release failed");
    });
    context.addReleaseHook([&] {
        calls.append(QStringLiteral("release 2"));
        // Changing the hooks while they run is an error, and does not stop the settlement.
        context.addReleaseHook([] {});
    });
    try {
        awaitTask(context.settle(false));
        ADD_FAILURE() << "settle did not fail";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "first failed");
    }
    EXPECT_EQ(calls,
              (QStringList{QStringLiteral("first 0"), QStringLiteral("second"), QStringLiteral("third 0"),
                           QStringLiteral("release 1"), QStringLiteral("release 2")}));

    // The lists were emptied: a second settlement runs only what was added since.
    calls.clear();
    EXPECT_NO_THROW(awaitTask(context.settle(true)));
    EXPECT_EQ(calls, QStringList{QStringLiteral("late")});
}

TEST(CapabilityExecutionContextTest, OperationTargetIsRestoredAfterNestedBodies) {
    CapabilityExecutionContextTestHarness harness;
    CapabilityExecutionContext& context = harness.context;
    context.recordOperationTargetMismatch();
    EXPECT_TRUE(harness.diagnostics->events.isEmpty());

    std::optional<QString> seenInner;
    std::optional<QString> seenOuterAfterInner;
    const int result = awaitTask(CapabilityExecutionContext::withOperationTarget<int>(
        context, QStringLiteral("order.form.update"), QStringLiteral("F1"), [&]() -> QCoro::Task<int> {
            try {
                co_await CapabilityExecutionContext::withOperationTarget<void>(
                    context, QStringLiteral("tag.view.detail"), QStringLiteral("V2.1"),
                    [&]() -> QCoro::Task<void> {
                        seenInner = context.operationTarget()->operationId;
                        context.recordOperationTargetMismatch();
                        throw CapabilityFailure(QStringLiteral("capability_unavailable"));
                    });
            } catch (const CapabilityFailure&) {
            }
            seenOuterAfterInner = context.operationTarget()->operationId;
            co_return 7;
        }));
    EXPECT_EQ(result, 7);
    EXPECT_EQ(seenInner, QStringLiteral("tag.view.detail"));
    EXPECT_EQ(seenOuterAfterInner, QStringLiteral("order.form.update"));
    EXPECT_FALSE(context.operationTarget());

    ASSERT_EQ(harness.diagnostics->events.size(), 1);
    const HarnessDiagnosticEvent& event = harness.diagnostics->events.at(0);
    EXPECT_EQ(event.kind, HarnessDiagnosticKind::operationTargetMismatch);
    EXPECT_EQ(event.decision, QStringLiteral("rejected"));
    EXPECT_EQ(event.code, QStringLiteral("operation_target_mismatch"));
    EXPECT_EQ(event.capability, QStringLiteral("tag.view.detail"));
    EXPECT_EQ(event.sourceReference, QStringLiteral("V2.1"));
    EXPECT_EQ(event.workId, QStringLiteral("w1"));
    EXPECT_EQ(event.turnId, QStringLiteral("t1"));
    EXPECT_EQ(event.callId, QStringLiteral("call_1"));
    EXPECT_EQ(event.schemaRevision, 4);
    EXPECT_EQ(event.contextRevision, 9);
}

TEST(CapabilityExecutionContextTest, EnsureCurrentAndWriteDispatchReachTheHarness) {
    CapabilityExecutionContextTestHarness harness;
    EXPECT_NO_THROW(awaitTask(harness.context.ensureCurrent()));
    harness.current = false;
    try {
        awaitTask(harness.context.ensureCurrent());
        ADD_FAILURE() << "a changed context went unnoticed";
    } catch (const CapabilityFailure& failure) {
        EXPECT_EQ(failure.code(), QStringLiteral("context_changed"));
        EXPECT_EQ(failure.certainty(), CapabilityOutcomeCertainty::confirmed);
    }
    EXPECT_TRUE(harness.context.trackWriteDispatch());
    EXPECT_TRUE(harness.context.markWriteDispatchStarted());
    EXPECT_EQ(harness.writeEvents, (QStringList{QStringLiteral("track"), QStringLiteral("dispatch")}));
}

TEST(CapabilityExecutionContextTest, PublishedMemoryDocumentsCarryTheWorkBoundReference) {
    CapabilityExecutionContextTestHarness harness;
    const MemoryDocumentIdentity identity{QStringLiteral("6f1c0d2e-0000-4000-8000-000000000001"),
                                          QStringLiteral("/规则/排程.md"), 3};
    // Expected reference: python sha256 of '["w1","t1","6f1c…0001"]', first 48 digits.
    EXPECT_EQ(
        contractText(harness.context.publishMemoryDocument(QStringLiteral("t1"), identity)),
        R"({"path":"/规则/排程.md","version":3,"reference":"M_355c1203c8464320a5ff9199a114f0aab1fee478774e883f"})");
    ASSERT_EQ(harness.context.memoryDocumentReferences().size(), 1);
    EXPECT_EQ(harness.context.memoryDocumentReferences().at(0).tenantId, QStringLiteral("t1"));
    EXPECT_EQ(harness.context.memoryDocumentReferences().at(0).identity, identity);
}

TEST(CapabilityToolCallTest, OwnedItemMustHoldTheSameArguments) {
    const CapabilityToolCall call = capabilityExecutionContextTestCall();
    struct Case {
        const char* item;
        const char* message;
    };
    const Case cases[] = {
        {R"({"type":"function_call","call_id":"call_1","arguments":"{\"a\":[1,2],\"b\":1.50}"})", nullptr},
        {R"({"type":"function_call","call_id":"call_2","arguments":"{\"a\":[1,2],\"b\":1.50}"})",
         "Invalid owned function-call item"},
        {R"({"type":"message","call_id":"call_1","arguments":"{}"})", "Invalid owned function-call item"},
        {R"({"type":"function_call","call_id":"call_1","arguments":{"a":1}})",
         "Invalid owned function-call item"},
        {R"([1])", "Invalid owned function-call item"},
        {R"({"type":)", "Invalid owned function-call item"},
        {R"({"type":"function_call","call_id":"call_1","arguments":"{\"a\":[1,2],\"b\":1.5}"})",
         "Execution arguments differ from the function-call owner"},
        {R"({"type":"function_call","call_id":"call_1","arguments":"{\"a\":[2,1],\"b\":1.50}"})",
         "Execution arguments differ from the function-call owner"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        CapabilityToolCall owned = call;
        owned.ownerItemJson = QString::fromUtf8(c.item);
        if (!c.message) {
            EXPECT_EQ(BoundedInputJson::canonicalJson(owned.argumentsFromOwnedItem()),
                      call.canonicalArgumentsJson());
            continue;
        }
        EXPECT_EQ(contractThrown<FormatException>([&] { owned.argumentsFromOwnedItem(); }),
                  QString::fromUtf8(c.message));
    }
}

TEST(CapabilityToolCallTest, KeysAndUnknownToolIds) {
    const CapabilityCallKey key{QStringLiteral("w"), QStringLiteral("t1"), QStringLiteral("c")};
    const CapabilityCallKey otherTurn{QStringLiteral("w"), QStringLiteral("t2"), QStringLiteral("c")};
    EXPECT_FALSE(key == otherTurn);
    QHash<CapabilityCallKey, int> keys{{key, 1}, {otherTurn, 2}};
    EXPECT_EQ(keys.value(CapabilityCallKey{QStringLiteral("w"), QStringLiteral("t1"), QStringLiteral("c")}),
              1);
    EXPECT_EQ(keys.size(), 2);
    // python: "provider.unregistered." + sha256("made_up_tool")[:16]
    EXPECT_EQ(CapabilityRejectedCall::unregisteredCapabilityId(QStringLiteral("made_up_tool")),
              QStringLiteral("provider.unregistered.0692c91156dccac4"));
}

TEST(CapabilityRuntimeSnapshotTest, CallIsCurrentOnlyWhileEverythingStillMatches) {
    const CapabilityToolCall call = capabilityExecutionContextTestCall(R"({"a":1})");
    auto executor = std::make_shared<CallbackCapabilityExecutor>(
        [](JsonObject arguments, const TurnCancellationToken&) -> QCoro::Task<JsonObject> {
            co_return arguments;
        });
    CapabilityDescriptorOptions options;
    options.outputSchemaRevision = 4;
    const CapabilityRegistration registration{
        CapabilityDescriptor(QStringLiteral("form.create"), QStringLiteral("新建"), QStringLiteral("说明"), 1,
                             options),
        CapabilitySchema::object({{QStringLiteral("a"), CapabilitySchema::integer()}}), executor,
        CallbackCapabilityProjector([](const JsonObject& r) { return CapabilityProjection(r); })};
    const CapabilityRuntimeSnapshot current{{9}, {{QStringLiteral("w1"), {true, QStringLiteral("t1")}}}};
    const JsonObject arguments = contractObject(R"({"a":1})");
    EXPECT_TRUE(capabilityCallIsCurrent(call, registration, arguments, current));

    EXPECT_FALSE(capabilityCallIsCurrent(call, registration, contractObject(R"({"a":"1"})"), current));
    EXPECT_FALSE(capabilityCallIsCurrent(call, registration, arguments,
                                         {{10}, {{QStringLiteral("w1"), {true, QStringLiteral("t1")}}}}));
    EXPECT_FALSE(capabilityCallIsCurrent(call, registration, arguments,
                                         {{9}, {{QStringLiteral("w1"), {false, QStringLiteral("t1")}}}}));
    EXPECT_FALSE(capabilityCallIsCurrent(call, registration, arguments,
                                         {{9}, {{QStringLiteral("w1"), {true, QStringLiteral("t2")}}}}));
    EXPECT_FALSE(capabilityCallIsCurrent(call, registration, arguments, {{9}, {}}));
    CapabilityToolCall older = call;
    older.outputSchemaRevision = 3;
    EXPECT_FALSE(capabilityCallIsCurrent(older, registration, arguments, current));
}

TEST(CapabilityRuntimeSnapshotTest, InterruptedWritesAreUnknownOnceSendingMayHaveBegun) {
    struct Case {
        bool write, started, tracked, dispatched;
        const char* code;
    };
    const Case cases[] = {
        {false, true, true, true, "call_interrupted"}, {true, false, false, false, "call_interrupted"},
        {true, true, true, false, "call_interrupted"}, {true, true, true, true, "outcome_unknown"},
        {true, true, false, false, "outcome_unknown"}, {true, true, false, true, "outcome_unknown"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(capabilityInterruptionCode(c.write, c.started, c.tracked, c.dispatched),
                  QString::fromUtf8(c.code))
            << c.write << c.started << c.tracked << c.dispatched;
    }
}
