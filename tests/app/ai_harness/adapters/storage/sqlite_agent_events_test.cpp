#include "ai_harness/adapters/storage/sqlite_work_repository.h"
#include "ai_harness/core/work_tree.h"
#include "utils/errors.h"
#include "utils/json_reader.h"

#include "agent_store_test_support.h"
#include "fake_clock.h"
#include "test_wait.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>

// The mailbox of an agent tree: a root work "root" with its child "child", and a second tree
// "other" that must never reach them.

namespace {

const QDateTime kAgentEventsStart = QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);

class SqliteAgentEventsTest : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_TRUE(_dir.isValid());
        _path = _dir.filePath(QStringLiteral("ai-harness.sqlite"));
        _repository = awaitTask(SqliteWorkRepository::openApplicationPartition(_path, "u", "t", &_clock));
        _raw = std::make_unique<AgentStoreRawFile>(_path);
        startTurn("root", "r1", true);
        addChild("child", "root");
        startChildTurn("child", "c1");
        startTurn("other", "o1", true);
    }
    void TearDown() override {
        _raw.reset();
        awaitTask(_repository->close());
    }

    void startTurn(const QString& workId, const QString& turnId, bool createWork) {
        WorkInputAdmission a;
        a.submissionId = QStringLiteral("s-") + turnId;
        a.workId = workId;
        a.turnId = turnId;
        a.userMessage = QStringLiteral("核对工单");
        a.admittedAt = kAgentEventsStart;
        if (createWork)
            a.newWork = WorkAggregate::create(workId, a.userMessage);
        awaitTask(_repository->admitInput(a));
    }
    // A child's turns come from its delegations, arranged here directly.
    void startChildTurn(const QString& workId, const QString& turnId) {
        _raw->exec(
            QStringLiteral("INSERT INTO work_turn (user_id, tenant_id, client_instance_id, work_id, "
                           "turn_id, turn_number, user_message, status, started_at) VALUES ('u', 't', "
                           "'%1', '%2', '%3', (SELECT COUNT(*) + 1 FROM work_turn WHERE work_id = '%2'), "
                           "'task', 'running', 0)")
                .arg(instance(), workId, turnId));
        _raw->exec(
            QStringLiteral("UPDATE agent_work SET status = 'running' WHERE work_id = '%1'").arg(workId));
    }
    // Child works are made by delegations elsewhere; here the row is arranged directly.
    void addChild(const QString& workId, const QString& parentId) {
        _raw->exec(QStringLiteral("INSERT INTO agent_work (user_id, tenant_id, client_instance_id, work_id, "
                                  "parent_work_id, root_work_id, depth, objective, title, status, archived, "
                                  "revision, provider_epoch, created_at, updated_at) VALUES ('u', 't', '%1', "
                                  "'%2', '%3', '%3', 1, 'o', 'child', 'idle', 0, 0, 0, 0, 0)")
                       .arg(instance(), workId, parentId));
    }
    void addDelegation(const QString& id, const QString& childTurn, qint64 order) {
        _raw->exec(QStringLiteral("INSERT INTO work_delegation (user_id, tenant_id, client_instance_id, "
                                  "delegation_id, parent_work_id, parent_turn_id, call_id, work_id, turn_id, "
                                  "root_work_id, root_turn_id, control_basis, accepted_order, accepted_at, "
                                  "phase) VALUES ('u', 't', '%1', '%2', 'root', 'r1', 'call-%2', 'child', "
                                  "'%3', 'root', 'r1', 'r1/input/0', %4, 5, 'runnable')")
                       .arg(instance(), id, childTurn)
                       .arg(order));
    }
    QString instance() const { return _repository->partition().clientInstanceId; }

    static AgentEvent event(const QString& id, const QString& kind = QStringLiteral("message"),
                            const QString& message = QStringLiteral("请复核批次 B-17")) {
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
        return awaitTask(_repository->acceptAgentEvent(e, std::move(validate)));
    }
    QStringList ids(const QList<AgentEvent>& events) {
        QStringList out;
        for (const AgentEvent& e : events)
            out << e.eventId;
        return out;
    }

protected:
    QTemporaryDir _dir;
    QString _path;
    FakeClock _clock{kAgentEventsStart};
    std::unique_ptr<SqliteWorkRepository> _repository;
    std::unique_ptr<AgentStoreRawFile> _raw;
};

TEST_F(SqliteAgentEventsTest, AcceptsOnceInTheOrderSharedWithDelegations) {
    addDelegation("d1", "c1", 7);
    int checks = 0;
    const AgentEvent first = accept(event("e1"), [&] { ++checks; });
    EXPECT_EQ(first.acceptedOrder, 8);
    EXPECT_EQ(checks, 2);  // before the checks and again after the insert
    EXPECT_EQ(first.acceptedAt, kAgentEventsStart);
    EXPECT_EQ(first.recipientTurnId, QStringLiteral("c1"));  // the target's latest turn

    _clock.advance(std::chrono::minutes(1));
    const AgentEvent again = accept(event("e1", "followup"), [&] { ++checks; });
    EXPECT_EQ(checks, 2);
    EXPECT_EQ(again.kind, QStringLiteral("message"));
    EXPECT_EQ(again.acceptedOrder, 8);
    EXPECT_EQ(again.acceptedAt, kAgentEventsStart);

    AgentEvent addressed = event("e2");
    addressed.targetTurnId = QStringLiteral("c0");
    EXPECT_EQ(accept(addressed).recipientTurnId, QStringLiteral("c0"));
    EXPECT_EQ(accept(event("e3")).acceptedOrder, 10);

    const std::optional<AgentEvent> loaded = awaitTask(_repository->loadAgentEvent("e1"));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->details.value(u"message").toString(), QStringLiteral("请复核批次 B-17"));
    EXPECT_FALSE(awaitTask(_repository->loadAgentEvent("missing")));
}

TEST_F(SqliteAgentEventsTest, TargetWithoutTurnsHasNoRecipient) {
    addChild("idle-child", "root");
    AgentEvent e = event("e1");
    e.targetWorkId = QStringLiteral("idle-child");
    EXPECT_FALSE(accept(e).recipientTurnId);
}

TEST_F(SqliteAgentEventsTest, RefusesEventsAcrossTreesAndRollsBackAFailedCheck) {
    struct Case {
        const char* name;
        QString sender;
        QString senderTurn;
        QString target;
    };
    for (const Case& c :
         {Case{"other tree", "root", "r1", "other"}, Case{"unknown target", "root", "r1", "nobody"},
          Case{"unknown sender", "ghost", "g1", "child"}}) {
        SCOPED_TRACE(c.name);
        AgentEvent e = event(QStringLiteral("x-") + c.target);
        e.senderWorkId = c.sender;
        e.senderTurnId = c.senderTurn;
        e.targetWorkId = c.target;
        EXPECT_THROW(accept(e), StateError);
    }
    AgentEvent unknownTurn = event("x-turn");
    unknownTurn.senderTurnId = QStringLiteral("r9");
    EXPECT_ANY_THROW(accept(unknownTurn));  // the schema refuses a sender turn that does not exist

    int checks = 0;
    EXPECT_THROW(accept(event("late"),
                        [&] {
                            if (++checks == 2)
                                throw StateError(QStringLiteral("stale"));
                        }),
                 StateError);
    EXPECT_EQ(_raw->scalar("SELECT COUNT(*) FROM work_agent_event"), QStringLiteral("0"));
}

TEST_F(SqliteAgentEventsTest, DeliversAsTurnInputAtMost32WithConsecutiveSequences) {
    for (int i = 1; i <= 40; ++i)
        accept(event(QStringLiteral("e%1").arg(i, 2, 10, QLatin1Char('0'))));
    AgentEvent elsewhere = event("for-c0");
    elsewhere.targetTurnId = QStringLiteral("c0");
    accept(elsewhere);

    EXPECT_EQ(awaitTask(_repository->pendingAgentEvents("child", "c1", 5)).size(), 1);
    const QList<AgentEvent> page = awaitTask(
        _repository->deliverAgentEvents("child", "c1", std::nullopt, QStringLiteral("c1/request/1")));
    ASSERT_EQ(page.size(), 32);
    EXPECT_EQ(page.first().eventId, QStringLiteral("e01"));
    EXPECT_EQ(page.first().requestId, QStringLiteral("c1/request/1"));
    const QStringList items = _raw->rows(
        "SELECT item_id, replay_sequence FROM work_turn_item WHERE turn_id = 'c1' AND item_id LIKE 'e%' "
        "ORDER BY replay_sequence");
    ASSERT_EQ(items.size(), 32);
    const qint64 firstSequence = items.first().section(u'|', 1).toLongLong();
    for (int i = 0; i < items.size(); ++i)
        EXPECT_EQ(items[i].section(u'|', 1).toLongLong(), firstSequence + i);
    const JsonValue item =
        JsonReader::parse(_raw->scalar("SELECT item_json FROM work_turn_item WHERE item_id = 'e01'"));
    EXPECT_EQ(item.toObject().value(u"role").toString(), QStringLiteral("user"));

    const QList<AgentEvent> rest = awaitTask(_repository->deliverAgentEvents("child", "c1"));
    EXPECT_EQ(ids(rest).size(), 8);  // the event for turn c0 is not this turn's
    EXPECT_TRUE(awaitTask(_repository->pendingAgentEvents("child", "c1", 1)).isEmpty());
}

TEST_F(SqliteAgentEventsTest, ACallGetsTheSameEventsAgainAndWritesNoItems) {
    accept(event("e1"));
    accept(event("e2"));
    const QString before = _raw->scalar("SELECT COUNT(*) FROM work_turn_item");
    const QList<AgentEvent> taken =
        awaitTask(_repository->deliverAgentEvents("child", "c1", QStringLiteral("call-1")));
    EXPECT_EQ(ids(taken), (QStringList{"e1", "e2"}));
    EXPECT_EQ(taken.first().deliveryCallId, QStringLiteral("call-1"));
    accept(event("e3"));
    const QList<AgentEvent> again =
        awaitTask(_repository->deliverAgentEvents("child", "c1", QStringLiteral("call-1")));
    EXPECT_EQ(ids(again), (QStringList{"e1", "e2"}));
    EXPECT_EQ(_raw->scalar("SELECT COUNT(*) FROM work_turn_item"), before);
    EXPECT_EQ(ids(awaitTask(_repository->deliverAgentEvents("child", "c1", QStringLiteral("call-2")))),
              (QStringList{"e3"}));
}

TEST_F(SqliteAgentEventsTest, LargeEventsNeverBlockTheMailbox) {
    const QString third = QString(15500, u'x');
    accept(event("big-1", "message", third));
    accept(event("big-2", "message", third));
    accept(event("big-3", "message", third));
    accept(event("big-4", "message", third));
    EXPECT_EQ(ids(awaitTask(_repository->deliverAgentEvents("child", "c1", QStringLiteral("call-1")))),
              (QStringList{"big-1", "big-2", "big-3"}));

    // A head event larger than any page is rejected, and the next one follows at once.
    accept(event("huge", "message", QString(60000, u'y')));
    accept(event("after"));
    EXPECT_EQ(ids(awaitTask(_repository->deliverAgentEvents("child", "c1", QStringLiteral("call-2")))),
              (QStringList{"big-4", "after"}));
    EXPECT_EQ(_raw->scalar("SELECT delivery_turn_id FROM work_agent_event WHERE event_id = 'huge'"),
              QStringLiteral("rejected:oversized"));
}

// A whole read of oversized events does not end the delivery early.
TEST_F(SqliteAgentEventsTest, AReadOfOnlyOversizedEventsIsFollowedByTheNextRead) {
    for (int i = 0; i < 33; ++i)
        accept(event(QStringLiteral("huge-%1").arg(i, 2, 10, QLatin1Char('0')), "message",
                     QString(50000, u'y')));
    accept(event("after"));
    EXPECT_EQ(ids(awaitTask(_repository->deliverAgentEvents("child", "c1"))), (QStringList{"after"}));
    EXPECT_EQ(
        _raw->scalar("SELECT COUNT(*) FROM work_agent_event WHERE delivery_turn_id = 'rejected:oversized'"),
        QStringLiteral("33"));
}

TEST_F(SqliteAgentEventsTest, RefusesDeliveryIntoATurnThatIsNotActive) {
    accept(event("e1"));
    addDelegation("d1", "c1", 3);
    _raw->exec("UPDATE work_delegation SET phase = 'stopping'");
    EXPECT_THROW(awaitTask(_repository->deliverAgentEvents("child", "c1")), StateError);
    EXPECT_THROW(awaitTask(_repository->deliverAgentEvents("child", "c9")), StateError);
    EXPECT_EQ(awaitTask(_repository->pendingAgentEvents("child", "c1", 1)).size(), 1);
}

TEST_F(SqliteAgentEventsTest, UnansweredDeliveriesStayOutOfTheReplayUntilAnswered) {
    accept(event("as-input"));
    awaitTask(_repository->deliverAgentEvents("child", "c1", std::nullopt, QStringLiteral("c1/request/1")));
    accept(event("by-call"));
    awaitTask(_repository->appendCompletedTurnItem(
        "child", "c1", "fc-1",
        R"({"type":"function_call","call_id":"call-1","name":"wait","arguments":"{}"})", kAgentEventsStart));
    awaitTask(_repository->deliverAgentEvents("child", "c1", QStringLiteral("call-1")));
    awaitTask(_repository->appendCompletedTurnItem(
        "child", "c1", "plain", R"({"type":"message","role":"assistant","content":[]})", kAgentEventsStart));
    const auto itemIds = [&] {
        QStringList out;
        for (const WorkTurnItemProjection& item :
             awaitTask(_repository->loadTurnItemsForReplay("child", "c1")))
            out << item.id();
        return out;
    };
    EXPECT_FALSE(itemIds().contains("as-input"));
    EXPECT_FALSE(itemIds().contains("fc-1"));
    EXPECT_TRUE(itemIds().contains("plain"));
    awaitTask(_repository->completeAgentEventRequest("child", "c1", "resp-1"));
    EXPECT_TRUE(itemIds().contains("as-input"));
    EXPECT_TRUE(itemIds().contains("fc-1"));
    EXPECT_EQ(awaitTask(_repository->loadAgentEvent("by-call"))->responseId, QStringLiteral("resp-1"));
}

TEST_F(SqliteAgentEventsTest, RestartInterruptsOnlyControlsWithoutAContinuingExecution) {
    accept(event("control"));
    accept(event("followup", "followup"));
    accept(event("result:d1", "result"));
    AgentEvent toRoot = event("to-root");
    toRoot.senderWorkId = QStringLiteral("child");
    toRoot.senderTurnId = QStringLiteral("c1");
    toRoot.targetWorkId = QStringLiteral("root");
    accept(toRoot);
    _raw->exec(QStringLiteral("INSERT INTO work_execution (user_id, tenant_id, client_instance_id, work_id, "
                              "turn_id, generation, owner, continue_intent, record_json) VALUES ('u', 't', "
                              "'%1', 'root', 'r1', 1, 'me', 1, '{}')")
                   .arg(instance()));
    awaitTask(_repository->interruptPendingAgentControls());
    EXPECT_EQ(_raw->rows("SELECT event_id, delivery_turn_id FROM work_agent_event ORDER BY accepted_order"),
              (QStringList{"control|interrupted:restart", "followup|interrupted:restart", "result:d1|NULL",
                           "to-root|NULL"}));
}

TEST_F(SqliteAgentEventsTest, KeepsTheFirstStopOfATurnAndFindsTheLatestByTheUser) {
    awaitTask(_repository->recordAgentStop({"child", "c1", "r1", "r1/input/0", "user"}));
    awaitTask(_repository->recordAgentStop({"child", "c1", "r1", "r1/input/1", "permission"}));
    std::optional<AgentStopFact> latest = awaitTask(_repository->latestUserAgentStop("child"));
    ASSERT_TRUE(latest);
    EXPECT_EQ(latest->controlBasis, QStringLiteral("r1/input/0"));
    EXPECT_EQ(latest->stopSource, QStringLiteral("user"));

    awaitTask(_repository->recordAgentStop({"root", "r1", "r1", "r1/input/0", "permission"}));
    EXPECT_FALSE(awaitTask(_repository->latestUserAgentStop("root")));
}

TEST_F(SqliteAgentEventsTest, ListsChildResultsNotYetReported) {
    addDelegation("d1", "c1", 1);
    EXPECT_TRUE(awaitTask(_repository->unreportedAgentResults()).isEmpty());  // the child still runs
    _raw->exec("UPDATE work_turn SET status = 'completed' WHERE turn_id = 'c1'");
    const QList<WorkDelegationReceipt> owed = awaitTask(_repository->unreportedAgentResults());
    ASSERT_EQ(owed.size(), 1);
    EXPECT_EQ(owed.first().delegationId, QStringLiteral("d1"));
    EXPECT_EQ(owed.first().callId, QStringLiteral("call-d1"));
    EXPECT_EQ(owed.first().acceptedOrder, 1);

    AgentEvent result = event("result:d1", "result");
    result.senderWorkId = QStringLiteral("child");
    result.senderTurnId = QStringLiteral("c1");
    result.targetWorkId = QStringLiteral("root");
    result.targetTurnId = QStringLiteral("r1");
    accept(result);
    EXPECT_TRUE(awaitTask(_repository->unreportedAgentResults()).isEmpty());
}

TEST_F(SqliteAgentEventsTest, ShowsWhatATurnSentAndReceivedInTimeOrder) {
    _clock.advance(std::chrono::seconds(2));
    accept(event("sent-later"));
    _raw->exec("UPDATE work_agent_event SET accepted_at = 0");
    addDelegation("d1", "c1", 9);
    _raw->exec("UPDATE work_delegation SET accepted_at = 0");
    accept(event("sent-next"));
    AgentEvent reply = event("reply");
    reply.senderWorkId = QStringLiteral("child");
    reply.senderTurnId = QStringLiteral("c1");
    reply.targetWorkId = QStringLiteral("root");
    accept(reply);

    const QList<AgentEvent> root = awaitTask(_repository->loadAgentProcessEvents("root", "r1"));
    EXPECT_EQ(ids(root), (QStringList{"sent-later", "d1", "sent-next", "reply"}));
    EXPECT_EQ(root[1].kind, QStringLiteral("delegation"));
    const QList<AgentEvent> child = awaitTask(_repository->loadAgentProcessEvents("child", "c1"));
    EXPECT_EQ(ids(child), (QStringList{"sent-later", "d1", "sent-next", "reply"}));
    EXPECT_TRUE(awaitTask(_repository->loadAgentProcessEvents("other", "o1")).isEmpty());
}

}  // namespace
