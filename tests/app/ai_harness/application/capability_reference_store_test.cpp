#include "ai_harness/application/capability_reference_store.h"
#include "ai_harness/adapters/storage/application_ai_harness_storage.h"
#include "ai_harness/application/input_reference_authority.h"
#include "ai_harness/application/query_input_environment.h"
#include "ai_harness/core/turn_cancellation_token.h"
#include "ai_harness/core/work_aggregate.h"
#include "ai_harness/core/work_input.h"
#include "utils/async.h"
#include "utils/errors.h"

#include "application_test_support.h"
#include "test_wait.h"

#include <gtest/gtest.h>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

using Origin = CapabilityReferenceOrigin;

// Counters in memory, as the agent store keeps them: per (Work, kind), starting at 1.
struct ReferenceStoreFixture {
    QHash<QString, qint64> counters;
    bool failing = false;
    CapabilityReferenceStore store{[this](QString kind, QString workId) -> QCoro::Task<qint64> {
                                       if (failing)
                                           throw StateError(QStringLiteral("disk gone"));
                                       co_return ++counters[workId + u'/' + kind];
                                   },
                                   QStringLiteral("t"), QStringLiteral("u")};

    void activate(const QList<CapabilityReferenceEntryDraft>& drafts,
                  const QString& workId = QStringLiteral("w1"), const QStringList& replace = {}) {
        store.stageGeneration(drafts, workId, replace)->activate();
    }
};

// The code the acquisition fails with, "" when it acquires.
QCoro::Task<QString> acquireGates(CapabilityReferenceStore& store, const TurnCancellationToken& token,
                                  CapabilityExecutionContext& context, QStringList references) {
    const QString work = QStringLiteral("w1");
    try {
        auto acquiring = store.acquireFormRootGates(token, context, references, work);
        co_await std::move(acquiring);
    } catch (const CapabilityFailure& failure) {
        co_return failure.code();
    }
    co_return QString();
}

CapabilityReferenceEntryDraft draft(const QString& reference, Origin origin, bool addressable = true) {
    CapabilityReferenceEntryDraft d;
    d.reference = reference;
    d.origin = origin;
    d.parent = CapabilityReferenceStore::parentOf(reference);
    d.addressable = addressable;
    return d;
}

CapabilityReferenceEntryDraft withOperation(CapabilityReferenceEntryDraft d, const QString& operation) {
    d.operations.append(BoundOperationDeclaration{operation, std::any(QString(operation + u'#'))});
    return d;
}

TEST(CapabilityReferenceStoreTest, IdentifierGrammarAndOrigins) {
    for (const QString malformed : {"F0", "F01", "f1", "X1", "F1.", "F1..2", "Q3.0", "", "Z1", "Q0"})
        EXPECT_FALSE(CapabilityReferenceStore::kindOf(malformed)) << malformed.toStdString();
    for (const QString wellFormed : {"G5", "Q3", "F2.1", "V12.3.4", "R4.2.1"})
        EXPECT_TRUE(CapabilityReferenceStore::kindOf(wellFormed)) << wellFormed.toStdString();
    EXPECT_EQ(CapabilityReferenceStore::kindOf("R4.2"), QChar(u'R'));

    struct Case {
        QString reference;
        Origin origin;
        bool admitted;
    };
    const Case cases[] = {
        {"R4.2", Origin::resultRow, true},     {"R4.2", Origin::resultNode, true},
        {"R4.2.1", Origin::resultNode, true},  {"R4.2.1", Origin::resultRow, false},
        {"R4", Origin::resultRow, false},      {"V7.1", Origin::viewObject, true},
        {"V7.1.1", Origin::viewObject, false}, {"I3", Origin::input, true},
        {"I3.1", Origin::input, false},        {"F2", Origin::formNode, false},
        {"F2.1.3", Origin::formNode, true},    {"Q3", Origin::query, true},
        {"S2", Origin::summary, true},         {"B1.1", Origin::businessSelectionNode, true},
        {"H1", Origin::history, true},         {"Q3", Origin::result, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CapabilityReferenceStore::originAdmits(c.origin, c.reference), c.admitted)
            << c.reference.toStdString() << " " << capabilityReferenceOrigins().name(c.origin).toStdString();
    for (Origin origin : capabilityReferenceOrigins().values())
        EXPECT_FALSE(CapabilityReferenceStore::originAdmits(origin, "G5"));

    // Derived origins, as `put` uses them.
    EXPECT_EQ(CapabilityReferenceStore::originOf("R5"), Origin::result);
    EXPECT_EQ(CapabilityReferenceStore::originOf("R5.2"), Origin::resultRow);
    EXPECT_EQ(CapabilityReferenceStore::originOf("R5.2.1"), Origin::resultNode);
    EXPECT_EQ(CapabilityReferenceStore::originOf("V4.1"), Origin::viewObject);
    EXPECT_EQ(CapabilityReferenceStore::originOf("I7.1"), Origin::input);
    EXPECT_EQ(failureCodeOf([] { CapabilityReferenceStore::originOf("G1"); }), "projection_error");
    EXPECT_TRUE(CapabilityReferenceStore::liesWithin("F2.1", "F2"));
    EXPECT_FALSE(CapabilityReferenceStore::liesWithin("F20", "F2"));
}

TEST(CapabilityReferenceStoreTest, ReserveNumbersPerWorkAndKind) {
    ReferenceStoreFixture f;
    EXPECT_EQ(awaitTask(f.store.reserve("Q", "w1")), "Q1");
    EXPECT_EQ(awaitTask(f.store.reserve("Q", "w1")), "Q2");
    EXPECT_EQ(awaitTask(f.store.reserve("Q", "w2")), "Q1");
    EXPECT_EQ(awaitTask(f.store.reserve("R", "w1")), "R1");
    const auto reserveCode = [&f](const QString& kind, const QString& work) {
        return failureCodeOf([&] { awaitTask(f.store.reserve(kind, work)); });
    };
    EXPECT_EQ(reserveCode("q", "w1"), "invalid_arguments");
    EXPECT_EQ(reserveCode("QQ", "w1"), "invalid_arguments");
    EXPECT_EQ(reserveCode("Q", ""), "invalid_arguments");
    f.failing = true;
    EXPECT_EQ(reserveCode("Q", "w1"), "storage_unavailable");
    // A reserved id is never staged by reserving: it reads as expired.
    EXPECT_EQ(failureCodeOf([&] { f.store.metadata("Q2", "w1"); }), "reference_expired");
    EXPECT_EQ(f.store.instanceId().size(), 48);
    EXPECT_TRUE(QRegularExpression(QRegularExpression::anchoredPattern("[0-9a-f]{48}"))
                    .match(f.store.instanceId())
                    .hasMatch());
}

TEST(CapabilityReferenceStoreTest, ReserveCountsOnInTheAgentStore) {
    QTemporaryDir dir;
    const QByteArray previous = qgetenv("LOCALAPPDATA");
    qputenv("LOCALAPPDATA", dir.path().toLocal8Bit());
    {
        ApplicationAiHarnessStorage storage(QStringLiteral("u"), QStringLiteral("t"));
        WorkInputAdmission admission;
        admission.submissionId = QStringLiteral("s1");
        admission.workId = QStringLiteral("w1");
        admission.turnId = QStringLiteral("turn-1");
        admission.userMessage = QStringLiteral("查 A 的库存");
        admission.admittedAt = QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC);
        admission.newWork = WorkAggregate::create(admission.workId, admission.userMessage);
        awaitTask(storage.admitInput(admission));
        auto store = CapabilityReferenceStore::compact(storage, "t", "u");
        EXPECT_EQ(awaitTask(store->reserve("R", "w1")), "R1");
        EXPECT_EQ(awaitTask(store->reserve("R", "w1")), "R2");
        // A new store of the same partition (a restart) goes on from the stored mark.
        auto again = CapabilityReferenceStore::compact(storage, "t", "u");
        EXPECT_EQ(awaitTask(again->reserve("R", "w1")), "R3");
        QFuture<void> closing = storage.close();
        ASSERT_TRUE(waitUntil([&] { return closing.isFinished(); }));
    }
    qputenv("LOCALAPPDATA", previous);
}

TEST(CapabilityReferenceStoreTest, StagingChecksTheBatchWholeAndChangesNothingOnFailure) {
    CapabilityReferenceEntryDraft operands = draft("R4.1", Origin::resultRow);
    operands.operands = JsonObject{{"unit", "kg"}};
    CapabilityReferenceEntryDraft emptyOperandKey = operands;
    emptyOperandKey.carriesOperands = true;
    emptyOperandKey.operands = JsonObject{{"", 1}};
    CapabilityReferenceEntryDraft wrongParent = draft("R4.1", Origin::resultRow);
    wrongParent.parent = QStringLiteral("R5");
    CapabilityReferenceEntryDraft carriesWithoutAddress = draft("R4.1", Origin::resultRow, false);
    carriesWithoutAddress.carriesOperands = true;
    CapabilityReferenceEntryDraft missingGateOwner = draft("R4.1", Origin::resultRow);
    missingGateOwner.gateOwner = QStringLiteral("F9");
    CapabilityReferenceEntryDraft gateOwnerNotRoot = draft("R4.1", Origin::resultRow);
    gateOwnerNotRoot.gateOwner = QStringLiteral("Q1");
    CapabilityReferenceEntryDraft twice =
        withOperation(draft("R4.1", Origin::resultRow), "order.action.close");
    twice = withOperation(twice, "order.action.close");

    struct Case {
        const char* name;
        QList<CapabilityReferenceEntryDraft> drafts;
    };
    const CapabilityReferenceEntryDraft r4 = draft("R4", Origin::result);
    const QList<Case> cases = {
        {"malformed", {r4, draft("R4.01", Origin::resultRow)}},
        {"wrong parent", {r4, wrongParent}},
        {"origin does not admit", {r4, draft("R4.1", Origin::result)}},
        {"G is never staged", {draft("G5", Origin::result)}},
        {"repeated reference", {r4, r4}},
        {"bad operation id", {r4, withOperation(draft("R4.1", Origin::resultRow), "close")}},
        {"repeated operation", {r4, twice}},
        {"operands without carriesOperands", {r4, operands}},
        {"empty operand key", {r4, emptyOperandKey}},
        {"operations on a hidden entry",
         {r4, withOperation(draft("R4.1", Origin::resultRow, false), "a.b.c")}},
        {"carries operands but hidden", {r4, carriesWithoutAddress}},
        {"deep addressable without operations or operands",
         {r4, draft("R4.1", Origin::resultRow), draft("R4.1.1", Origin::resultNode),
          draft("R4.1.1.1", Origin::resultNode)}},
        {"gate owner without live entry", {r4, missingGateOwner}},
        {"gate owner not a form root", {r4, gateOwnerNotRoot}},
        {"parent neither staged nor stored", {draft("R4.2", Origin::resultRow)}},
    };
    for (const Case& c : cases) {
        ReferenceStoreFixture f;
        EXPECT_EQ(failureCodeOf([&] { f.store.stageGeneration(c.drafts, "w1"); }), "projection_error")
            << c.name;
        EXPECT_EQ(failureCodeOf([&] { f.store.metadata("R4", "w1"); }), "reference_expired") << c.name;
    }
    ReferenceStoreFixture f;
    EXPECT_EQ(failureCodeOf([&] { f.store.stageGeneration({r4}, ""); }), "invalid_arguments");
    EXPECT_EQ(failureCodeOf([&] { f.store.stageGeneration({r4}, "w1", {"R4", "R4"}); }), "projection_error");
    EXPECT_EQ(failureCodeOf([&] { f.store.stageGeneration({r4}, "w1", {"R04"}); }), "projection_error");
    // With the parent staged earlier in the same batch it passes.
    EXPECT_NO_THROW(f.store.stageGeneration({r4, draft("R4.2", Origin::resultRow)}, "w1"));
}

TEST(CapabilityReferenceStoreTest, ReplacingATreeDropsEveryOldEntryOfIt) {
    ReferenceStoreFixture f;
    f.activate({draft("Q1", Origin::query)});
    QList<CapabilityReferenceEntryDraft> first{draft("R4", Origin::result)};
    for (int row = 1; row <= 5; ++row)
        first.append(draft(QStringLiteral("R4.%1").arg(row), Origin::resultRow));
    f.activate(first);
    const QList<CapabilityReferenceEntryDraft> second{
        draft("R4", Origin::result), draft("R4.1", Origin::resultRow), draft("R4.2", Origin::resultRow)};
    EXPECT_EQ(failureCodeOf([&] { f.store.stageGeneration(second, "w1"); }), "projection_error");
    // A parent inside a replaced tree cannot carry a new child staged outside it.
    EXPECT_EQ(
        failureCodeOf([&] { f.store.stageGeneration({draft("R4.9", Origin::resultRow)}, "w1", {"R4"}); }),
        "projection_error");
    auto generation = f.store.stageGeneration(second, "w1", {"R4"});
    EXPECT_EQ(f.store.metadata("R4.5", "w1").origin, Origin::resultRow);  // staging changes nothing
    generation->activate();
    EXPECT_EQ(failureCodeOf([&] { f.store.metadata("R4.5", "w1"); }), "reference_expired");
    EXPECT_EQ(f.store.metadata("R4.2", "w1").parent, QStringLiteral("R4"));
    EXPECT_EQ(f.store.metadata("Q1", "w1").origin, Origin::query);
    try {
        generation->activate();
        ADD_FAILURE() << "second activation";
    } catch (const StateError& error) {
        EXPECT_STREQ(error.what(), "Reference generation already activated");
    }
    EXPECT_EQ(f.store.metadata("R4.1", "w1").origin, Origin::resultRow);
    // Another Work sees none of it.
    EXPECT_EQ(failureCodeOf([&] { f.store.metadata("R4", "w2"); }), "reference_expired");
}

TEST(CapabilityReferenceStoreTest, LookupsOperandsAndPut) {
    ReferenceStoreFixture f;
    CapabilityReferenceEntryDraft row = withOperation(draft("R4.1", Origin::resultRow), "order.action.close");
    row.carriesOperands = true;
    row.operands = JsonObject{{"unit", "kg"}};
    f.activate({draft("R4", Origin::result), row, draft("R4.2", Origin::resultRow, false)});

    const ResolvedOperationTarget target = f.store.resolveOperationTarget("R4.1", "order.action.close", "w1");
    EXPECT_EQ(target.sourceReference, "R4.1");
    EXPECT_EQ(std::any_cast<QString>(target.target), "order.action.close#");
    EXPECT_EQ(failureCodeOf([&] { f.store.resolveOperationTarget("R4.1", "order.action.open", "w1"); }),
              "operation_not_available");
    EXPECT_EQ(failureCodeOf([&] { f.store.resolveOperationTarget("R4.x", "order.action.open", "w1"); }),
              "invalid_arguments");
    // Not addressable: not live.
    EXPECT_EQ(failureCodeOf([&] { f.store.metadata("R4.2", "w1"); }), "reference_expired");
    EXPECT_EQ(f.store.resolveOperand("R4.1", "unit", "w1"), JsonValue("kg"));
    EXPECT_EQ(failureCodeOf([&] { f.store.resolveOperand("R4.1", "machine", "w1"); }), "invalid_arguments");
    EXPECT_EQ(failureCodeOf([&] { f.store.resolveOperand("R4.1.", "unit", "w1"); }), "invalid_arguments");

    // put keeps an existing entry's operations and operands and replaces only the target.
    f.store.put("R4.1", "w1", std::make_shared<int>(7));
    EXPECT_EQ(*f.store.resolve<int>("R4.1", "w1"), 7);
    EXPECT_EQ(f.store.resolveOperand("R4.1", "unit", "w1"), JsonValue("kg"));
    EXPECT_NO_THROW(f.store.resolveOperationTarget("R4.1", "order.action.close", "w1"));
    EXPECT_EQ(failureCodeOf([&] { f.store.resolve<QString>("R4.1", "w1"); }), "reference_expired");
    // A new form root gets its derived origin and its gate.
    f.store.put("F3", "w1", std::make_shared<int>(1));
    EXPECT_EQ(f.store.metadata("F3", "w1").origin, Origin::form);
    EXPECT_TRUE(f.store.hasFormRootGate({"F3.2"}, "w1"));
    EXPECT_EQ(failureCodeOf([&] { f.store.put("G1", "w1", {}); }), "projection_error");

    f.store.release("R4", "w1");
    EXPECT_EQ(failureCodeOf([&] { f.store.resolveOperand("R4.1", "unit", "w1"); }), "reference_expired");
}

TEST(CapabilityReferenceStoreTest, ReleaseRemovesTheTreeAndTheGateButNotASiblingWithALongerNumber) {
    ReferenceStoreFixture f;
    CapabilityReferenceEntryDraft deep = draft("F2.1.3", Origin::formNode);
    deep.carriesOperands = true;
    f.activate(
        {draft("F2", Origin::form), draft("F2.1", Origin::formNode), deep, draft("F20", Origin::form)});
    EXPECT_TRUE(f.store.hasFormRootGate({"F2.1.3"}, "w1"));
    f.store.release("F2", "w1");
    for (const QString gone : {"F2", "F2.1", "F2.1.3"})
        EXPECT_EQ(failureCodeOf([&] { f.store.metadata(gone, "w1"); }), "reference_expired");
    EXPECT_FALSE(f.store.hasFormRootGate({"F2"}, "w1"));
    EXPECT_EQ(f.store.metadata("F20", "w1").origin, Origin::form);
    EXPECT_TRUE(f.store.hasFormRootGate({"F20"}, "w1"));
}

TEST(CapabilityReferenceStoreTest, GateOwnerWalksUpToTheNearestOwner) {
    ReferenceStoreFixture f;
    f.activate({draft("F2", Origin::form)});
    CapabilityReferenceEntryDraft view = draft("V7", Origin::view);
    view.gateOwner = QStringLiteral("F2");
    CapabilityReferenceEntryDraft object = draft("V7.1", Origin::viewObject);
    object.carriesOperands = true;
    f.activate({view, object});
    EXPECT_EQ(f.store.formGateOwner("V7.1", "w1"), QStringLiteral("F2"));
    EXPECT_EQ(f.store.formGateOwner("F9.4", "w1"), QStringLiteral("F9"));  // whether or not it exists
    EXPECT_EQ(f.store.formGateOwner("Q3", "w1"), std::nullopt);
    EXPECT_FALSE(f.store.hasFormRootGate({"Q3", "F9"}, "w1"));
    EXPECT_TRUE(f.store.hasFormRootGate({"Q3", "V7.1"}, "w1"));
}

// Holders of one gate run in the order they acquired; a call on two forms takes them in
// ascending order and waits for both; a call without a form never waits.
TEST(CapabilityReferenceStoreTest, FormRootGatesSerialiseCallsInAcquisitionOrder) {
    ReferenceStoreFixture f;
    f.activate({draft("F2", Origin::form), draft("F5", Origin::form), draft("Q3", Origin::query)});
    TurnCancellationToken token;
    TestCallContext first(QStringLiteral("w1"), QStringLiteral("c1"));
    TestCallContext second(QStringLiteral("w1"), QStringLiteral("c2"));
    TestCallContext third(QStringLiteral("w1"), QStringLiteral("c3"));
    TestCallContext plain(QStringLiteral("w1"), QStringLiteral("c4"));
    QStringList order;
    const auto run = [&](TestCallContext& call, QStringList refs, QString name) {
        QFuture<QString> acquired = shareTask(acquireGates(f.store, token, call.context, refs));
        acquired.then([&order, name](const QString&) { order.append(name); });
        return acquired;
    };
    QFuture<QString> a = run(first, {"F2.1"}, "first");
    QFuture<QString> b = run(second, {"F2"}, "second");
    QFuture<QString> c = run(third, {"F5", "F2"}, "third");
    QFuture<QString> d = run(plain, {"Q3"}, "plain");
    processEventsFor(std::chrono::milliseconds(20));
    EXPECT_EQ(order, QStringList({"first", "plain"}));
    awaitTask(first.context.settle(true));
    processEventsFor(std::chrono::milliseconds(20));
    EXPECT_EQ(order, QStringList({"first", "plain", "second"}));
    awaitTask(second.context.settle(false));
    ASSERT_TRUE(waitUntil([&] { return order.size() == 4; }));
    EXPECT_EQ(order, QStringList({"first", "plain", "second", "third"}));
    awaitTask(third.context.settle(true));
    for (const QFuture<QString>& each : {a, b, c, d})
        EXPECT_EQ(each.result(), "");
}

TEST(CapabilityReferenceStoreTest, GateWaitEndsWithTheCallsFailures) {
    struct Case {
        const char* name;
        std::function<void(ReferenceStoreFixture&, TestCallContext&, TurnCancellationToken&)> meanwhile;
        const char* code;
    };
    const QList<Case> cases = {
        {"work moved on", [](auto&, TestCallContext& call, auto&) { *call.current = false; },
         "context_changed"},
        {"turn cancelled", [](auto&, auto&, TurnCancellationToken& token) { token.cancel(); }, "cancelled"},
        {"form released", [](ReferenceStoreFixture& f, auto&, auto&) { f.store.release("F2", "w1"); },
         "reference_expired"},
    };
    for (const Case& c : cases) {
        ReferenceStoreFixture f;
        f.activate({draft("F2", Origin::form)});
        TurnCancellationToken token;
        TestCallContext holder(QStringLiteral("w1"), QStringLiteral("c1"));
        TestCallContext waiter(QStringLiteral("w1"), QStringLiteral("c2"));
        EXPECT_EQ(awaitTask(acquireGates(f.store, token, holder.context, {"F2"})), "");
        QFuture<QString> waiting = shareTask(acquireGates(f.store, token, waiter.context, {"F2"}));
        c.meanwhile(f, waiter, token);
        awaitTask(holder.context.settle(true));
        ASSERT_TRUE(waitUntil([&] { return waiting.isFinished(); }));
        EXPECT_EQ(waiting.result(), c.code) << c.name;
        if (QString(c.code) == u"reference_expired")
            continue;  // the gate went with the form
        // The failed waiter still holds its slot until it settles.
        TestCallContext next(QStringLiteral("w1"), QStringLiteral("c3"));
        *waiter.current = true;
        TurnCancellationToken fresh;
        QFuture<QString> after = shareTask(acquireGates(f.store, fresh, next.context, {"F2"}));
        processEventsFor(std::chrono::milliseconds(10));
        EXPECT_FALSE(after.isFinished()) << c.name;
        awaitTask(waiter.context.settle(false));
        ASSERT_TRUE(waitUntil([&] { return after.isFinished(); }));
        EXPECT_EQ(after.result(), "") << c.name;
    }
}

TEST(CapabilityReferenceStoreTest, InputAuthorityBindsOneUserTenantAndWork) {
    ReferenceStoreFixture f;
    CapabilityReferenceEntryDraft row = withOperation(draft("R4.1", Origin::resultRow), "order.action.close");
    f.activate({draft("Q1", Origin::query), draft("R4", Origin::result), row});
    EXPECT_EQ(failureCodeOf([&] { StoreInputAuthority(f.store, "other", "u", "w1"); }), "reference_expired");
    EXPECT_EQ(failureCodeOf([&] { StoreInputAuthority(f.store, "t", "x", "w1"); }), "reference_expired");
    EXPECT_EQ(failureCodeOf([&] { StoreInputAuthority(f.store, "t", "u", ""); }), "reference_expired");
    QueryInputReferencePort port(f.store, "w1");
    EXPECT_TRUE(port.sourceFacts("Q1").completeSet);
    EXPECT_EQ(port.sourceFacts("Q1").liveResultId, std::nullopt);
    EXPECT_FALSE(port.sourceFacts("R4.1").completeSet);
    EXPECT_EQ(port.sourceFacts("R4.1").liveResultId, QStringLiteral("R4"));
    EXPECT_EQ(port.resolveTarget("R4.1", "order.action.close").operationId, "order.action.close");
    EXPECT_EQ(failureCodeOf([&] { port.sourceFacts("R9"); }), "reference_expired");
}

}  // namespace
