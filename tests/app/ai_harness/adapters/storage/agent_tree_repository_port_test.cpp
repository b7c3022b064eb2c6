#include "ai_harness/adapters/storage/in_memory_work_repository.h"
#include "ai_harness/adapters/storage/sqlite_work_repository.h"
#include "utils/errors.h"

#include "agent_store_test_support.h"
#include "fake_clock.h"
#include "test_wait.h"

#include <gtest/gtest.h>
#include <QSet>
#include <QTemporaryDir>

// The agent tree and its mailbox, asked of both stores: a root work "root" whose running turn
// "r1" delegates to children, and a second tree "other" that must never reach them.

namespace {

const QDateTime kTreeStart = QDateTime(QDate(2026, 3, 3), QTime(10, 0), Qt::UTC);

class TreeStore {
public:
    virtual ~TreeStore() = default;
    virtual WorkTurnRepositoryPort& turns() = 0;
    virtual AgentEventRepositoryPort& events() = 0;
    virtual WorkTreeRepositoryPort& tree() = 0;
    FakeClock clock{kTreeStart};
};

class SqliteTreeStore final : public TreeStore {
public:
    SqliteTreeStore() {
        _repository = awaitTask(SqliteWorkRepository::openApplicationPartition(
            _dir.filePath(QStringLiteral("ai-harness.sqlite")), "u", "t", &clock));
    }
    ~SqliteTreeStore() override { awaitTask(_repository->close()); }
    WorkTurnRepositoryPort& turns() override { return *_repository; }
    AgentEventRepositoryPort& events() override { return *_repository; }
    WorkTreeRepositoryPort& tree() override { return *_repository; }
    QString path() const { return _repository->databasePath(); }

private:
    QTemporaryDir _dir;
    std::unique_ptr<SqliteWorkRepository> _repository;
};

class InMemoryTreeStore final : public TreeStore {
public:
    WorkTurnRepositoryPort& turns() override { return _repository; }
    AgentEventRepositoryPort& events() override { return _repository; }
    WorkTreeRepositoryPort& tree() override { return _repository; }

private:
    InMemoryWorkRepository _repository{&clock};
};

template <class T>
class AgentTreeRepositoryPortTest : public ::testing::Test {
protected:
    void SetUp() override {
        startRoot("root", "r1");
        startRoot("other", "o1");
    }

    void startRoot(const QString& workId, const QString& turnId) {
        WorkInputAdmission a;
        a.submissionId = QStringLiteral("s-") + turnId;
        a.workId = workId;
        a.turnId = turnId;
        a.userMessage = QStringLiteral("排查延期工单");
        a.admittedAt = kTreeStart;
        a.newWork = WorkAggregate::create(workId, a.userMessage);
        awaitTask(_store.turns().admitInput(a));
    }
    WorkDelegationAdmission delegation(const QString& parentWork, const QString& parentTurn,
                                       const QString& call, const QString& child, const QString& childTurn,
                                       bool newChild = true, qint64 maxDepth = 2) {
        WorkDelegationAdmission a;
        a.parentWorkId = parentWork;
        a.parentTurnId = parentTurn;
        a.callId = call;
        a.target = child;
        a.childTurnId = childTurn;
        a.message = QStringLiteral("核对 B-17 批次的来料");
        a.controlBasis = QStringLiteral("r1/input/0");
        a.admittedAt = kTreeStart.addSecs(5);
        a.maxDepth = maxDepth;
        if (newChild)
            a.newWork = WorkAggregate::create(child, a.message);
        return a;
    }
    WorkDelegationReceipt admit(const WorkDelegationAdmission& a) {
        return awaitTask(_store.tree().admitDelegation(a));
    }
    // "child" with its running turn "c1", delegated by the root's turn.
    WorkDelegationReceipt admitChild() { return admit(delegation("root", "r1", "call-1", "child", "c1")); }
    QString errorOf(const std::function<void()>& action) {
        try {
            action();
        } catch (const TarnoError& e) {
            return e.message();
        }
        return QStringLiteral("<no failure>");
    }
    void endTurn(const QString& workId, const QString& turnId) {
        WorkTurnFinish finish;
        finish.workStatus = WorkStatus::idle;
        awaitTask(_store.turns().finishTurn(workId, turnId, WorkTurnStatus::cancelled, kTreeStart.addSecs(60),
                                            finish));
    }
    std::optional<WorkTurnStatus> turnStatus(const QString& workId, const QString& turnId) {
        const std::optional<WorkProjection> work = awaitTask(_store.turns().loadWorkProjection(workId));
        if (work) {
            for (const WorkTurnProjection& turn : work->turns()) {
                if (turn.id() == turnId)
                    return turn.status();
            }
        }
        return std::nullopt;
    }
    static AgentEvent event(const QString& id, const QString& message = QStringLiteral("请复核批次 B-17"),
                            const QString& kind = QStringLiteral("message")) {
        AgentEvent e;
        e.eventId = id;
        e.kind = kind;
        e.senderWorkId = QStringLiteral("root");
        e.senderTurnId = QStringLiteral("r1");
        e.targetWorkId = QStringLiteral("child");
        e.rootTurnId = QStringLiteral("r1");
        e.controlBasis = QStringLiteral("r1/input/0");
        e.details = JsonObject{{"message", message}};
        return e;
    }
    AgentEvent accept(const AgentEvent& e, std::function<void()> validate = {}) {
        return awaitTask(_store.events().acceptAgentEvent(e, std::move(validate)));
    }
    QList<AgentEvent> deliver(const std::optional<QString>& call = std::nullopt) {
        return awaitTask(_store.events().deliverAgentEvents("child", "c1", call));
    }
    static QStringList ids(const QList<AgentEvent>& events) {
        QStringList out;
        for (const AgentEvent& e : events)
            out << e.eventId;
        return out;
    }
    static QStringList ids(const QList<WorkDelegationReceipt>& receipts) {
        QStringList out;
        for (const WorkDelegationReceipt& r : receipts)
            out << r.workId + u'/' + r.turnId;
        return out;
    }

    T _store;
};

using TreeStores = ::testing::Types<SqliteTreeStore, InMemoryTreeStore>;
TYPED_TEST_SUITE(AgentTreeRepositoryPortTest, TreeStores);

}  // namespace

TYPED_TEST(AgentTreeRepositoryPortTest, AdmitsADelegationOnceAndStartsTheChildTurn) {
    int checks = 0;
    WorkDelegationAdmission a = this->delegation("root", "r1", "call-1", "child", "c1");
    a.guard = [&checks] { ++checks; };
    const WorkDelegationReceipt receipt = this->admit(a);
    EXPECT_EQ(checks, 2);
    EXPECT_EQ(receipt.acceptedOrder, 1);
    EXPECT_EQ(receipt.acceptedAt, kTreeStart.addSecs(5));
    EXPECT_EQ(receipt.rootWorkId, u"root");
    EXPECT_EQ(receipt.rootTurnId, u"r1");
    EXPECT_EQ(receipt.controlBasis, u"r1/input/0");
    EXPECT_EQ(this->turnStatus("child", "c1"), WorkTurnStatus::running);
    EXPECT_EQ(awaitTask(this->_store.turns().loadAgentWork("child"))->status(), WorkStatus::running);

    const std::optional<WorkTreeMembership> child =
        awaitTask(this->_store.tree().loadWorkMembership("child"));
    ASSERT_TRUE(child);
    EXPECT_EQ(child->parentWorkId, u"root");
    EXPECT_EQ(child->rootWorkId, u"root");
    EXPECT_EQ(child->depth, 1);
    EXPECT_TRUE(child->colorKey && child->iconKey);
    EXPECT_EQ(awaitTask(this->_store.tree().loadWorkMembership("root")),
              (WorkTreeMembership{"root", "root", std::nullopt, 0}));
    EXPECT_FALSE(awaitTask(this->_store.tree().loadWorkMembership("nobody")));

    EXPECT_EQ(awaitTask(this->_store.tree().loadTurnDelegation("child", "c1"))->delegationId,
              receipt.delegationId);
    EXPECT_EQ(awaitTask(this->_store.tree().loadDelegationReceipt("root", "r1", "call-1"))->turnId, u"c1");
    EXPECT_FALSE(awaitTask(this->_store.tree().loadDelegationReceipt("root", "r1", "call-2")));

    // A retried call gets its first receipt, even once the parent turn has ended, and the
    // check is not asked again.
    this->endTurn("root", "r1");
    WorkDelegationAdmission retry = this->delegation("root", "r1", "call-1", "child", "c2", false);
    retry.guard = [&checks] { ++checks; };
    const WorkDelegationReceipt again = this->admit(retry);
    EXPECT_EQ(again.delegationId, receipt.delegationId);
    EXPECT_EQ(again.turnId, u"c1");
    EXPECT_EQ(checks, 2);
    EXPECT_FALSE(this->turnStatus("child", "c2"));
}

TYPED_TEST(AgentTreeRepositoryPortTest, RefusesWhatTheTreeDoesNotAllowAndKeepsNothing) {
    this->admitChild();
    this->admit(this->delegation("other", "o1", "call-o", "other-child", "x1"));
    struct Case {
        const char* name;
        WorkDelegationAdmission admission;
        QString message;
    };
    WorkDelegationAdmission blank = this->delegation("root", "r1", "call-2", "c-blank", "t2");
    blank.message = QStringLiteral("  ");
    WorkDelegationAdmission notIdle = this->delegation("root", "r1", "call-2", "c-busy", "t2");
    notIdle.newWork = *awaitTask(this->_store.turns().loadAgentWork("root"));
    const Case cases[] = {
        {"blank text", blank, "Invalid delegation admission"},
        {"new work not the idle target", notIdle, "Invalid delegation admission"},
        {"depth limit 0", this->delegation("root", "r1", "call-2", "c-deep", "t2", true, 0),
         "Maximum delegation depth reached"},
        {"grandchild at depth 2 of 2", this->delegation("child", "c1", "call-2", "gc", "g1"), "<no failure>"},
        {"great-grandchild beyond the limit", this->delegation("gc", "g1", "call-3", "ggc", "h1"),
         "Maximum delegation depth reached"},
        {"parent turn not running", this->delegation("root", "r9", "call-2", "c-stale", "t2"),
         "Delegating turn is not active"},
        {"follow-up to the root itself", this->delegation("child", "c1", "call-4", "root", "t4", false),
         "Followup target is not a direct child"},
        {"follow-up across trees", this->delegation("root", "r1", "call-5", "other-child", "t5", false),
         "Followup target is not a direct child"},
        {"follow-up to a running child", this->delegation("root", "r1", "call-6", "child", "t6", false),
         "Work cannot accept another turn"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(this->errorOf([&] { this->admit(c.admission); }), c.message);
    }
    for (const char* refused : {"c-blank", "c-busy", "c-deep", "c-stale", "ggc"})
        EXPECT_FALSE(awaitTask(this->_store.turns().loadAgentWork(refused))) << refused;
    // Two levels down the delegation keeps the root work and root turn of the first one.
    const std::optional<WorkDelegationReceipt> grandchild =
        awaitTask(this->_store.tree().loadTurnDelegation("gc", "g1"));
    ASSERT_TRUE(grandchild);
    EXPECT_EQ(grandchild->rootWorkId, u"root");
    EXPECT_EQ(grandchild->rootTurnId, u"r1");
    EXPECT_EQ(awaitTask(this->_store.tree().loadWorkMembership("gc"))->depth, 2);
}

TYPED_TEST(AgentTreeRepositoryPortTest, AFailingLateCheckUndoesTheChildAndAFollowUpStartsANewTurn) {
    int calls = 0;
    WorkDelegationAdmission a = this->delegation("root", "r1", "call-1", "child", "c1");
    a.guard = [&calls] {
        if (++calls == 2)
            throw StateError(QStringLiteral("scope ended"));
    };
    EXPECT_EQ(this->errorOf([&] { this->admit(a); }), u"scope ended");
    EXPECT_FALSE(awaitTask(this->_store.turns().loadAgentWork("child")));
    EXPECT_FALSE(awaitTask(this->_store.tree().loadWorkMembership("child")));
    EXPECT_FALSE(awaitTask(this->_store.tree().loadDelegationReceipt("root", "r1", "call-1")));

    this->admitChild();
    this->endTurn("child", "c1");
    WorkDelegationAdmission followUp = this->delegation("root", "r1", "call-2", "child", "c2", false);
    calls = 0;
    followUp.guard = [&calls] {
        if (++calls == 2)
            throw StateError(QStringLiteral("scope ended"));
    };
    EXPECT_EQ(this->errorOf([&] { this->admit(followUp); }), u"scope ended");
    EXPECT_FALSE(this->turnStatus("child", "c2"));
    const WorkStatus rested = awaitTask(this->_store.turns().loadAgentWork("child"))->status();
    EXPECT_NE(rested, WorkStatus::running);

    followUp.guard = {};
    const WorkDelegationReceipt second = this->admit(followUp);
    EXPECT_EQ(second.acceptedOrder, 2);
    EXPECT_EQ(this->turnStatus("child", "c2"), WorkTurnStatus::running);
    EXPECT_EQ(awaitTask(this->_store.tree().loadWorkMembership("child"))->depth, 1);
}

TYPED_TEST(AgentTreeRepositoryPortTest, SiblingsGetUnusedAppearancesUntilAllPairsAreTaken) {
    QSet<QString> pairs;
    for (int i = 1; i <= 7; ++i) {
        const QString id = QStringLiteral("child-%1").arg(i);
        WorkDelegationAdmission a =
            this->delegation("root", "r1", QStringLiteral("call-%1").arg(i), id, "t1");
        this->admit(a);
        const WorkTreeMembership m = *awaitTask(this->_store.tree().loadWorkMembership(id));
        pairs.insert(*m.colorKey + u'/' + *m.iconKey);
    }
    EXPECT_EQ(pairs.size(), 7);
}

TYPED_TEST(AgentTreeRepositoryPortTest, PhasesMoveWhileTheChildTurnRunsAndStoppingIsFinal) {
    this->admitChild();
    TreeStore& store = this->_store;
    awaitTask(store.tree().setDelegationPhase("child", "c1", WorkDelegationPhase::runnable, kTreeStart));
    awaitTask(store.tree().setDelegationPhase("child", "c1", WorkDelegationPhase::waiting));
    awaitTask(store.tree().setDelegationPhase("child", "c1", WorkDelegationPhase::stopping));
    awaitTask(store.tree().setDelegationPhase("child", "c1", WorkDelegationPhase::stopping));
    EXPECT_EQ(this->errorOf([&] {
        awaitTask(store.tree().setDelegationPhase("child", "c1", WorkDelegationPhase::runnable));
    }),
              u"Delegation is no longer schedulable");
    // A stopping branch takes no events and delegates no further.
    EXPECT_EQ(this->errorOf([&] { this->deliver(); }), u"Delegating turn is not active");
    EXPECT_EQ(this->errorOf([&] { this->admit(this->delegation("child", "c1", "call-2", "gc", "g1")); }),
              u"Delegating turn is not active");
    this->endTurn("child", "c1");
    EXPECT_EQ(this->errorOf([&] {
        awaitTask(store.tree().setDelegationPhase("child", "c1", WorkDelegationPhase::stopping));
    }),
              u"Delegation is no longer schedulable");
    EXPECT_EQ(this->errorOf([&] {
        awaitTask(store.tree().setDelegationPhase("root", "r1", WorkDelegationPhase::runnable));
    }),
              u"Delegation is no longer schedulable");
}

TYPED_TEST(AgentTreeRepositoryPortTest, ActiveDelegationsReachRunningTurnsThroughEndedOnes) {
    this->admitChild();
    this->admit(this->delegation("child", "c1", "call-2", "gc", "g1"));
    this->admit(this->delegation("root", "r1", "call-3", "child-2", "d1"));
    EXPECT_EQ(this->ids(awaitTask(this->_store.tree().loadActiveDelegations("root", "r1"))),
              (QStringList{"child/c1", "gc/g1", "child-2/d1"}));
    this->endTurn("child", "c1");
    this->endTurn("child-2", "d1");
    EXPECT_EQ(this->ids(awaitTask(this->_store.tree().loadActiveDelegations("root", "r1"))),
              (QStringList{"gc/g1"}));
    EXPECT_EQ(this->ids(awaitTask(this->_store.tree().loadActiveDelegations("child", "c1"))),
              (QStringList{"gc/g1"}));
    EXPECT_TRUE(awaitTask(this->_store.tree().loadActiveDelegations("other", "o1")).isEmpty());
}

TYPED_TEST(AgentTreeRepositoryPortTest, EventsAreAcceptedOnceInTheOrderSharedWithDelegations) {
    this->admitChild();
    int checks = 0;
    const AgentEvent first = this->accept(this->event("e1"), [&] { ++checks; });
    EXPECT_EQ(first.acceptedOrder, 2);
    EXPECT_GE(checks, 1);
    EXPECT_EQ(first.acceptedAt, kTreeStart);
    EXPECT_EQ(first.recipientTurnId, u"c1");  // the target's latest turn
    const int checksAfterFirst = checks;

    this->_store.clock.advance(std::chrono::minutes(1));
    const AgentEvent again = this->accept(this->event("e1", "changed", "followup"), [&] { ++checks; });
    EXPECT_EQ(checks, checksAfterFirst);
    EXPECT_EQ(again.kind, u"message");
    EXPECT_EQ(again.acceptedOrder, 2);
    EXPECT_EQ(again.acceptedAt, kTreeStart);
    EXPECT_EQ(this->admit(this->delegation("root", "r1", "call-2", "child-2", "d1")).acceptedOrder, 3);

    struct Case {
        const char* name;
        QString sender;
        QString senderTurn;
        QString target;
    };
    for (const Case& c :
         {Case{"other tree", "root", "r1", "other"}, Case{"unknown target", "root", "r1", "nobody"},
          Case{"unknown sender", "ghost", "g1", "child"}, Case{"unknown turn", "root", "r9", "child"}}) {
        SCOPED_TRACE(c.name);
        AgentEvent e = this->event(QStringLiteral("x-") + c.name);
        e.senderWorkId = c.sender;
        e.senderTurnId = c.senderTurn;
        e.targetWorkId = c.target;
        EXPECT_ANY_THROW(this->accept(e));
    }
    EXPECT_FALSE(awaitTask(this->_store.events().loadAgentEvent("x-other tree")));
    EXPECT_EQ(awaitTask(this->_store.events().loadAgentEvent("e1"))->details.value(u"message").toString(),
              u"请复核批次 B-17");
}

TYPED_TEST(AgentTreeRepositoryPortTest, DeliversPagesAsTurnInputOrToOneCall) {
    this->admitChild();
    for (int i = 1; i <= 40; ++i)
        this->accept(this->event(QStringLiteral("e%1").arg(i, 2, 10, QLatin1Char('0'))));
    AgentEvent elsewhere = this->event("for-c0");
    elsewhere.targetTurnId = QStringLiteral("c0");
    this->accept(elsewhere);

    EXPECT_EQ(awaitTask(this->_store.events().pendingAgentEvents("child", "c1", 5)).size(), 1);
    const QList<AgentEvent> page = awaitTask(this->_store.events().deliverAgentEvents(
        "child", "c1", std::nullopt, QStringLiteral("c1/request/1")));
    ASSERT_EQ(page.size(), 32);
    EXPECT_EQ(page.first().eventId, u"e01");
    EXPECT_EQ(page.first().requestId, u"c1/request/1");
    EXPECT_EQ(page.first().deliveryTurnId, u"c1");
    const QList<WorkTurnItemProjection> items =
        awaitTask(this->_store.turns().loadWorkProjection("child"))->turns().constFirst().items();
    ASSERT_EQ(items.size(), 32);
    for (qsizetype i = 1; i < items.size(); ++i)
        EXPECT_EQ(items[i].replaySequence(), items[i - 1].replaySequence() + 1);
    EXPECT_EQ(items.first().id(), u"e01");

    const QList<AgentEvent> taken = this->deliver(QStringLiteral("call-1"));
    EXPECT_EQ(taken.size(), 8);  // the event for turn c0 is not this turn's
    this->accept(this->event("late"));
    EXPECT_EQ(this->ids(this->deliver(QStringLiteral("call-1"))), this->ids(taken));
    EXPECT_EQ(
        awaitTask(this->_store.turns().loadWorkProjection("child"))->turns().constFirst().items().size(), 32);
    EXPECT_EQ(this->ids(this->deliver(QStringLiteral("call-2"))), QStringList{"late"});
    EXPECT_TRUE(this->deliver(QStringLiteral("call-3")).isEmpty());

    awaitTask(this->_store.events().completeAgentEventRequest("child", "c1", "resp-1"));
    EXPECT_EQ(awaitTask(this->_store.events().loadAgentEvent("late"))->responseId, u"resp-1");
    EXPECT_FALSE(awaitTask(this->_store.events().loadAgentEvent("for-c0"))->deliveryTurnId);
}

// An event too large for any page can never be delivered whole: it is rejected instead of
// being cut or left at the head, where it would hold back every later event.
TYPED_TEST(AgentTreeRepositoryPortTest, AnEventTooLargeForAnyPageIsRejectedAndTheRestFlow) {
    this->admitChild();
    const QString third(15500, u'x');
    for (const char* id : {"big-1", "big-2", "big-3", "big-4"})
        this->accept(this->event(id, third));
    EXPECT_EQ(this->ids(this->deliver(QStringLiteral("call-1"))), (QStringList{"big-1", "big-2", "big-3"}));
    EXPECT_EQ(this->ids(this->deliver(QStringLiteral("call-2"))), QStringList{"big-4"});

    this->accept(this->event("huge", QString(60000, u'y')));
    this->accept(this->event("huge-2", QString(50000, u'z')));
    this->accept(this->event("after"));
    EXPECT_EQ(this->ids(this->deliver()), QStringList{"after"});
    for (const char* id : {"huge", "huge-2"}) {
        const std::optional<AgentEvent> rejected = awaitTask(this->_store.events().loadAgentEvent(id));
        EXPECT_EQ(rejected->deliveryTurnId, u"rejected:oversized") << id;
        EXPECT_EQ(rejected->details.value(u"message").toString().size(),
                  QString(id) == u"huge" ? 60000 : 50000);
    }
    EXPECT_TRUE(awaitTask(this->_store.events().pendingAgentEvents("child", "c1", 1)).isEmpty());
    const QList<WorkTurnItemProjection> items =
        awaitTask(this->_store.turns().loadWorkProjection("child"))->turns().constFirst().items();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items.first().id(), u"after");
}

TYPED_TEST(AgentTreeRepositoryPortTest, RestartInterruptsPendingControlsButNotResults) {
    this->admitChild();
    this->accept(this->event("control"));
    this->accept(this->event("followup", "再看一次", "followup"));
    this->accept(this->event("result:d0", "done", "result"));
    awaitTask(this->_store.events().interruptPendingAgentControls());
    for (const auto& [id, mark] :
         {std::pair<const char*, std::optional<QString>>{"control", "interrupted:restart"},
          {"followup", "interrupted:restart"},
          {"result:d0", std::nullopt}})
        EXPECT_EQ(awaitTask(this->_store.events().loadAgentEvent(id))->deliveryTurnId, mark) << id;
}

TYPED_TEST(AgentTreeRepositoryPortTest, KeepsTheFirstStopOfATurnAndListsResultsOwedToParents) {
    const WorkDelegationReceipt receipt = this->admitChild();
    awaitTask(this->_store.events().recordAgentStop({"child", "c1", "r1", "r1/input/0", "user"}));
    awaitTask(this->_store.events().recordAgentStop({"child", "c1", "r1", "r1/input/1", "permission"}));
    const std::optional<AgentStopFact> latest = awaitTask(this->_store.events().latestUserAgentStop("child"));
    ASSERT_TRUE(latest);
    EXPECT_EQ(latest->controlBasis, u"r1/input/0");
    awaitTask(this->_store.events().recordAgentStop({"root", "r1", "r1", "r1/input/0", "permission"}));
    EXPECT_FALSE(awaitTask(this->_store.events().latestUserAgentStop("root")));

    EXPECT_TRUE(awaitTask(this->_store.events().unreportedAgentResults()).isEmpty());  // the child still runs
    this->endTurn("child", "c1");
    const QList<WorkDelegationReceipt> owed = awaitTask(this->_store.events().unreportedAgentResults());
    ASSERT_EQ(owed.size(), 1);
    EXPECT_EQ(owed.first().delegationId, receipt.delegationId);
    AgentEvent result = this->event(QStringLiteral("result:") + receipt.delegationId, "done", "result");
    result.senderWorkId = QStringLiteral("child");
    result.senderTurnId = QStringLiteral("c1");
    result.targetWorkId = QStringLiteral("root");
    result.targetTurnId = QStringLiteral("r1");
    this->accept(result);
    EXPECT_TRUE(awaitTask(this->_store.events().unreportedAgentResults()).isEmpty());
}

TYPED_TEST(AgentTreeRepositoryPortTest, ATurnShowsWhatItSentAndReceivedWithItsDelegations) {
    const WorkDelegationReceipt receipt = this->admitChild();
    this->_store.clock.advance(std::chrono::seconds(10));
    this->accept(this->event("sent"));
    AgentEvent reply = this->event("reply");
    reply.senderWorkId = QStringLiteral("child");
    reply.senderTurnId = QStringLiteral("c1");
    reply.targetWorkId = QStringLiteral("root");
    this->accept(reply);
    const QStringList expected{receipt.delegationId, "sent", "reply"};
    EXPECT_EQ(this->ids(awaitTask(this->_store.events().loadAgentProcessEvents("root", "r1"))), expected);
    const QList<AgentEvent> child = awaitTask(this->_store.events().loadAgentProcessEvents("child", "c1"));
    EXPECT_EQ(this->ids(child), expected);
    EXPECT_EQ(child.first().kind, u"delegation");
    EXPECT_TRUE(awaitTask(this->_store.events().loadAgentProcessEvents("other", "o1")).isEmpty());
}

namespace {

QStringList agentTreeNodeIds(const QList<WorkTreeNode>& nodes) {
    QStringList out;
    for (const WorkTreeNode& n : nodes)
        out << n.membership.workId;
    return out;
}

}  // namespace

TYPED_TEST(AgentTreeRepositoryPortTest, TreePagesListTheWorksBelowNewestFirstWithTheirSummary) {
    WorkDelegationAdmission first = this->delegation("root", "r1", "call-1", "child", "c1");
    first.admittedAt = kTreeStart.addSecs(1);
    this->admit(first);
    WorkDelegationAdmission second = this->delegation("root", "r1", "call-2", "child-2", "d1");
    second.admittedAt = kTreeStart.addSecs(2);
    second.message = QString(700, u'料');
    second.newWork = WorkAggregate::create("child-2", second.message);
    this->admit(second);
    WorkDelegationAdmission third = this->delegation("child", "c1", "call-3", "gc", "g1");
    third.admittedAt = kTreeStart.addSecs(3);
    this->admit(third);
    WorkTreeRepositoryPort& tree = this->_store.tree();

    WorkTreePage page = awaitTask(tree.loadWorkTree("root", 10));
    EXPECT_EQ(agentTreeNodeIds(page.nodes), (QStringList{"gc", "child-2", "child"}));
    EXPECT_FALSE(page.nextCursor);
    EXPECT_EQ(page.summary.directChildren, 2);
    EXPECT_EQ(page.summary.descendants, 3);
    EXPECT_EQ(page.summary.totalWorks, 4);
    EXPECT_EQ(page.summary.activeWorks, 3);
    const WorkTreeNode& wide = page.nodes[1];
    EXPECT_EQ(wide.taskPreview, QString(600, u'料'));
    EXPECT_EQ(wide.currentTurnId, u"d1");
    EXPECT_EQ(wide.currentTurnStatus, WorkTurnStatus::running);
    EXPECT_EQ(wide.delegationPhase, WorkDelegationPhase::queued);
    EXPECT_EQ(wide.acceptedOrder, 2);
    EXPECT_EQ(wide.createdAt, kTreeStart.addSecs(2));
    EXPECT_FALSE(wide.runStartedAt);  // only children pages carry it

    // Pages of two: a cursor, then the last one alone.
    page = awaitTask(tree.loadWorkTree("root", 2));
    ASSERT_TRUE(page.nextCursor);
    page = awaitTask(tree.loadWorkTree("root", 2, page.nextCursor));
    EXPECT_EQ(agentTreeNodeIds(page.nodes), QStringList{"child"});
    EXPECT_FALSE(page.nextCursor);
    EXPECT_FALSE(awaitTask(tree.loadWorkTree("root", 3)).nextCursor);

    // The whole tree from a child: the root (never delegated) has order 0.
    page = awaitTask(tree.loadWorkTree("child", 100, std::nullopt, true));
    EXPECT_EQ(agentTreeNodeIds(page.nodes), (QStringList{"gc", "child-2", "child", "root"}));
    EXPECT_EQ(page.nodes.constLast().acceptedOrder, 0);
    EXPECT_EQ(page.summary.descendants, 1);

    page = awaitTask(tree.loadWorkTree("gc", 1));
    EXPECT_TRUE(page.nodes.isEmpty());
    EXPECT_FALSE(page.nextCursor);
    EXPECT_EQ(page.summary.directChildren + page.summary.descendants + page.summary.activeWorks, 0);
    EXPECT_EQ(page.summary.totalWorks, 4);

    for (qint64 limit : {0, 101})
        EXPECT_THROW(awaitTask(tree.loadWorkTree("root", limit)), ArgumentError) << limit;
    EXPECT_EQ(this->errorOf([&] { awaitTask(tree.loadWorkTree("nobody", 5)); }), u"Work tree unavailable");
    EXPECT_THROW(awaitTask(tree.loadWorkTree("root", 5, QStringLiteral("%%%"))), FormatException);

    // A phase shows only while the latest turn runs.
    this->endTurn("child-2", "d1");
    page = awaitTask(tree.loadWorkTree("root", 10));
    EXPECT_FALSE(page.nodes[1].delegationPhase);
    EXPECT_EQ(page.nodes[1].currentTurnStatus, WorkTurnStatus::cancelled);
    EXPECT_EQ(page.summary.activeWorks, 2);
}

TYPED_TEST(AgentTreeRepositoryPortTest, WorksMadeInOneMillisecondPageByWorkId) {
    for (const char* id : {"a", "c", "b"})
        this->admit(
            this->delegation("root", "r1", QStringLiteral("call-") + id, id, QStringLiteral("t-") + id));
    WorkTreePage page = awaitTask(this->_store.tree().loadWorkTree("root", 1));
    EXPECT_EQ(agentTreeNodeIds(page.nodes), QStringList{"c"});
    page = awaitTask(this->_store.tree().loadWorkTree("root", 1, page.nextCursor));
    EXPECT_EQ(agentTreeNodeIds(page.nodes), QStringList{"b"});
    page = awaitTask(this->_store.tree().loadWorkTree("root", 1, page.nextCursor));
    EXPECT_EQ(agentTreeNodeIds(page.nodes), QStringList{"a"});
    EXPECT_FALSE(page.nextCursor);
}

TYPED_TEST(AgentTreeRepositoryPortTest, ChildrenComeFiftyAPageInDelegationOrder) {
    for (int i = 1; i <= 51; ++i) {
        const QString id = QStringLiteral("child-%1").arg(52 - i, 2, 10, QLatin1Char('0'));
        this->admit(
            this->delegation("root", "r1", QStringLiteral("call-%1").arg(i), id, id + QStringLiteral("-t1")));
    }
    WorkTreeRepositoryPort& tree = this->_store.tree();
    awaitTask(tree.setDelegationPhase("child-51", "child-51-t1", WorkDelegationPhase::runnable,
                                      kTreeStart.addSecs(30)));
    awaitTask(tree.setDelegationPhase("child-51", "child-51-t1", WorkDelegationPhase::runnable,
                                      kTreeStart.addSecs(90)));
    this->endTurn("child-50", "child-50-t1");

    const WorkChildPage first = awaitTask(tree.loadWorkChildren("root", 10));
    ASSERT_EQ(first.nodes.size(), 50);
    ASSERT_TRUE(first.nextCursor);
    EXPECT_EQ(first.nodes[0].membership.workId, u"child-51");
    EXPECT_EQ(first.nodes[0].acceptedOrder, 1);
    EXPECT_EQ(first.nodes[0].runStartedAt, kTreeStart.addSecs(30));  // the first run start stays
    EXPECT_EQ(first.nodes[0].delegationPhase, WorkDelegationPhase::runnable);
    EXPECT_FALSE(first.nodes[0].taskPreview);
    EXPECT_FALSE(first.nodes[1].runStartedAt);  // never runnable
    EXPECT_EQ(first.nodes[1].completedAt, kTreeStart.addSecs(60));
    EXPECT_FALSE(first.nodes[1].delegationPhase);
    const WorkChildPage second = awaitTask(tree.loadWorkChildren("root", 50, first.nextCursor));
    EXPECT_EQ(agentTreeNodeIds(second.nodes), QStringList{"child-01"});
    EXPECT_FALSE(second.nextCursor);
    EXPECT_TRUE(awaitTask(tree.loadWorkChildren("child-01")).nodes.isEmpty());
    EXPECT_EQ(this->errorOf([&] { awaitTask(tree.loadWorkChildren("nobody")); }), u"Work tree unavailable");
}

TYPED_TEST(AgentTreeRepositoryPortTest, DeletesAWholeRestingTreeOnlyFromItsRoot) {
    this->admitChild();
    this->admit(this->delegation("child", "c1", "call-2", "gc", "g1"));
    this->admit(this->delegation("root", "r1", "call-3", "child-2", "d1"));
    this->accept(this->event("e1"));
    WorkTreeRepositoryPort& tree = this->_store.tree();

    EXPECT_EQ(this->errorOf([&] { awaitTask(tree.deleteWorkTree("child")); }),
              u"Only a root Work tree can be deleted");
    for (const auto& [work, turn] : {std::pair{"root", "r1"}, {"child", "c1"}, {"child-2", "d1"}})
        this->endTurn(work, turn);
    // The grandchild still runs: nothing of the tree changes.
    EXPECT_EQ(this->errorOf([&] { awaitTask(tree.deleteWorkTree("root")); }),
              u"An active Work tree cannot be deleted");
    EXPECT_TRUE(awaitTask(tree.loadWorkMembership("gc")));
    EXPECT_TRUE(awaitTask(this->_store.events().loadAgentEvent("e1")));

    this->endTurn("gc", "g1");
    QStringList removed = awaitTask(tree.deleteWorkTree("root"));
    EXPECT_EQ(removed.first(), u"root");
    removed.sort();
    EXPECT_EQ(removed, (QStringList{"child", "child-2", "gc", "root"}));
    for (const QString& id : removed) {
        EXPECT_FALSE(awaitTask(this->_store.turns().loadAgentWork(id))) << id.toStdString();
        EXPECT_FALSE(awaitTask(tree.loadWorkMembership(id))) << id.toStdString();
    }
    EXPECT_FALSE(awaitTask(this->_store.events().loadAgentEvent("e1")));
    EXPECT_FALSE(awaitTask(tree.loadDelegationReceipt("root", "r1", "call-1")));
    EXPECT_TRUE(awaitTask(this->_store.turns().loadAgentWork("other")));
    EXPECT_EQ(this->errorOf([&] { awaitTask(tree.deleteWorkTree("root")); }),
              u"Only a root Work tree can be deleted");
}

// What the SQLite store leaves of a deleted tree: no row of its works or turns, only its
// generated-file rows, marked for clean-up unless already cleaned.
TEST(SqliteWorkTreeDeletionTest, LeavesOnlyTheFileRowsOfTheTree) {
    SqliteTreeStore store;
    WorkInputAdmission a;
    a.submissionId = QStringLiteral("s-r1");
    a.workId = QStringLiteral("root");
    a.turnId = QStringLiteral("r1");
    a.userMessage = QStringLiteral("出库单");
    a.admittedAt = kTreeStart;
    a.newWork = WorkAggregate::create("root", a.userMessage);
    awaitTask(store.turns().admitInput(a));
    auto& repository = static_cast<SqliteWorkRepository&>(store.turns());
    awaitTask(repository.registerCapabilityCall(
        "document.pdf", "fc-1",
        R"({"type":"function_call","status":"completed","call_id":"call-1","name":"pdf","arguments":"{}"})",
        1, kTreeStart, "r1", "root"));
    awaitTask(repository.completeCapabilityExchange("call-1", kTreeStart.addSecs(1), R"({"ok":true})",
                                                    WorkCapabilityCallStatus::succeeded, "r1", "root"));
    WorkTurnFinish finish;
    finish.workStatus = WorkStatus::idle;
    awaitTask(repository.finishTurn("root", "r1", WorkTurnStatus::cancelled, kTreeStart.addSecs(2), finish));
    AgentStoreRawFile raw(repository.databasePath());
    const QString instance = repository.partition().clientInstanceId;
    for (const auto& [ordinal, state] : {std::pair{1, "published"}, {2, "cleaned"}})
        raw.exec(
            QStringLiteral("INSERT INTO work_file_result (user_id, tenant_id, client_instance_id, work_id, "
                           "turn_id, call_id, output_ordinal, reference, storage_key, format, display_name, "
                           "byte_count, digest, state) VALUES ('u', 't', '%1', 'root', 'r1', 'call-1', %2, "
                           "'X%2', 'k%2', 'pdf', 'a.pdf', 3, '%3', '%4')")
                .arg(instance)
                .arg(ordinal)
                .arg(QString(64, u'a'), state));

    EXPECT_EQ(awaitTask(repository.deleteWorkTree("root")), QStringList{"root"});
    for (const char* table :
         {"agent_work", "work_turn", "work_turn_item", "work_capability_call", "work_input_admission"})
        EXPECT_EQ(raw.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE work_id = 'root'").arg(table)),
                  u"0")
            << table;
    EXPECT_EQ(raw.rows("SELECT storage_key, state FROM work_file_result ORDER BY storage_key"),
              (QStringList{"k1|cleanupPending", "k2|cleaned"}));
}

namespace {

using InMemoryAgentEventsTest = AgentTreeRepositoryPortTest<InMemoryTreeStore>;

}  // namespace

// In memory a stop also ends the pending controls of the stopped branch addressed to the work;
// other events and other branches stay pending.
TEST_F(InMemoryAgentEventsTest, AStopInterruptsThePendingControlsOfItsBranch) {
    this->admitChild();
    this->accept(this->event("control"));
    this->accept(this->event("result:x", "done", "result"));
    AgentEvent otherBranch = this->event("other-branch");
    otherBranch.rootTurnId = QStringLiteral("r0");
    this->accept(otherBranch);
    awaitTask(this->_store.events().recordAgentStop({"child", "c1", "r1", "r1/input/0", "user"}));
    const auto mark = [&](const char* id) {
        return awaitTask(this->_store.events().loadAgentEvent(id))->deliveryTurnId;
    };
    EXPECT_EQ(mark("control"), u"interrupted:c1");
    EXPECT_FALSE(mark("result:x"));
    EXPECT_FALSE(mark("other-branch"));
}
