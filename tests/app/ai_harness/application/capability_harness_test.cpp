#include "ai_harness/application/capability_harness.h"
#include "ai_harness/adapters/storage/application_ai_harness_storage.h"
#include "ai_harness/adapters/storage/durable_capability_call_store.h"
#include "ai_harness/application/capability_call_store_port.h"
#include "ai_harness/core/capability_descriptor.h"
#include "ai_harness/core/capability_execution_context.h"
#include "ai_harness/core/capability_executor.h"
#include "ai_harness/core/capability_registry.h"
#include "ai_harness/core/capability_schema.h"
#include "ai_harness/core/harness_diagnostic_event.h"
#include "ai_harness/core/turn_cancellation_token.h"
#include "ai_harness/core/work_aggregate.h"
#include "ai_harness/core/work_input.h"
#include "utils/errors.h"
#include "utils/json_writer.h"

#include "application_test_support.h"
#include "test_wait.h"

#include <gtest/gtest.h>
#include <QHash>
#include <QTemporaryDir>
#include <map>

namespace {

const QString kHarnessWork = QStringLiteral("w1");
const QString kHarnessTurn = QStringLiteral("t1");
constexpr int kHarnessRevision = 3;

// An in-memory call store whose claims, completions and interruptions a test can make fail.
class FakeCallStore final : public CapabilityCallStorePort {
public:
    QCoro::Task<CapabilityCallClaim> claim(CapabilityToolCall call) override {
        claimed.append(call.callId);
        if (failClaims.contains(call.callId))
            throw StateError(QStringLiteral("disk gone"));
        if (const auto stored = outcomes.find(call.callId); stored != outcomes.end())
            co_return CapabilityCallClaim::completed(stored->second);
        if (interruptedKeys.contains(call.callId))
            co_return CapabilityCallClaim::interrupted();
        co_return CapabilityCallClaim::acquired();
    }
    QCoro::Task<CapabilityExecutionOutcome> complete(CapabilityCallKey key,
                                                     CapabilityExecutionOutcome outcome) override {
        attempts.append(key.callId + u'=' + outcome.code().value_or(QStringLiteral("success")));
        if (failCompletes > 0) {
            --failCompletes;
            throw StateError(QStringLiteral("disk full"));
        }
        outcomes.insert_or_assign(key.callId, outcome);
        co_return outcome;
    }
    QCoro::Task<CapabilityExecutionOutcome> reject(CapabilityRejectedCall call) override {
        const CapabilityExecutionOutcome outcome = CapabilityExecutionOutcome::failure(call.code);
        outcomes.insert_or_assign(call.callId, outcome);
        co_return outcome;
    }
    QCoro::Task<> interrupt(CapabilityCallKey key) override {
        interruptedKeys.insert(key.callId);
        co_return;
    }

    QStringList claimed;
    QSet<QString> failClaims;
    int failCompletes = 0;
    QStringList attempts;
    std::map<QString, CapabilityExecutionOutcome> outcomes;
    bool has(const QString& callId) const { return outcomes.count(callId) > 0; }
    QSet<QString> interruptedKeys;
};

class RecordingDiagnostics final : public HarnessDiagnosticsPort {
public:
    void record(const HarnessDiagnosticEvent& event) override {
        events.append(harnessDiagnosticKinds().name(event.kind) + u':' + event.decision + u':' +
                      event.callId.value_or("-") + u':' + event.code.value_or("-"));
    }
    QStringList events;
};

using Behaviour = std::function<QCoro::Task<JsonObject>(JsonObject, const TurnCancellationToken&,
                                                        CapabilityExecutionContext&)>;

// A harness over two capabilities, "stock.read" (a read with a non-strict schema) and
// "order.write" (a write), whose executors run what the test puts in `behaviour`.
class HarnessFixture {
public:
    explicit HarnessFixture(CapabilityCallStorePort* store = nullptr) : _store(store ? *store : fakeStore) {
        CapabilityRegistry registry;
        registry.registerCapability(registration("stock.read", CapabilityExecutionEffect::read, false))
            .registerCapability(registration("order.write", CapabilityExecutionEffect::write, true));
        contract = std::make_shared<const CapabilityContract>(QStringLiteral("catalog:test"), registry);
        works.insert(kHarnessWork, CapabilityWorkSnapshot{true, kHarnessTurn, HostWorkRole::ordinary});
        CapabilityResultHooks hooks;
        hooks.resultAdvice = [this](CapabilityExecutionContext&) -> QCoro::Task<std::optional<JsonObject>> {
            co_return advice;
        };
        hooks.discloseOperationMemory = [](JsonObject result, const TurnCancellationToken&,
                                           CapabilityExecutionContext&) -> QCoro::Task<JsonObject> {
            co_return result;
        };
        harness = std::make_unique<CapabilityHarness>(
            [this](QString contractId, QString workId) -> QCoro::Task<QString> {
                if (bindingFails)
                    throw StateError(QStringLiteral("locked"));
                bound.append(workId);
                co_return contractId;
            },
            std::make_shared<CapabilityContractCatalog>(contract), diagnostics, _store,
            [this](const CapabilityToolCall& call) -> QCoro::Task<> {
                settledCalls.append(call.callId);
                co_return;
            },
            [this](const QList<CapabilityToolCall>& calls) { startedBatches.append(calls.size()); }, hooks,
            [this] {
                return CapabilityRuntimeSnapshot{{hostRevision}, works};
            },
            [this](const QString&, const QString&,
                   const CapabilityDescriptor& descriptor) -> std::optional<CapabilityFailure> {
                if (admissionThrows)
                    throw StateError(QStringLiteral("coordinator lookup broke"));
                if (refused.contains(descriptor.id()))
                    return CapabilityFailure(QStringLiteral("capability_unavailable"));
                return std::nullopt;
            },
            nullptr);
    }

    CapabilityToolCall call(const QString& callId, const QString& capability,
                            JsonObject arguments = {{"sku", "A"}}) const {
        CapabilityToolCall c{.inputSchema = CapabilitySchema::jsonObject()};
        c.workId = kHarnessWork;
        c.turnId = kHarnessTurn;
        c.callId = callId;
        c.capabilityId = capability;
        c.contextRevision = kHarnessRevision;
        if (const auto found = contract->find(capability)) {
            c.capabilityVersion = found->descriptor.version();
            c.inputSchemaRevision = found->descriptor.inputSchemaRevision();
            c.outputSchemaRevision = found->descriptor.outputSchemaRevision();
            c.inputSchema = found->inputSchema;
        }
        c.arguments = std::move(arguments);
        c.ownerItemId = "fc-" + callId;
        c.ownerItemJson = JsonWriter::write(JsonObject{{"type", "function_call"},
                                                       {"status", "completed"},
                                                       {"call_id", callId},
                                                       {"name", capability},
                                                       {"arguments", JsonWriter::write(c.arguments)},
                                                       {"id", c.ownerItemId}});
        return c;
    }

    QList<CapabilityExecutionOutcome> run(const QList<CapabilityToolCall>& calls) {
        return awaitTask(harness->executeBatch(calls, token));
    }
    CapabilityExecutionOutcome runOne(const CapabilityToolCall& c) { return run({c}).at(0); }

    FakeCallStore fakeStore;
    std::shared_ptr<RecordingDiagnostics> diagnostics = std::make_shared<RecordingDiagnostics>();
    std::shared_ptr<const CapabilityContract> contract;
    QHash<QString, CapabilityWorkSnapshot> works;
    int hostRevision = kHarnessRevision;
    QSet<QString> refused;
    bool admissionThrows = false;
    bool bindingFails = false;
    std::optional<JsonObject> advice;
    Behaviour behaviour = [](JsonObject arguments, const TurnCancellationToken&,
                             CapabilityExecutionContext&) -> QCoro::Task<JsonObject> { co_return arguments; };
    int executions = 0;
    QStringList bound;
    QStringList settledCalls;
    QList<qsizetype> startedBatches;
    TurnCancellationToken token;
    std::unique_ptr<CapabilityHarness> harness;

private:
    CapabilityRegistration registration(const char* id, CapabilityExecutionEffect effect, bool strict) {
        CapabilityDescriptorOptions options;
        options.executionEffect = effect;
        auto executor = std::make_shared<CallbackCapabilityExecutor>(
            [](JsonObject arguments, const TurnCancellationToken&) -> QCoro::Task<JsonObject> {
                co_return arguments;
            },
            [this](JsonObject arguments, const TurnCancellationToken& token,
                   CapabilityExecutionContext& context) -> QCoro::Task<std::optional<JsonObject>> {
                ++executions;
                co_return co_await behaviour(std::move(arguments), token, context);
            });
        return CapabilityRegistration{
            CapabilityDescriptor(QString::fromLatin1(id), QStringLiteral("测试"), QStringLiteral("测试能力"),
                                 1, options),
            CapabilitySchema::object({{QStringLiteral("sku"), CapabilitySchema::string()}}, {}, strict),
            executor,
            CallbackCapabilityProjector([](const JsonObject& r) { return CapabilityProjection(r); })};
    }

    CapabilityCallStorePort& _store;
};

QString codeOf(const CapabilityExecutionOutcome& outcome) {
    return outcome.code().value_or(QStringLiteral("success"));
}

TEST(CapabilityHarnessTest, BatchGoesOnWhenOneClaimThrowsAndAnswersInCallOrder) {
    HarnessFixture f;
    f.fakeStore.failClaims.insert("c2");
    const QList<CapabilityExecutionOutcome> outcomes =
        f.run({f.call("c1", "stock.read"), f.call("c2", "stock.read"), f.call("c3", "order.write")});
    ASSERT_EQ(outcomes.size(), 3);
    EXPECT_EQ(codeOf(outcomes.at(0)), "success");
    EXPECT_EQ(codeOf(outcomes.at(1)), "storage_unavailable");
    EXPECT_FALSE(outcomes.at(1).callWasRegistered());
    EXPECT_EQ(codeOf(outcomes.at(2)), "success");
    EXPECT_FALSE(f.fakeStore.has("c2"));
    EXPECT_EQ(f.fakeStore.claimed, QStringList({"c1", "c2", "c3"}));
    EXPECT_EQ(f.startedBatches, QList<qsizetype>({3}));
    EXPECT_EQ(f.settledCalls.size(), 3);
    QStringList outcomeEvents;
    for (const QString& event : std::as_const(f.diagnostics->events)) {
        if (event.startsWith("capabilityOutcome:"))
            outcomeEvents << event;
    }
    EXPECT_EQ(outcomeEvents, QStringList({"capabilityOutcome:accepted:c1:-",
                                          "capabilityOutcome:rejected:c2:storage_unavailable",
                                          "capabilityOutcome:accepted:c3:-"}));
    EXPECT_TRUE(f.diagnostics->events.contains("inputAcceptance:canonical:c1:registered-equivalence-v1"));
}

// A saved call is answered as stored even when the admission would now refuse it; only a
// fresh execution is gated, and its refusal is stored.
TEST(CapabilityHarnessTest, AdmissionGatesOnlyAcquiredClaims) {
    HarnessFixture f;
    f.fakeStore.outcomes.insert_or_assign(
        "c1", CapabilityExecutionOutcome::success(CapabilityProjection(JsonObject{{"qty", 1}})));
    f.fakeStore.interruptedKeys.insert("c2");
    f.refused.insert("order.write");
    const QList<CapabilityExecutionOutcome> outcomes =
        f.run({f.call("c1", "order.write"), f.call("c2", "order.write"), f.call("c3", "order.write")});
    EXPECT_EQ(codeOf(outcomes.at(0)), "success");
    EXPECT_EQ(codeOf(outcomes.at(1)), "call_interrupted");
    EXPECT_EQ(codeOf(outcomes.at(2)), "capability_unavailable");
    EXPECT_EQ(codeOf(f.fakeStore.outcomes.at("c3")), "capability_unavailable");
    EXPECT_EQ(f.executions, 0);
    EXPECT_TRUE(f.diagnostics->events.contains("idempotencyHit:completed:c1:-"));
    EXPECT_TRUE(f.diagnostics->events.contains("idempotencyHit:interrupted:c2:-"));
}

// An unexpected admission error after `acquired` interrupts the key before it escapes, so a
// later claim of the key is never left waiting.
TEST(CapabilityHarnessTest, AdmissionErrorInterruptsTheKeyAndFailsTheBatch) {
    HarnessFixture f;
    f.admissionThrows = true;
    EXPECT_THROW(f.run({f.call("c1", "stock.read")}), StateError);
    EXPECT_TRUE(f.fakeStore.interruptedKeys.contains("c1"));
    EXPECT_EQ(f.settledCalls, QStringList({"c1"}));
}

TEST(CapabilityHarnessTest, ImmediateOutcomesAreStored) {
    HarnessFixture f;
    const CapabilityExecutionOutcome unknown = f.runOne(f.call("c1", "gone.capability"));
    EXPECT_EQ(codeOf(unknown), "provider_protocol_error");
    EXPECT_TRUE(f.fakeStore.has("c1"));
    // Contract binding that fails for another reason: storage_unavailable, and tried again next time.
    HarnessFixture g;
    g.bindingFails = true;
    EXPECT_EQ(codeOf(g.runOne(g.call("c1", "stock.read"))), "storage_unavailable");
    g.bindingFails = false;
    EXPECT_EQ(codeOf(g.runOne(g.call("c2", "stock.read"))), "success");
    EXPECT_EQ(g.bound, QStringList({"w1"}));
}

TEST(CapabilityHarnessTest, StoreFailuresNeverHandBackAGuess) {
    struct Case {
        const char* name;
        const char* capability;
        Behaviour behaviour;
        int failCompletes;
        const char* answered;
        QStringList attempts;
    };
    const Behaviour trackedThenFails = [](JsonObject, const TurnCancellationToken&,
                                          CapabilityExecutionContext& context) -> QCoro::Task<JsonObject> {
        context.trackWriteDispatch();
        throw CapabilityFailure(QStringLiteral("state_conflict"));
        co_return JsonObject{};
    };
    const Behaviour sent = [](JsonObject, const TurnCancellationToken&,
                              CapabilityExecutionContext& context) -> QCoro::Task<JsonObject> {
        context.trackWriteDispatch();
        context.markWriteDispatchStarted();
        co_return JsonObject{{"saved", true}};
    };
    const Behaviour read = [](JsonObject, const TurnCancellationToken&,
                              CapabilityExecutionContext&) -> QCoro::Task<JsonObject> {
        co_return JsonObject{{"qty", 2}};
    };
    const QList<Case> cases = {
        {"tracked write that never sent: the same outcome again",
         "order.write",
         trackedThenFails,
         1,
         "state_conflict",
         {"c1=state_conflict", "c1=state_conflict"}},
        {"sent write: unknown outcome stored",
         "order.write",
         sent,
         1,
         "outcome_unknown",
         {"c1=success", "c1=outcome_unknown"}},
        {"sent write, both stores fail: interrupted",
         "order.write",
         sent,
         2,
         "storage_unavailable",
         {"c1=success", "c1=outcome_unknown"}},
        {"read: interrupted",
         "stock.read",
         read,
         1,
         "call_interrupted",
         {"c1=success", "c1=call_interrupted"}},
    };
    for (const Case& c : cases) {
        HarnessFixture f;
        f.behaviour = c.behaviour;
        f.fakeStore.failCompletes = c.failCompletes;
        const CapabilityExecutionOutcome outcome = f.runOne(f.call("c1", c.capability));
        EXPECT_EQ(codeOf(outcome), c.answered) << c.name;
        EXPECT_TRUE(outcome.callWasRegistered()) << c.name;
        EXPECT_EQ(f.fakeStore.attempts, c.attempts) << c.name;
        EXPECT_EQ(f.fakeStore.interruptedKeys.contains("c1"), c.failCompletes == 2) << c.name;
    }
}

// Every early end of the chain, and what the executor saw of it.
TEST(CapabilityHarnessTest, InterceptorChainOutcomes) {
    struct Case {
        const char* name;
        const char* capability;
        std::function<void(HarnessFixture&, CapabilityToolCall&)> arrange;
        const char* code;
        int executions;
    };
    const auto during = [](std::function<void(HarnessFixture&)> change, bool track, bool dispatch) {
        return [change, track, dispatch](HarnessFixture& f, CapabilityToolCall&) {
            f.behaviour = [&f, change, track, dispatch](
                              JsonObject, const TurnCancellationToken&,
                              CapabilityExecutionContext& context) -> QCoro::Task<JsonObject> {
                if (track)
                    context.trackWriteDispatch();
                if (dispatch)
                    context.markWriteDispatchStarted();
                change(f);
                co_return JsonObject{{"qty", 1}};
            };
        };
    };
    const auto cancel = [](HarnessFixture& f) { f.token.cancel(); };
    const auto newTurn = [](HarnessFixture& f) { f.works[kHarnessWork].activeTurnId = QStringLiteral("t2"); };
    const QList<Case> cases = {
        {"offered schema refuses", "stock.read",
         [](HarnessFixture&, CapabilityToolCall& c) {
             c.inputSchema = CapabilitySchema::object({{QStringLiteral("sku"), CapabilitySchema::integer()}});
         },
         "invalid_arguments", 0},
        {"revision rose", "stock.read",
         [](HarnessFixture&, CapabilityToolCall& c) { c.inputSchemaRevision = 2; }, "context_changed", 0},
        {"host context moved", "stock.read",
         [](HarnessFixture& f, CapabilityToolCall&) { f.hostRevision = 4; }, "context_changed", 0},
        {"other turn", "stock.read", [&newTurn](HarnessFixture& f, CapabilityToolCall&) { newTurn(f); },
         "context_changed", 0},
        {"work not executable", "stock.read",
         [](HarnessFixture& f, CapabilityToolCall&) { f.works[kHarnessWork].executable = false; },
         "context_changed", 0},
        {"cancelled before", "stock.read", [&cancel](HarnessFixture& f, CapabilityToolCall&) { cancel(f); },
         "cancelled", 0},
        {"read cancelled while running", "stock.read", during(cancel, false, false), "cancelled", 1},
        {"read overtaken by a new turn", "stock.read", during(newTurn, false, false), "context_changed", 1},
        {"write cancelled after dispatch", "order.write", during(cancel, true, true), "outcome_unknown", 1},
        {"write cancelled, tracked, not sent", "order.write", during(cancel, true, false), "call_interrupted",
         1},
        {"untracked write overtaken", "order.write", during(newTurn, false, false), "outcome_unknown", 1},
        {"confirmed write failure keeps its code", "order.write",
         [](HarnessFixture& f, CapabilityToolCall&) {
             f.behaviour = [](JsonObject, const TurnCancellationToken&,
                              CapabilityExecutionContext& context) -> QCoro::Task<JsonObject> {
                 context.trackWriteDispatch();
                 context.markWriteDispatchStarted();
                 throw CapabilityFailure(QStringLiteral("state_conflict"));
                 co_return JsonObject{};
             };
         },
         "state_conflict", 1},
        {"write failure of unknown certainty", "order.write",
         [](HarnessFixture& f, CapabilityToolCall&) {
             f.behaviour = [](JsonObject, const TurnCancellationToken&,
                              CapabilityExecutionContext&) -> QCoro::Task<JsonObject> {
                 throw CapabilityFailure(QStringLiteral("server_error"), CapabilityOutcomeCertainty::unknown);
                 co_return JsonObject{};
             };
         },
         "outcome_unknown", 1},
        {"executor error: a read is interrupted", "stock.read",
         [](HarnessFixture& f, CapabilityToolCall&) {
             f.behaviour = [](JsonObject, const TurnCancellationToken&,
                              CapabilityExecutionContext&) -> QCoro::Task<JsonObject> {
                 throw StateError(QStringLiteral("bug"));
                 co_return JsonObject{};
             };
         },
         "call_interrupted", 1},
        {"result too large", "stock.read",
         [](HarnessFixture& f, CapabilityToolCall&) {
             f.behaviour = [](JsonObject, const TurnCancellationToken&,
                              CapabilityExecutionContext&) -> QCoro::Task<JsonObject> {
                 co_return JsonObject{{"text", QString(70000, u'x')}};
             };
         },
         "result_too_large", 1},
    };
    for (const Case& c : cases) {
        HarnessFixture f;
        CapabilityToolCall call = f.call("c1", c.capability);
        c.arrange(f, call);
        const CapabilityExecutionOutcome outcome = f.runOne(call);
        EXPECT_EQ(codeOf(outcome), c.code) << c.name;
        EXPECT_TRUE(outcome.callWasRegistered()) << c.name;
        EXPECT_EQ(f.executions, c.executions) << c.name;
        EXPECT_EQ(codeOf(f.fakeStore.has("c1") ? f.fakeStore.outcomes.at("c1") : outcome), c.code) << c.name;
    }
}

TEST(CapabilityHarnessTest, SchemaIssueOnlyForNonStrictSchemasAndLocatorsAreUnwrapped) {
    HarnessFixture f;
    const CapabilityExecutionOutcome loose =
        f.runOne(f.call("c1", "stock.read", {{"sku", "A"}, {"extra", 1}}));
    ASSERT_TRUE(loose.argumentIssue());
    EXPECT_EQ(loose.argumentIssue()->path, "arguments.extra");
    EXPECT_EQ(loose.argumentIssue()->reason, "unexpected_field");
    const CapabilityExecutionOutcome strict =
        f.runOne(f.call("c2", "order.write", {{"sku", "A"}, {"extra", 1}}));
    EXPECT_EQ(codeOf(strict), "invalid_arguments");
    EXPECT_FALSE(strict.argumentIssue());
}

TEST(CapabilityHarnessTest, AdviceMergesOnlyWithoutCollisions) {
    HarnessFixture f;
    f.advice = JsonObject{{"hint", "先核对库存"}};
    EXPECT_EQ(JsonWriter::write(f.runOne(f.call("c1", "stock.read")).projection()->result()),
              R"({"sku":"A","hint":"先核对库存"})");
    f.advice = JsonObject{{"sku", "B"}, {"hint", "x"}};
    EXPECT_EQ(JsonWriter::write(f.runOne(f.call("c2", "stock.read")).projection()->result()),
              R"({"sku":"A"})");
}

// Settle after store: the settle callbacks see the stored outcome, then the release hooks run,
// then the runtime hears that the call settled.
TEST(CapabilityHarnessTest, SettlesOnlyAfterTheOutcomeIsStored) {
    HarnessFixture f;
    QStringList order;
    f.behaviour = [&f, &order](JsonObject, const TurnCancellationToken&,
                               CapabilityExecutionContext& context) -> QCoro::Task<JsonObject> {
        context.onSettled([&f, &order](bool success) -> QCoro::Task<void> {
            order << QStringLiteral("settle %1 stored=%2").arg(success).arg(f.fakeStore.has("c1"));
            co_return;
        });
        context.addReleaseHook(
            [&f, &order] { order << QStringLiteral("release settled=%1").arg(f.settledCalls.size()); });
        co_return JsonObject{{"qty", 1}};
    };
    EXPECT_EQ(codeOf(f.runOne(f.call("c1", "stock.read"))), "success");
    EXPECT_EQ(order, QStringList({"settle 1 stored=1", "release settled=0"}));
    EXPECT_EQ(f.settledCalls, QStringList({"c1"}));
}

TEST(CapabilityHarnessTest, RejectStoresOnlyWhileTheTurnHolds) {
    HarnessFixture f;
    CapabilityRejectedCall rejected;
    rejected.workId = kHarnessWork;
    rejected.turnId = kHarnessTurn;
    rejected.callId = QStringLiteral("c9");
    rejected.capabilityId = QStringLiteral("provider.unregistered.0123456789abcdef");
    rejected.contextRevision = kHarnessRevision;
    rejected.code = QStringLiteral("tool_unknown");
    f.works[kHarnessWork].activeTurnId = QStringLiteral("t2");
    EXPECT_EQ(codeOf(awaitTask(f.harness->reject(rejected))), "context_changed");
    EXPECT_FALSE(f.fakeStore.has("c9"));
    f.works[kHarnessWork].activeTurnId = kHarnessTurn;
    EXPECT_EQ(codeOf(awaitTask(f.harness->reject(rejected))), "tool_unknown");
    EXPECT_TRUE(f.fakeStore.has("c9"));
    EXPECT_TRUE(
        f.diagnostics->events.contains("capabilityOutcome:rejected_before_execution:c9:tool_unknown"));
}

TEST(CapabilityHarnessTest, ToolsForLeavesOutRefusedCapabilities) {
    HarnessFixture f;
    CapabilityToolset tools = awaitTask(f.harness->toolsFor({kHarnessWork, kHarnessTurn}));
    ASSERT_EQ(tools.definitions.size(), 2);
    f.refused = {"stock.read", "order.write"};
    tools = awaitTask(f.harness->toolsFor({kHarnessWork, kHarnessTurn}));
    EXPECT_TRUE(tools.definitions.isEmpty());
    EXPECT_EQ(tools.contextRevision, kHarnessRevision);
    EXPECT_EQ(tools.contractId, f.contract->id());
}

// With the real agent store: a call that ran is answered from the store after a restart and
// never runs again; two calls of one key in a batch run once.
TEST(CapabilityHarnessTest, RealStoreRunsACallOnceAcrossRestarts) {
    QTemporaryDir dir;
    const QByteArray previous = qgetenv("LOCALAPPDATA");
    qputenv("LOCALAPPDATA", dir.path().toLocal8Bit());
    const auto open = [] {
        auto storage =
            std::make_unique<ApplicationAiHarnessStorage>(QStringLiteral("u"), QStringLiteral("t"));
        return storage;
    };
    const auto close = [](std::unique_ptr<ApplicationAiHarnessStorage>& storage) {
        QFuture<void> closing = storage->close();
        ASSERT_TRUE(waitUntil([&] { return closing.isFinished(); }));
        storage.reset();
    };
    std::unique_ptr<ApplicationAiHarnessStorage> storage = open();
    WorkInputAdmission admission;
    admission.submissionId = QStringLiteral("s1");
    admission.workId = kHarnessWork;
    admission.turnId = kHarnessTurn;
    admission.userMessage = QStringLiteral("下单");
    admission.admittedAt = QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC);
    admission.newWork = WorkAggregate::create(admission.workId, admission.userMessage);
    awaitTask(storage->admitInput(admission));
    int executions = 0;
    {
        auto durable = DurableCapabilityCallStore::ordered(*storage, {});
        DurableCapabilityCallStorePort port(*durable);
        HarnessFixture f(&port);
        f.behaviour = [](JsonObject, const TurnCancellationToken&,
                         CapabilityExecutionContext& context) -> QCoro::Task<JsonObject> {
            context.trackWriteDispatch();
            context.markWriteDispatchStarted();
            co_return JsonObject{{"order", "SO-1"}};
        };
        const QList<CapabilityExecutionOutcome> first =
            f.run({f.call("c1", "order.write"), f.call("c1", "order.write")});
        ASSERT_EQ(codeOf(first.at(0)), "success") << first.at(0).message().value_or("").toStdString();
        ASSERT_EQ(codeOf(first.at(1)), "success");
        EXPECT_EQ(JsonWriter::write(first.at(0).projection()->result()), R"({"order":"SO-1"})");
        EXPECT_EQ(JsonWriter::write(first.at(1).projection()->result()), R"({"order":"SO-1"})");
        EXPECT_TRUE(first.at(0).replaySequence());
        executions += f.executions;
    }
    close(storage);
    storage = open();
    {
        auto durable = DurableCapabilityCallStore::ordered(*storage, {});
        DurableCapabilityCallStorePort port(*durable);
        HarnessFixture f(&port);
        f.refused.insert("order.write");  // a stored call is answered even when it would be refused now
        const CapabilityExecutionOutcome again = f.runOne(f.call("c1", "order.write"));
        EXPECT_EQ(JsonWriter::write(again.projection()->result()), R"({"order":"SO-1"})");
        executions += f.executions;
    }
    EXPECT_EQ(executions, 1);
    close(storage);
    qputenv("LOCALAPPDATA", previous);
}

}  // namespace
