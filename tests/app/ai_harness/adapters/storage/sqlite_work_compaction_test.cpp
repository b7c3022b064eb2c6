#include "ai_harness/adapters/storage/sqlite_work_repository.h"
#include "ai_harness/core/context_compaction.h"
#include "ai_harness/core/work_projection.h"
#include "utils/errors.h"
#include "utils/sqlite/sqlite_connection.h"

#include "agent_store_test_support.h"
#include "test_wait.h"

#include <gtest/gtest.h>
#include <QCryptographicHash>
#include <QTemporaryDir>

// A compaction may only replace history its summary saw: every step captures the history again and
// refuses when a byte of it, the newest turn, the model selection or the generation moved.

namespace {

const QDateTime kCompactionStart = QDateTime(QDate(2026, 4, 1), QTime(8, 0), Qt::UTC);

QString compactionTestHash(const QString& text) {
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

class SqliteWorkCompactionTest : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_TRUE(_dir.isValid());
        _repository = awaitTask(SqliteWorkRepository::openApplicationPartition(
            _dir.filePath(QStringLiteral("ai-harness.sqlite")), "u", "t"));
        _raw = std::make_unique<AgentStoreRawFile>(_repository->databasePath());
        WorkInputAdmission a;
        a.submissionId = QStringLiteral("s1");
        a.workId = QStringLiteral("w1");
        a.turnId = QStringLiteral("t1");
        a.userMessage = QStringLiteral("汇总本月的生产进度");
        a.admittedAt = kCompactionStart;
        a.newWork = WorkAggregate::create("w1", a.userMessage);
        awaitTask(_repository->admitInput(a));
    }
    void TearDown() override {
        _raw.reset();
        awaitTask(_repository->close());
    }

    void item(const QString& id, const QString& text) {
        awaitTask(_repository->appendCompletedTurnItem(
            "w1", "t1", id,
            QStringLiteral(R"({"type":"message","role":"assistant","content":"%1"})").arg(text),
            kCompactionStart.addSecs(1)));
    }
    CompactionSourceSnapshot capture() { return awaitTask(_repository->captureCompactionSource("t1", "w1")); }
    CompactionAttempt attempt(const QString& id, const CompactionSourceSnapshot& source, qint64 parent = 0) {
        CompactionAttempt a;
        a.workId = QStringLiteral("w1");
        a.turnId = QStringLiteral("t1");
        a.attemptId = id;
        a.parentGeneration = parent;
        a.source = source;
        a.selectionFingerprint = awaitTask(_repository->loadCompactionSelectionFingerprint("w1"));
        a.profileFingerprint = QStringLiteral("profile-1");
        a.contractFingerprint = QStringLiteral("contract-1");
        a.startedAt = kCompactionStart.addSecs(2);
        return a;
    }
    CompactionCheckpoint checkpoint(const CompactionAttempt& a) {
        CompactionCheckpoint k;
        k.workId = a.workId;
        k.attemptId = a.attemptId;
        k.parentGeneration = a.parentGeneration;
        k.generation = a.parentGeneration + 1;
        k.source = a.source;
        k.summaryVersion = 1;
        k.summary = QStringLiteral("三月进度：两条产线已完工。");
        k.selectedAnchors = {a.source.anchors.last()};
        k.protectedAnchors = {a.source.anchors.first()};
        k.inputBaseFingerprint = QStringLiteral("base-1");
        return k;
    }
    CompactionCheckpoint activate(const CompactionAttempt& a, std::function<void()> guard = {}) {
        return awaitTask(_repository->activateCompactionCandidate(a.attemptId, std::move(guard), "contract-1",
                                                                  "profile-1", a.selectionFingerprint, "w1"));
    }
    // The conflict's code, "corruption", another failure's message, or "" without failure.
    QString failureOf(const std::function<void()>& action) {
        try {
            action();
        } catch (const CompactionConflict& e) {
            return e.reason();
        } catch (const CompactionSourceCorruption&) {
            return QStringLiteral("corruption");
        } catch (const TarnoError& e) {
            return e.message();
        }
        return {};
    }

protected:
    QTemporaryDir _dir;
    std::unique_ptr<SqliteWorkRepository> _repository;
    std::unique_ptr<AgentStoreRawFile> _raw;
};

}  // namespace

TEST_F(SqliteWorkCompactionTest, ASourceAnchorsInputsAndItemsAndCoversOnlyClosedCalls) {
    const CompactionSourceSnapshot empty = capture();
    ASSERT_EQ(empty.anchors.size(), 1);
    EXPECT_EQ(empty.anchors.at(0).replaySequence, 0);
    EXPECT_FALSE(empty.anchors.at(0).itemId);
    EXPECT_EQ(empty.anchors.at(0).contentHash, compactionTestHash(QStringLiteral("汇总本月的生产进度")));
    EXPECT_EQ(empty.replaySequence, 0);
    EXPECT_EQ(empty.sourceHash,
              compactionTestHash(
                  QStringLiteral(R"({"anchors":[{"turn_id":"t1","turn_number":1,"replay_sequence":0,)"
                                 R"("item_id":null,"content_hash":"%1"}],"calls_and_claims":[]})")
                      .arg(empty.anchors.at(0).contentHash)));
    EXPECT_EQ(capture(), empty) << "the same history gives the same source";

    item("m1", "第一段");
    const CompactionSourceSnapshot one = capture();
    EXPECT_EQ(one.anchors.size(), 2);
    EXPECT_EQ(one.replaySequence, 1);
    EXPECT_NE(one.sourceHash, empty.sourceHash);

    // A call still running inside the range: nothing may summarise it yet.
    awaitTask(_repository->registerCapabilityCall(
        "query.stock", "fc-1",
        R"({"type":"function_call","status":"completed","call_id":"c1","arguments":"{}"})", 1,
        kCompactionStart.addSecs(1), "t1", "w1"));
    EXPECT_EQ(failureOf([&] { capture(); }), u"source_not_closed");
    awaitTask(_repository->completeCapabilityExchange("c1", kCompactionStart.addSecs(2), R"({"ok":true})",
                                                      WorkCapabilityCallStatus::succeeded, "t1", "w1"));
    EXPECT_EQ(capture().anchors.size(), 4);
    EXPECT_EQ(failureOf([&] { awaitTask(_repository->captureCompactionSource("t9", "w1")); }),
              u"turn_missing");
    EXPECT_EQ(failureOf([&] { awaitTask(_repository->captureCompactionSource("t1", "w9")); }),
              u"work_missing");

    // Reading through a source: only its own anchors, only while it still holds.
    const CompactionSourceSnapshot closed = capture();
    EXPECT_EQ(awaitTask(_repository->readCompactionSource(closed.anchors.at(0), closed, "w1")),
              u"汇总本月的生产进度");
    CompactionSourceAnchor stale = closed.anchors.at(1);
    stale.contentHash = compactionTestHash(QStringLiteral("other"));
    CompactionSourceSnapshot beyond = closed;
    beyond.replaySequence = 9;
    for (const auto& [name, action] : std::initializer_list<std::pair<const char*, std::function<void()>>>{
             {"an anchor not in the source",
              [&] { awaitTask(_repository->readCompactionSource(stale, closed, "w1")); }},
             {"another work",
              [&] { awaitTask(_repository->readCompactionSource(closed.anchors.at(0), closed, "w2")); }},
             {"a boundary the history does not reach",
              [&] { awaitTask(_repository->loadCompactionClaimedCalls(beyond, "w1")); }},
         }) {
        SCOPED_TRACE(name);
        EXPECT_EQ(failureOf(action), u"corruption");
    }
    item("m2", "后来");
    EXPECT_EQ(
        failureOf([&] { awaitTask(_repository->readCompactionSource(closed.anchors.at(0), closed, "w1")); }),
        QString())
        << "later items of the turn lie beyond the source's boundary";
}

TEST_F(SqliteWorkCompactionTest, AnAttemptBecomesTheCheckpointInForceOnceAndOnlyOnce) {
    item("m1", "第一段");
    EXPECT_FALSE(awaitTask(_repository->loadActiveCompactionCheckpoint("w1")));
    const CompactionAttempt a = attempt("a1", capture());
    awaitTask(_repository->beginCompactionAttempt(a));
    EXPECT_EQ(awaitTask(_repository->loadCompactionAttempt("a1", "w1")), std::optional<CompactionAttempt>(a));
    EXPECT_TRUE(awaitTask(_repository->hasDeferredCompaction("w1", "t1", 0)));
    awaitTask(_repository->saveCompactionCandidate(checkpoint(a)));
    EXPECT_EQ(_raw->scalar("SELECT status FROM work_compaction_attempt WHERE attempt_id = 'a1'"),
              u"candidate");

    const CompactionCheckpoint active = activate(a);
    EXPECT_EQ(active.generation, 1);
    EXPECT_EQ(_raw->rows("SELECT generation, attempt_id FROM work_compaction_active"), QStringList{"1|a1"});
    EXPECT_EQ(awaitTask(_repository->loadActiveCompactionCheckpoint("w1")),
              std::optional<CompactionCheckpoint>(active));
    EXPECT_FALSE(awaitTask(_repository->hasDeferredCompaction("w1", "t1", 0)));
    // Again: the same checkpoint, nothing written, the guard not asked.
    EXPECT_EQ(activate(a, [] { throw StateError(QStringLiteral("not asked")); }), active);

    // The next generation builds on it and moves the active row.
    item("m2", "第二段");
    const CompactionAttempt b = attempt("a2", capture(), 1);
    awaitTask(_repository->beginCompactionAttempt(b));
    awaitTask(_repository->saveCompactionCandidate(checkpoint(b)));
    EXPECT_EQ(activate(b).generation, 2);
    EXPECT_EQ(_raw->rows("SELECT generation, attempt_id FROM work_compaction_active"), QStringList{"2|a2"});
    EXPECT_EQ(failureOf([&] { activate(a); }), u"generation_changed");
    EXPECT_EQ(failureOf([&] { awaitTask(_repository->failCompactionAttempt("a2", "late", "w1")); }),
              u"attempt_not_pending");
}

TEST_F(SqliteWorkCompactionTest, EveryWriteRefusesWhenWhatItWasMadeFromMoved) {
    item("m1", "第一段");
    const CompactionSourceSnapshot source = capture();
    EXPECT_EQ(failureOf([&] { awaitTask(_repository->beginCompactionAttempt(attempt("x", source, 1))); }),
              u"attempt_state_changed");
    CompactionAttempt malformed = attempt("x", source);
    malformed.contractFingerprint.clear();
    EXPECT_EQ(failureOf([&] { awaitTask(_repository->beginCompactionAttempt(malformed)); }),
              u"Invalid compaction attempt");
    EXPECT_EQ(_raw->scalar("SELECT COUNT(*) FROM work_compaction_attempt"), u"0");

    const CompactionAttempt a = attempt("a1", source);
    awaitTask(_repository->beginCompactionAttempt(a));
    CompactionCheckpoint skipping = checkpoint(a);
    skipping.generation = 2;
    EXPECT_EQ(failureOf([&] { awaitTask(_repository->saveCompactionCandidate(skipping)); }),
              u"Invalid compaction candidate");
    CompactionCheckpoint twice = checkpoint(a);
    twice.protectedAnchors = twice.selectedAnchors;
    EXPECT_EQ(failureOf([&] { awaitTask(_repository->saveCompactionCandidate(twice)); }),
              u"candidate_anchor_invalid");
    awaitTask(_repository->saveCompactionCandidate(checkpoint(a)));

    // A guard that refuses leaves everything as it was.
    EXPECT_EQ(failureOf([&] { activate(a, [] { throw StateError(QStringLiteral("request cancelled")); }); }),
              u"request cancelled");
    EXPECT_EQ(_raw->scalar("SELECT status FROM work_compaction_attempt WHERE attempt_id = 'a1'"),
              u"candidate");
    EXPECT_EQ(_raw->scalar("SELECT COUNT(*) FROM work_compaction_active"), u"0");

    // The model selection changed under the same fingerprint.
    const QString model = _raw->scalar("SELECT quote(selection_model) FROM agent_work WHERE work_id = 'w1'");
    _raw->exec("UPDATE agent_work SET selection_model = 'other-model' WHERE work_id = 'w1'");
    EXPECT_EQ(failureOf([&] { activate(a); }), u"selection_or_contract_changed");
    _raw->exec(QStringLiteral("UPDATE agent_work SET selection_model = %1 WHERE work_id = 'w1'").arg(model));
    ASSERT_EQ(awaitTask(_repository->loadCompactionSelectionFingerprint("w1")), a.selectionFingerprint);

    item("m2", "新的一段");
    EXPECT_EQ(failureOf([&] { activate(a); }), u"source_changed");
    awaitTask(_repository->failCompactionAttempt("a1", "source_changed", "w1"));
    EXPECT_TRUE(awaitTask(_repository->hasDeferredCompaction("w1", "t1", 0)));
    _raw->exec("UPDATE work_turn SET status = 'succeeded' WHERE turn_id = 't1'");
    EXPECT_EQ(failureOf([&] { awaitTask(_repository->beginCompactionAttempt(attempt("a3", capture()))); }),
              u"turn_attempt_changed");
}

TEST_F(SqliteWorkCompactionTest, SafeErrorCodesAreShortLowerCaseWords) {
    const struct {
        QString code;
        bool accepted;
    } cases[] = {
        {QString(120, u'a'), true},
        {QString(121, u'a'), false},
        {QString(), false},
        {QStringLiteral("Cancelled"), false},
        {QStringLiteral("turn-stopped"), false},
        {QStringLiteral("rate_limit_429"), true},
    };
    item("m1", "第一段");
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code.toStdString());
        const QString id = QStringLiteral("a%1").arg(++n);
        awaitTask(_repository->beginCompactionAttempt(attempt(id, capture())));
        EXPECT_EQ(failureOf([&] { awaitTask(_repository->failCompactionAttempt(id, c.code, "w1")); }),
                  c.accepted ? QString() : QStringLiteral("Invalid safe compaction error"));
    }
    EXPECT_EQ(_raw->scalar("SELECT safe_error FROM work_compaction_attempt WHERE attempt_id = 'a6'"),
              u"rate_limit_429");
}

TEST_F(SqliteWorkCompactionTest, OnlyATamperedCheckpointIsReportedAsCorruption) {
    item("m1", "第一段");
    const CompactionAttempt a = attempt("a1", capture());
    awaitTask(_repository->beginCompactionAttempt(a));
    awaitTask(_repository->saveCompactionCandidate(checkpoint(a)));
    activate(a);
    ASSERT_TRUE(awaitTask(_repository->loadActiveCompactionCheckpoint("w1")));

    _raw->exec(
        "UPDATE work_turn_item SET item_json = '{\"type\":\"message\",\"content\":\"改过\"}' WHERE item_id = "
        "'m1'");
    EXPECT_EQ(failureOf([&] { awaitTask(_repository->loadActiveCompactionCheckpoint("w1")); }),
              u"corruption");

    // A database that cannot answer is not a broken checkpoint.
    _raw->exec("DROP TABLE work_compaction_active");
    EXPECT_THROW(awaitTask(_repository->loadActiveCompactionCheckpoint("w1")), SqliteException);
}
