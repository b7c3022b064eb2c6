#include "ai_harness/adapters/storage/in_memory_work_repository.h"
#include "ai_harness/adapters/storage/sqlite_work_repository.h"
#include "ai_harness/core/work_tree.h"
#include "utils/errors.h"

#include "agent_store_test_support.h"
#include "fake_clock.h"
#include "test_wait.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>

// The workspace's records, activity, read marks and preferences, asked of both stores.

namespace {

const QDateTime kRecordsStart = QDateTime(QDate(2026, 3, 4), QTime(8, 0), Qt::UTC);

class RecordStore {
public:
    virtual ~RecordStore() = default;
    virtual WorkTurnRepositoryPort& turns() = 0;
    virtual WorkTreeRepositoryPort& tree() = 0;
    virtual WorkRecordRepositoryPort& records() = 0;
};

class SqliteRecordStore final : public RecordStore {
public:
    SqliteRecordStore() {
        _repository = awaitTask(SqliteWorkRepository::openApplicationPartition(
            _dir.filePath(QStringLiteral("ai-harness.sqlite")), "u", "t"));
    }
    ~SqliteRecordStore() override { awaitTask(_repository->close()); }
    WorkTurnRepositoryPort& turns() override { return *_repository; }
    WorkTreeRepositoryPort& tree() override { return *_repository; }
    WorkRecordRepositoryPort& records() override { return *_repository; }
    SqliteWorkRepository& repository() { return *_repository; }

private:
    QTemporaryDir _dir;
    std::unique_ptr<SqliteWorkRepository> _repository;
};

class InMemoryRecordStore final : public RecordStore {
public:
    WorkTurnRepositoryPort& turns() override { return _repository; }
    WorkTreeRepositoryPort& tree() override { return _repository; }
    WorkRecordRepositoryPort& records() override { return _repository; }
    InMemoryWorkRepository& repository() { return _repository; }

private:
    InMemoryWorkRepository _repository;
};

template <class T>
class WorkRecordRepositoryPortTest : public ::testing::Test {
protected:
    // A root work made at the given time, its first turn running.
    void startWork(const QString& workId, const QDateTime& at, const QString& turnId = QString()) {
        WorkInputAdmission a;
        a.turnId = turnId.isEmpty() ? workId + QStringLiteral("-t1") : turnId;
        a.submissionId = QStringLiteral("s-") + a.turnId;
        a.workId = workId;
        a.userMessage = QStringLiteral("汇总 %1 的良品率").arg(workId);
        a.admittedAt = at;
        a.newWork = WorkAggregate::create(workId, a.userMessage);
        awaitTask(_store.turns().admitInput(a));
    }
    void nextTurn(const QString& workId, const QString& turnId) {
        WorkInputAdmission a;
        a.turnId = turnId;
        a.submissionId = QStringLiteral("s-") + turnId;
        a.workId = workId;
        a.userMessage = QStringLiteral("再细分到班组");
        a.admittedAt = kRecordsStart.addSecs(100);
        awaitTask(_store.turns().admitInput(a));
    }
    // Ends the turn with an assistant answer as its final item.
    void answer(const QString& workId, const QString& turnId, const QString& text) {
        const QString itemId = turnId + QStringLiteral("-answer");
        awaitTask(_store.turns().appendCompletedTurnItem(
            workId, turnId, itemId,
            QStringLiteral(
                R"({"type":"message","role":"assistant","content":[{"type":"output_text","text":"%1"}]})")
                .arg(text),
            kRecordsStart.addSecs(200)));
        WorkTurnFinish finish;
        finish.finalItemId = itemId;
        finish.workStatus = WorkStatus::resultReady;
        awaitTask(_store.turns().finishTurn(workId, turnId, WorkTurnStatus::succeeded,
                                            kRecordsStart.addSecs(200), finish));
    }
    void fail(const QString& workId, const QString& turnId) {
        WorkTurnFinish finish;
        finish.workStatus = WorkStatus::attentionRequired;
        awaitTask(_store.turns().finishTurn(workId, turnId, WorkTurnStatus::failed,
                                            kRecordsStart.addSecs(200), finish));
    }
    static QStringList ids(const QList<WorkRecord>& records) {
        QStringList out;
        for (const WorkRecord& r : records)
            out << r.work.id();
        return out;
    }
    QString errorOf(const std::function<void()>& action) {
        try {
            action();
        } catch (const TarnoError& e) {
            return e.message();
        }
        return QStringLiteral("<no failure>");
    }
    WorkRecord located(const QString& workId) {
        const std::optional<WorkRecord> r = awaitTask(_store.records().locateRecord(workId));
        EXPECT_TRUE(r) << workId.toStdString();
        return r ? *r : WorkRecord{WorkAggregate::create(workId, "-"), {}};
    }

    T _store;
};

using RecordStores = ::testing::Types<SqliteRecordStore, InMemoryRecordStore>;
TYPED_TEST_SUITE(WorkRecordRepositoryPortTest, RecordStores);

}  // namespace

TYPED_TEST(WorkRecordRepositoryPortTest, PagesHoldTwentyNewestFirstAndTheCursorNeitherRepeatsNorSkips) {
    QStringList expected;
    // Works 17 to 21 share one millisecond: they follow each other by work id, greater first.
    for (int i = 1; i <= 21; ++i) {
        const QString id = QStringLiteral("w%1").arg(i, 2, 10, QLatin1Char('0'));
        this->startWork(id, i < 17 ? kRecordsStart.addSecs(i) : kRecordsStart.addSecs(17).addMSecs(250));
        expected.prepend(id);
    }
    const WorkRecordPage first = awaitTask(this->_store.records().loadRecordPage(std::nullopt, 5));
    ASSERT_EQ(first.records.size(), 20);
    ASSERT_TRUE(first.nextCursor);
    EXPECT_EQ(*first.nextCursor, first.records.constLast().cursor());
    const WorkRecordPage second = awaitTask(this->_store.records().loadRecordPage(first.nextCursor));
    EXPECT_EQ(this->ids(first.records) + this->ids(second.records), expected);
    EXPECT_EQ(this->ids(second.records), QStringList{"w01"});
    EXPECT_FALSE(second.nextCursor);
    EXPECT_EQ(first.records.first().createdAt, kRecordsStart.addSecs(17).addMSecs(250));

    // A cursor in the middle of the shared millisecond goes on with the next lower work id.
    const WorkRecordPage within = awaitTask(this->_store.records().loadRecordPage(
        WorkRecord{first.records[1].work, first.records[1].createdAt}.cursor()));
    EXPECT_EQ(this->ids(within.records).first(), u"w19");
    EXPECT_EQ(within.records.size(), 19);

    EXPECT_THROW(awaitTask(this->_store.records().loadRecordPage(QStringLiteral("not a cursor"))),
                 FormatException);
}

TYPED_TEST(WorkRecordRepositoryPortTest, TwentyRecordsMakeOnePage) {
    for (int i = 1; i <= 20; ++i)
        this->startWork(QStringLiteral("w%1").arg(i), kRecordsStart.addSecs(i));
    const WorkRecordPage page = awaitTask(this->_store.records().loadRecordPage());
    EXPECT_EQ(page.records.size(), 20);
    EXPECT_FALSE(page.nextCursor);
}

TYPED_TEST(WorkRecordRepositoryPortTest, OnlyRootsAreRecordsAndTheyCarryTheirTreesState) {
    this->startWork("root", kRecordsStart, "r1");
    WorkDelegationAdmission child;
    child.parentWorkId = QStringLiteral("root");
    child.parentTurnId = QStringLiteral("r1");
    child.callId = QStringLiteral("call-1");
    child.target = QStringLiteral("child");
    child.childTurnId = QStringLiteral("c1");
    child.message = QStringLiteral("核对来料");
    child.controlBasis = QStringLiteral("r1/input/0");
    child.admittedAt = kRecordsStart.addSecs(1);
    child.newWork = WorkAggregate::create("child", child.message);
    awaitTask(this->_store.tree().admitDelegation(child));

    EXPECT_EQ(this->ids(awaitTask(this->_store.records().loadRecordPage()).records), QStringList{"root"});
    EXPECT_FALSE(awaitTask(this->_store.records().locateRecord("child")));
    EXPECT_FALSE(awaitTask(this->_store.records().locateRecord("nobody")));
    WorkRecord root = this->located("root");
    EXPECT_TRUE(root.activeDescendants);
    EXPECT_FALSE(root.descendantAttention);
    EXPECT_FALSE(root.needsAttention());

    this->fail("child", "c1");
    root = this->located("root");
    EXPECT_FALSE(root.activeDescendants);
    EXPECT_TRUE(root.descendantAttention);
    EXPECT_TRUE(root.needsAttention());
    EXPECT_FALSE(root.finalLocator);
    EXPECT_FALSE(root.unread);
}

TYPED_TEST(WorkRecordRepositoryPortTest, AnAnswerStaysUnreadUntilItsTurnOrALaterOneIsMarkedRead) {
    this->startWork("w1", kRecordsStart, "t1");
    this->answer("w1", "t1", "良品率 98.2%");
    this->nextTurn("w1", "t2");
    this->answer("w1", "t2", "二班最低");
    WorkRecord record = this->located("w1");
    ASSERT_TRUE(record.finalLocator);
    EXPECT_EQ(record.finalLocator->finalTurnId, u"t2");
    EXPECT_EQ(record.finalLocator->finalItemId, u"t2-answer");
    EXPECT_EQ(record.finalLocator->finalTurnNumber, 2);
    EXPECT_TRUE(record.unread);

    awaitTask(this->_store.records().markFinalRead(*record.finalLocator));
    EXPECT_FALSE(this->located("w1").unread);
    // An older answer marked later leaves the mark at the newer one.
    awaitTask(this->_store.records().markFinalRead({"w1", "t1", "t1-answer", 1}));
    EXPECT_FALSE(this->located("w1").unread);

    for (const WorkFinalLocator& wrong :
         {WorkFinalLocator{"w1", "t2", "t1-answer", 2}, WorkFinalLocator{"w1", "t1", "t1-answer", 2},
          WorkFinalLocator{"w1", "t2", "t2-answer", 3}, WorkFinalLocator{"w9", "t1", "t1-answer", 1}})
        EXPECT_EQ(this->errorOf([&] { awaitTask(this->_store.records().markFinalRead(wrong)); }),
                  u"Final item is unavailable");

    this->nextTurn("w1", "t3");
    this->answer("w1", "t3", "三班已改善");
    record = this->located("w1");
    EXPECT_EQ(record.finalLocator->finalTurnNumber, 3);
    EXPECT_TRUE(record.unread);
}

TYPED_TEST(WorkRecordRepositoryPortTest, ActivityCountsFlaggedWorksAndNamesThreeAttentionFirst) {
    this->startWork("quiet", kRecordsStart.addSecs(1));
    this->answer("quiet", "quiet-t1", "无异常");
    awaitTask(this->_store.records().markFinalRead({"quiet", "quiet-t1", "quiet-t1-answer", 1}));
    this->startWork("running", kRecordsStart.addSecs(2));
    this->startWork("unread", kRecordsStart.addSecs(3));
    this->answer("unread", "unread-t1", "{\\\"markdown\\\":\\\"**停机** 2 次\\\"}");
    this->startWork("failed", kRecordsStart.addSecs(4));
    this->fail("failed", "failed-t1");

    WorkActivitySnapshot snapshot = awaitTask(this->_store.records().loadWorkActivity(false));
    EXPECT_EQ(snapshot.summary.attention, 1);
    EXPECT_EQ(snapshot.summary.unread, 1);
    EXPECT_EQ(snapshot.summary.running, 1);
    EXPECT_TRUE(snapshot.entries.isEmpty());
    EXPECT_FALSE(snapshot.hasMore);

    snapshot = awaitTask(this->_store.records().loadWorkActivity(true));
    ASSERT_EQ(snapshot.entries.size(), 3);
    EXPECT_FALSE(snapshot.hasMore);
    EXPECT_EQ(snapshot.entries[0].workId, u"failed");
    EXPECT_EQ(snapshot.entries[0].status, WorkStatus::attentionRequired);
    EXPECT_EQ(snapshot.entries[1].workId, u"unread");
    EXPECT_TRUE(snapshot.entries[1].unread);
    EXPECT_EQ(snapshot.entries[2].workId, u"running");
    EXPECT_EQ(snapshot.entries[1].title, this->located("unread").work.title());
    EXPECT_FALSE(snapshot.entries[2].publicText);

    this->startWork("running-2", kRecordsStart.addSecs(5));
    snapshot = awaitTask(this->_store.records().loadWorkActivity(true));
    EXPECT_EQ(snapshot.entries.size(), 3);
    EXPECT_TRUE(snapshot.hasMore);
    EXPECT_EQ(snapshot.summary.running, 2);
    EXPECT_EQ(snapshot.entries[2].workId, u"running-2");  // the newest of the rest
}

TYPED_TEST(WorkRecordRepositoryPortTest, PreferencesStartOnAndKeepWhatWasSaved) {
    EXPECT_EQ(awaitTask(this->_store.records().loadContinuousPreferences()),
              (ContinuousWorkspacePreferences{true, true}));
    awaitTask(this->_store.records().saveContinuousPreferences({false, true}));
    EXPECT_EQ(awaitTask(this->_store.records().loadContinuousPreferences()),
              (ContinuousWorkspacePreferences{false, true}));
    awaitTask(this->_store.records().saveContinuousPreferences({true, false}));
    EXPECT_EQ(awaitTask(this->_store.records().loadContinuousPreferences()),
              (ContinuousWorkspacePreferences{true, false}));
}

namespace {

using SqliteWorkRecordsTest = WorkRecordRepositoryPortTest<SqliteRecordStore>;
using InMemoryWorkRecordsTest = WorkRecordRepositoryPortTest<InMemoryRecordStore>;

}  // namespace

// The SQLite store's own rules: the coordinator's work is never listed though it can be located,
// the entry title falls back to the objective, an answer's markdown is its public text, and an
// answer given before an upgrade (below the notification floor) is not unread.
TEST_F(SqliteWorkRecordsTest, CoordinatorFloorTitleAndMarkdown) {
    this->startWork("coordinator", kRecordsStart.addSecs(9));
    this->startWork("w1", kRecordsStart, "t1");
    this->answer("w1", "t1", "{\\\"markdown\\\":\\\"**停机** 2 次\\\"}");
    SqliteWorkRepository& repository = _store.repository();
    AgentStoreRawFile raw(repository.databasePath());
    raw.exec(QStringLiteral("INSERT INTO work_coordinator (user_id, tenant_id, client_instance_id, work_id, "
                            "first_enabled_at, enabled) VALUES ('u', 't', '%1', 'coordinator', 0, 1)")
                 .arg(repository.partition().clientInstanceId));
    EXPECT_EQ(this->ids(awaitTask(repository.loadRecordPage()).records), QStringList{"w1"});
    EXPECT_EQ(this->located("coordinator").work.id(), u"coordinator");

    raw.exec("UPDATE agent_work SET title = '' WHERE work_id = 'w1'");
    const WorkActivitySnapshot snapshot = awaitTask(repository.loadWorkActivity(true));
    const auto entry = std::find_if(snapshot.entries.begin(), snapshot.entries.end(),
                                    [](const WorkActivityEntry& e) { return e.workId == u"w1"; });
    ASSERT_NE(entry, snapshot.entries.end());
    EXPECT_EQ(entry->title, this->located("w1").work.objective());
    EXPECT_EQ(entry->publicText, u"**停机** 2 次");

    raw.exec(QStringLiteral("INSERT INTO work_record_read (user_id, tenant_id, client_instance_id, work_id, "
                            "notification_floor) VALUES ('u', 't', '%1', 'w1', 1)")
                 .arg(repository.partition().clientInstanceId));
    EXPECT_FALSE(this->located("w1").unread);
}

TEST_F(InMemoryWorkRecordsTest, AClearedRepositoryStartsAfresh) {
    InMemoryWorkRepository& repository = _store.repository();
    EXPECT_TRUE(awaitTask(repository.loadAll()).isEmpty());
    this->startWork("b", kRecordsStart);
    this->startWork("a", kRecordsStart);
    this->startWork("c", kRecordsStart.addSecs(-1));
    QStringList all;
    for (const WorkAggregate& work : awaitTask(repository.loadAll()))
        all << work.id();
    EXPECT_EQ(all, (QStringList{"b", "a", "c"}));  // in the order they were made
    EXPECT_EQ(this->ids(awaitTask(repository.loadRecordPage()).records), (QStringList{"b", "a", "c"}));
    awaitTask(repository.saveContinuousPreferences({false, false}));
    this->answer("a", "a-t1", "完成");
    awaitTask(repository.markFinalRead({"a", "a-t1", "a-t1-answer", 1}));

    awaitTask(repository.clearPartition());
    EXPECT_TRUE(awaitTask(repository.loadAll()).isEmpty());
    EXPECT_TRUE(awaitTask(repository.loadRecordPage()).records.isEmpty());
    EXPECT_EQ(awaitTask(repository.loadContinuousPreferences()),
              (ContinuousWorkspacePreferences{true, true}));
    // A work made again under a cleared id starts unread: the read mark went with the clearing.
    this->startWork("a", kRecordsStart);
    this->answer("a", "a-t1", "完成");
    EXPECT_TRUE(this->located("a").unread);
}
