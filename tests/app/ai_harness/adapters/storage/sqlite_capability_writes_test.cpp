#include "ai_harness/adapters/storage/sqlite_work_repository.h"
#include "ai_harness/core/capability_call_claim.h"
#include "utils/errors.h"

#include "agent_store_test_support.h"
#include "test_wait.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>

namespace {

QString capabilityWritesDigest(char c) {
    return QString(64, QLatin1Char(c));
}

// One work "w" (and "w2") with turn "t" and calls c1..c3 of the given statuses.
class SqliteCapabilityWritesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(_dir.isValid());
        _path = _dir.filePath(QStringLiteral("ai-harness.sqlite"));
        _repository = awaitTask(SqliteWorkRepository::openApplicationPartition(_path, "u", "t"));
        _raw = std::make_unique<AgentStoreRawFile>(_path);
        for (const char* work : {"w", "w2"}) {
            insert("agent_work",
                   "work_id, objective, title, status, archived, revision, created_at, updated_at",
                   QStringLiteral("'%1', 'o', 'x', 'running', 0, 0, 1, 1").arg(QLatin1String(work)));
            insert("work_turn", "work_id, turn_id, turn_number, user_message, status, started_at",
                   QStringLiteral("'%1', 't', 1, 'hi', 'running', 1").arg(QLatin1String(work)));
        }
        addCall("w", "c1", "calling");
        addCall("w", "c2", "calling");
        addCall("w2", "c1", "calling");
    }
    void TearDown() override {
        _raw.reset();
        awaitTask(_repository->close());
    }

    void insert(const char* table, const QString& columns, const QString& values) {
        const WorkStoragePartition& p = _repository->partition();
        _raw->exec(
            QStringLiteral("INSERT INTO %1 (user_id, tenant_id, client_instance_id, %2) VALUES ('%3', '%4', "
                           "'%5', %6)")
                .arg(QLatin1String(table), columns, p.userId, p.tenantId, p.clientInstanceId, values));
    }
    void addCall(const char* work, const char* call, const char* status) {
        const QString item = QStringLiteral("%1-item").arg(QLatin1String(call));
        const int sequence = ++_sequence;
        insert("work_turn_item", "work_id, turn_id, item_id, replay_sequence, item_json, completed_at",
               QStringLiteral("'%1', 't', '%2', %3, '{\"type\":\"function_call\"}', 1")
                   .arg(QLatin1String(work), item)
                   .arg(sequence));
        insert("work_capability_call",
               "work_id, turn_id, call_id, capability_id, schema_revision, status, started_at, "
               "function_call_item_id",
               QStringLiteral("'%1', 't', '%2', 'cap', 1, '%3', 1, '%4'")
                   .arg(QLatin1String(work), QLatin1String(call), QLatin1String(status), item));
    }
    void settle(const char* work, const char* call, const char* status) {
        _raw->exec(
            QStringLiteral(
                "UPDATE work_capability_call SET status = '%3' WHERE work_id = '%1' AND call_id = '%2'")
                .arg(QLatin1String(work), QLatin1String(call), QLatin1String(status)));
    }
    bool claim(const char* call, QStringList identities, const char* purpose = "tag.binding",
               const char* work = "w") {
        return awaitTask(_repository->claimCapabilityWrites(call, identities, purpose, "t", work));
    }
    QStringList claims() {
        return _raw->rows(
            QStringLiteral("SELECT work_id, purpose, substr(identity_digest, 1, 1), call_id, confirmed FROM "
                           "work_capability_write_claim "
                           "ORDER BY work_id, purpose, identity_digest"));
    }

    QTemporaryDir _dir;
    QString _path;
    std::unique_ptr<SqliteWorkRepository> _repository;
    std::unique_ptr<AgentStoreRawFile> _raw;
    int _sequence = 0;
};

}  // namespace

TEST_F(SqliteCapabilityWritesTest, MalformedClaimsAreRefusedBeforeTheStore) {
    struct Case {
        const char* name;
        QStringList identities;
        const char* purpose;
    };
    const Case cases[] = {
        {"empty list", {}, "tag.binding"},
        {"empty purpose", {capabilityWritesDigest('a')}, ""},
        {"duplicate", {capabilityWritesDigest('a'), capabilityWritesDigest('a')}, "tag.binding"},
        {"upper case", {capabilityWritesDigest('A')}, "tag.binding"},
        {"too short", {QString(63, QLatin1Char('a'))}, "tag.binding"},
    };
    for (const Case& c : cases) {
        try {
            claim("c1", c.identities, c.purpose);
            ADD_FAILURE() << c.name;
        } catch (const ArgumentError& e) {
            EXPECT_EQ(e.message(), u"Invalid write claim") << c.name;
        }
    }
    EXPECT_TRUE(claims().isEmpty());
}

TEST_F(SqliteCapabilityWritesTest, AnIdentityIsHeldOncePerWorkAndPurpose) {
    EXPECT_TRUE(claim("c1", {capabilityWritesDigest('a'), capabilityWritesDigest('b')}));
    // The same call or another call of the work cannot take it again; nothing of the list is taken.
    EXPECT_FALSE(claim("c1", {capabilityWritesDigest('a')}));
    EXPECT_FALSE(claim("c2", {capabilityWritesDigest('c'), capabilityWritesDigest('b')}));
    // Another purpose or another work is free.
    EXPECT_TRUE(claim("c2", {capabilityWritesDigest('a')}, "tag.replace"));
    EXPECT_TRUE(claim("c1", {capabilityWritesDigest('a')}, "tag.binding", "w2"));
    EXPECT_EQ(claims(), (QStringList{"w|tag.binding|a|c1|0", "w|tag.binding|b|c1|0", "w|tag.replace|a|c2|0",
                                     "w2|tag.binding|a|c1|0"}));

    settle("w", "c2", "succeeded");
    try {
        claim("c2", {capabilityWritesDigest('d')});
        FAIL() << "a settled call claimed";
    } catch (const StateError& e) {
        EXPECT_EQ(e.message(), u"Write claim requires an active durable call");
    }
}

TEST_F(SqliteCapabilityWritesTest, OnlyAConfirmedWriteOfASucceededCallFreesItsIdentity) {
    struct Case {
        const char* outcome;
        bool confirm;
        bool claimableAgain;
    };
    const Case cases[] = {
        {"succeeded", true, true},
        {"succeeded", false, false},
        {"outcomeUnknown", true, false},
        {"failed", true, false},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.outcome) + (c.confirm ? " confirmed" : " unconfirmed"));
        const QByteArray first = QStringLiteral("first%1").arg(round).toUtf8();
        const QByteArray next = QStringLiteral("next%1").arg(round++).toUtf8();
        addCall("w", first.constData(), "calling");
        addCall("w", next.constData(), "calling");
        const QStringList identity{capabilityWritesDigest('e')};
        ASSERT_TRUE(claim(first.constData(), identity, "node_stock.adjust"));
        if (c.confirm)
            awaitTask(_repository->confirmCapabilityWrites(first.constData(), identity, "node_stock.adjust",
                                                           "t", "w"));
        settle("w", first.constData(), c.outcome);
        EXPECT_EQ(claim(next.constData(), identity, "node_stock.adjust"), c.claimableAgain);
        _raw->exec(
            QStringLiteral("DELETE FROM work_capability_write_claim WHERE purpose = 'node_stock.adjust'"));
    }
}

TEST_F(SqliteCapabilityWritesTest, ConfirmationIsAllOrNothingAndReleaseDropsOwnClaimsOnly) {
    ASSERT_TRUE(claim("c1", {capabilityWritesDigest('a')}));
    ASSERT_TRUE(claim("c2", {capabilityWritesDigest('b')}));
    try {
        awaitTask(_repository->confirmCapabilityWrites(
            "c1", {capabilityWritesDigest('a'), capabilityWritesDigest('b')}, "tag.binding", "t", "w"));
        FAIL() << "confirmed a claim of another call";
    } catch (const StateError& e) {
        EXPECT_EQ(e.message(), u"Missing owned write claim");
    }
    EXPECT_EQ(claims(), (QStringList{"w|tag.binding|a|c1|0", "w|tag.binding|b|c2|0"}));

    awaitTask(_repository->releaseCapabilityWrites(
        "c1", {capabilityWritesDigest('b'), capabilityWritesDigest('a')}, "tag.binding", "t", "w"));
    EXPECT_EQ(claims(), QStringList{"w|tag.binding|b|c2|0"});
}

TEST_F(SqliteCapabilityWritesTest, StagesOnlyMoveForwardWhileTheCallRuns) {
    using S = CapabilityWriteStageStatus;
    const QString longest = QStringLiteral("s") + QString(39, QLatin1Char('_'));
    struct Step {
        QString stage;
        S status;
        const char* error;  // empty: accepted
    };
    const Step steps[] = {
        {"fetch", S::notAttempted, ""},
        {"fetch", S::notAttempted, ""},
        {"fetch", S::succeeded, "Stage facts cannot be rewritten"},
        {"fetch", S::dispatched, ""},
        {"fetch", S::succeeded, ""},
        {"fetch", S::succeeded, ""},
        {"fetch", S::dispatched, "Stage facts cannot be rewritten"},
        {"fetch", S::rejected, "Stage facts cannot be rewritten"},
        {"save", S::unknown, ""},
        {longest, S::dispatched, ""},
        {longest + "x", S::dispatched, "Invalid stage"},
        {"Save", S::dispatched, "Invalid stage"},
        {"_save", S::dispatched, "Invalid stage"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.stage.toStdString() + " " +
                     capabilityWriteStageStatuses().name(step.status).toStdString());
        try {
            awaitTask(_repository->recordCapabilityWriteStage("c1", step.stage, step.status, "t", "w"));
            EXPECT_STREQ(step.error, "");
        } catch (const TarnoError& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(step.error));
        }
    }
    EXPECT_EQ(
        _raw->rows(QStringLiteral("SELECT stage, status FROM work_capability_write_stage ORDER BY stage")),
        (QStringList{"fetch|succeeded", "s" + QString(39, QLatin1Char('_')) + "|dispatched",
                     "save|unknown"}));
    settle("w", "c1", "succeeded");
    try {
        awaitTask(_repository->recordCapabilityWriteStage("c1", "late", S::dispatched, "t", "w"));
        FAIL() << "a stage after the call settled";
    } catch (const StateError& e) {
        EXPECT_EQ(e.message(), u"Inactive call");
    }
}

TEST_F(SqliteCapabilityWritesTest, ExceptionLogsAreStoredRedactedInOrderPerWork) {
    awaitTask(_repository->appendProviderExceptionLog(
        "w", "t",
        R"({"schema_version":1,"headers":{"Authorization":"Bearer sk-live-123","x-request-id":"r1"},)"
        R"("api_key":"sk-abc","message":"retry with password=hunter2","attempts":[{"cookie":"SESSION=1"}]})"));
    awaitTask(
        _repository->appendProviderExceptionLog("w2", "t", R"({"schema_version":1,"message":"other work"})"));
    awaitTask(
        _repository->appendProviderExceptionLog("w", "t", R"({"schema_version":1,"message":"second"})"));
    const QStringList logs = awaitTask(_repository->loadProviderExceptionLogs("w"));
    ASSERT_EQ(logs.size(), 2);
    for (const char* secret : {"sk-live-123", "sk-abc", "hunter2", "SESSION=1"})
        EXPECT_FALSE(logs[0].contains(QLatin1String(secret))) << secret << " in " << logs[0].toStdString();
    EXPECT_TRUE(logs[0].contains(QStringLiteral("\"x-request-id\":\"r1\""))) << logs[0].toStdString();
    EXPECT_EQ(logs[1], u"{\"schema_version\":1,\"message\":\"second\"}");
    EXPECT_THROW(awaitTask(_repository->appendProviderExceptionLog("w", "t", "not json")), FormatException);
    // The turn must exist.
    EXPECT_THROW(awaitTask(_repository->appendProviderExceptionLog("w", "missing", "{}")), SqliteException);
}

TEST_F(SqliteCapabilityWritesTest, ClaimsOutliveTheStoreObject) {
    ASSERT_TRUE(claim("c1", {capabilityWritesDigest('a')}));
    settle("w", "c1", "outcomeUnknown");
    // A restart: a new store object on the same file.
    awaitTask(_repository->close());
    _repository = awaitTask(SqliteWorkRepository::openApplicationPartition(_path, "u", "t"));
    EXPECT_FALSE(claim("c2", {capabilityWritesDigest('a')}));
    EXPECT_TRUE(claim("c2", {capabilityWritesDigest('b')}));
}
