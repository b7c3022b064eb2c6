#include "repository/local_cache/local_cache_database.h"

#include "model/sys/basic_local_vo.h"

#include "fake_clock.h"
#include "test_wait.h"
#include "utils/errors.h"
#include "utils/json_reader.h"
#include "utils/json_writer.h"
#include "utils/sqlite/sqlite_connection.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

constexpr qint64 databaseTestTenant = 7;

JsonObject databaseTestPayload(const QString& id, const QString& name = QStringLiteral("名称"),
                               JsonValue tenantId = JsonValue(databaseTestTenant)) {
    JsonObject payload{{QStringLiteral("id"), id},
                       {QStringLiteral("sts"), QStringLiteral("Y")},
                       {QStringLiteral("name"), name}};
    if (!tenantId.isNull())
        payload.insert(QStringLiteral("tenantId"), tenantId);
    return payload;
}

LocalCacheStageEntry databaseTestUpsert(qint64 revision, const QString& ns, const QString& id,
                                        const QString& name = QStringLiteral("x")) {
    return {revision, ns, id, LocalCacheOperation::upsert, databaseTestPayload(id, name)};
}

LocalCacheStageEntry databaseTestEvict(qint64 revision, const QString& ns, const QString& id) {
    return {revision, ns, id, LocalCacheOperation::evict, std::nullopt};
}

template <class E>
QString databaseTestMessage(const std::function<void()>& f) {
    try {
        f();
    } catch (const E& e) {
        return e.message();
    }
    return QStringLiteral("<no error of that type>");
}

class LocalCacheDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(_dir.isValid());
        _path = _dir.filePath(QStringLiteral("local-cache.sqlite"));
    }

    LocalCacheDatabase::Options options() {
        LocalCacheDatabase::Options o;
        o.clock = &_clock;
        o.busyTimeoutMs = 50;
        return o;
    }

    LocalCacheDatabase& open() {
        _db = awaitTask(LocalCacheDatabase::openRecovering(_path, options()));
        return *_db;
    }

    void closeDatabase() {
        awaitTask(_db->close());
        _db.reset();
    }

    // Reads the file directly, as rows of texts.
    QList<QStringList> raw(const char* sql) {
        SqliteConnection c;
        c.open(_path);
        c.setBusyTimeout(1000);
        SqliteStatement s = c.prepare(sql);
        QList<QStringList> rows;
        while (s.step()) {
            QStringList row;
            for (int i = 0; i < s.columnCount(); ++i)
                row.append(s.isNull(i) ? QStringLiteral("NULL") : s.text(i));
            rows.append(row);
        }
        return rows;
    }

    void rawExec(const char* sql) {
        SqliteConnection c;
        c.open(_path);
        c.setBusyTimeout(1000);
        c.exec(sql);
    }

    QStringList payloadIds(const QString& ns, qint64 tenant = databaseTestTenant) {
        QStringList ids;
        for (const JsonObject& p : awaitTask(_db->readActivePayloads(tenant, ns)))
            ids.append(p.value(u"id").toString());
        return ids;
    }

    // A ready tenant: generation 1 active with the given units, cursors 10 / 20.
    void prepareReadyTenant(const QStringList& unitIds) {
        const qint64 g = awaitTask(_db->beginFullGeneration(databaseTestTenant));
        QList<JsonObject> payloads;
        for (const QString& id : unitIds)
            payloads.append(databaseTestPayload(id));
        awaitTask(_db->writeFullPage(g, QStringLiteral("unit"), payloads, databaseTestTenant));
        awaitTask(_db->activateFullGeneration(g, 10, 20, databaseTestTenant));
    }

    // The schema of the first release: the state row had no inactive generation.
    void writeVersionOneFile(bool withInactiveColumn) {
        rawExec(withInactiveColumn
                    ? "CREATE TABLE local_cache_state (tenant_id INTEGER NOT NULL PRIMARY KEY, "
                      "schema_version INTEGER "
                      "NOT NULL, active_generation INTEGER NOT NULL, inactive_generation INTEGER, updated_at "
                      "INTEGER "
                      "NOT NULL)"
                    : "CREATE TABLE local_cache_state (tenant_id INTEGER NOT NULL PRIMARY KEY, "
                      "schema_version INTEGER "
                      "NOT NULL, active_generation INTEGER NOT NULL, updated_at INTEGER NOT NULL)");
        rawExec(
            "CREATE TABLE local_cache_cursor (tenant_id INTEGER NOT NULL, source TEXT NOT NULL, cursor "
            "INTEGER NOT "
            "NULL, updated_at INTEGER NOT NULL, PRIMARY KEY (tenant_id, source));"
            "CREATE TABLE local_cache_entry (tenant_id INTEGER NOT NULL, generation INTEGER NOT NULL, "
            "namespace TEXT "
            "NOT NULL, object_id TEXT NOT NULL, payload_json TEXT NOT NULL, PRIMARY KEY (tenant_id, "
            "generation, "
            "namespace, object_id));"
            "CREATE TABLE local_cache_stage (tenant_id INTEGER NOT NULL, source TEXT NOT NULL, revision "
            "INTEGER NOT "
            "NULL, namespace TEXT NOT NULL, object_id TEXT NOT NULL, operation TEXT NOT NULL, payload_json "
            "TEXT, "
            "PRIMARY KEY (tenant_id, source, revision, namespace, object_id));"
            "CREATE INDEX local_cache_stage_merge_idx ON local_cache_stage (tenant_id, source, revision, "
            "namespace, "
            "object_id);"
            "PRAGMA user_version = 1;");
    }

    QTemporaryDir _dir;
    QString _path;
    FakeClock _clock{QDateTime::fromMSecsSinceEpoch(1767225600123, QTimeZone::utc())};
    std::unique_ptr<LocalCacheDatabase> _db;
};

QStringList databaseTestRecordIds(const QList<LocalCacheRecord>& records) {
    QStringList ids;
    for (const LocalCacheRecord& record : records)
        ids.append(record->id.value_or(QStringLiteral("<none>")) + u':' + record->vname());
    return ids;
}

}  // namespace

TEST_F(LocalCacheDatabaseTest, ANewFileGetsTheFourTablesTheIndexAndVersionTwo) {
    open();
    closeDatabase();
    EXPECT_EQ(raw("PRAGMA user_version"), (QList<QStringList>{{"2"}}));
    EXPECT_EQ(raw("SELECT type, name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY rowid"),
              (QList<QStringList>{{"table", "local_cache_state"},
                                  {"table", "local_cache_cursor"},
                                  {"table", "local_cache_entry"},
                                  {"table", "local_cache_stage"},
                                  {"index", "local_cache_stage_merge_idx"}}));
    // name, type, not null, primary-key position
    EXPECT_EQ(raw("SELECT name, type, \"notnull\", pk FROM pragma_table_info('local_cache_state')"),
              (QList<QStringList>{{"tenant_id", "INTEGER", "1", "1"},
                                  {"schema_version", "INTEGER", "1", "0"},
                                  {"active_generation", "INTEGER", "1", "0"},
                                  {"inactive_generation", "INTEGER", "0", "0"},
                                  {"updated_at", "INTEGER", "1", "0"}}));
    EXPECT_EQ(raw("SELECT name, type, \"notnull\", pk FROM pragma_table_info('local_cache_stage')"),
              (QList<QStringList>{{"tenant_id", "INTEGER", "1", "1"},
                                  {"source", "TEXT", "1", "2"},
                                  {"revision", "INTEGER", "1", "3"},
                                  {"namespace", "TEXT", "1", "4"},
                                  {"object_id", "TEXT", "1", "5"},
                                  {"operation", "TEXT", "1", "0"},
                                  {"payload_json", "TEXT", "0", "0"}}));
    EXPECT_EQ(raw("SELECT name, pk FROM pragma_table_info('local_cache_entry')"),
              (QList<QStringList>{{"tenant_id", "1"},
                                  {"generation", "2"},
                                  {"namespace", "3"},
                                  {"object_id", "4"},
                                  {"payload_json", "0"}}));
    EXPECT_EQ(
        raw("SELECT name, pk FROM pragma_table_info('local_cache_cursor')"),
        (QList<QStringList>{{"tenant_id", "1"}, {"source", "2"}, {"cursor", "0"}, {"updated_at", "0"}}));
    EXPECT_EQ(raw("SELECT name FROM pragma_index_info('local_cache_stage_merge_idx')"),
              (QList<QStringList>{{"tenant_id"}, {"source"}, {"revision"}, {"namespace"}, {"object_id"}}));
}

// A payload that came with its canonical text is stored in that text as it came; one
// without is encoded again. Texts that do not pair with the payloads are refused.
TEST_F(LocalCacheDatabaseTest, StoresTheTextAPayloadCameInWhenGiven) {
    open();
    const qint64 g = awaitTask(_db->beginFullGeneration(databaseTestTenant));
    const JsonObject a = databaseTestPayload(QStringLiteral("a"));
    const JsonObject b = databaseTestPayload(QStringLiteral("b"), QStringLiteral("螺丝 \"Φ12\""));
    // The caller vouches for the text: a marker member shows it is the one stored.
    JsonObject aAsSent = a;
    aAsSent.insert(QStringLiteral("sentAs"), QStringLiteral("text"));
    const QByteArray aText = JsonWriter::writeUtf8(aAsSent);
    awaitTask(
        _db->writeFullPage(g, QStringLiteral("unit"), {a, b}, databaseTestTenant, {aText, QByteArray()}));
    EXPECT_EQ(raw("SELECT object_id, payload_json FROM local_cache_entry ORDER BY object_id"),
              (QList<QStringList>{{"a", QString::fromUtf8(aText)},
                                  {"b", QString::fromUtf8(JsonWriter::writeUtf8(b))}}));
    EXPECT_THROW(
        awaitTask(_db->writeFullPage(g, QStringLiteral("unit"), {a}, databaseTestTenant, {aText, aText})),
        ArgumentError);
}

TEST_F(LocalCacheDatabaseTest, AVersionOneFileGainsTheInactiveGenerationColumn) {
    writeVersionOneFile(false);
    rawExec("INSERT INTO local_cache_state VALUES (7, 1, 4, 1)");
    open();
    auto state = awaitTask(_db->readState(databaseTestTenant));
    ASSERT_TRUE(state);
    EXPECT_EQ(state->activeGeneration, 4);
    EXPECT_EQ(awaitTask(_db->beginFullGeneration(databaseTestTenant)), 5);
    closeDatabase();
    EXPECT_EQ(raw("PRAGMA user_version"), (QList<QStringList>{{"2"}}));
    EXPECT_EQ(raw("SELECT inactive_generation FROM local_cache_state"), (QList<QStringList>{{"5"}}));
    EXPECT_TRUE(QDir(_dir.path()).entryList({"*.corrupt.*"}).isEmpty());
}

TEST_F(LocalCacheDatabaseTest, AVersionOneFileThatAlreadyHasTheColumnIsQuarantinedWithItsSideFiles) {
    writeVersionOneFile(true);
    // Another connection keeps the write-ahead log and its index beside the file.
    SqliteConnection holder;
    holder.open(_path);
    holder.exec("PRAGMA journal_mode = WAL; INSERT INTO local_cache_state VALUES (7, 1, 4, NULL, 1)");
    ASSERT_TRUE(QFile::exists(_path + "-wal"));
    ASSERT_TRUE(QFile::exists(_path + "-shm"));
    _clock.advance(std::chrono::milliseconds(877));
    open();
    EXPECT_FALSE(awaitTask(_db->readState(databaseTestTenant)).has_value());
    closeDatabase();
    holder.close();
    // One common time for the file and its side files; nothing deleted. (A rollback
    // journal beside a WAL file cannot occur; its renaming is covered with the helper.)
    for (const char* suffix : {"", "-wal", "-shm"})
        EXPECT_TRUE(QFile::exists(_path + suffix + ".corrupt.1767225601000")) << suffix;
    EXPECT_GT(QFileInfo(_path + "-wal.corrupt.1767225601000").size(), 0);  // the log with the last row
    EXPECT_EQ(raw("PRAGMA user_version"), (QList<QStringList>{{"2"}}));
}

TEST_F(LocalCacheDatabaseTest, AForeignFileIsQuarantinedAndReplacedByAFreshOne) {
    {
        QFile f(_path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("this is not a database at all, just some text that fills more than a header.");
    }
    open();
    prepareReadyTenant({QStringLiteral("u1")});
    EXPECT_EQ(payloadIds(QStringLiteral("unit")), QStringList{"u1"});
    closeDatabase();
    QFile moved(_path + ".corrupt.1767225600123");
    ASSERT_TRUE(moved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(moved.readAll().startsWith("this is not a database"));  // moved, not rewritten
    EXPECT_EQ(raw("PRAGMA user_version"), (QList<QStringList>{{"2"}}));
}

TEST_F(LocalCacheDatabaseTest, AFileThatFailsItsQuickCheckIsQuarantined) {
    open();
    const qint64 g = awaitTask(_db->beginFullGeneration(databaseTestTenant));
    QList<JsonObject> payloads;
    for (int i = 0; i < 2000; ++i)
        payloads.append(databaseTestPayload(QStringLiteral("id-%1").arg(i, 5, 10, QLatin1Char('0')),
                                            QString(100, QLatin1Char('x'))));
    awaitTask(_db->writeFullPage(g, QStringLiteral("item"), payloads, databaseTestTenant));
    awaitTask(_db->activateFullGeneration(g, 1, 1, databaseTestTenant));
    closeDatabase();
    {
        QFile f(_path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_GT(f.size(), 4096 * 20);
        f.seek(f.size() - 4096 * 3 + 100);
        f.write(QByteArray(400, 'z'));
    }
    ASSERT_NE(raw("PRAGMA quick_check(1)"), (QList<QStringList>{{"ok"}}));  // the file opens but is damaged
    open();
    EXPECT_FALSE(awaitTask(_db->readState(databaseTestTenant)).has_value());
    EXPECT_TRUE(QFile::exists(_path + ".corrupt.1767225600123"));
}

TEST_F(LocalCacheDatabaseTest, ALockedFileIsNotQuarantined) {
    SqliteConnection holder;
    holder.open(_path);
    holder.exec(
        "PRAGMA locking_mode = EXCLUSIVE; CREATE TABLE other (x); BEGIN EXCLUSIVE; INSERT INTO other VALUES "
        "(1)");
    try {
        open();
        FAIL() << "opened a locked file";
    } catch (const SqliteException& e) {
        EXPECT_EQ(e.primaryResultCode(), SQLITE_BUSY);
    }
    EXPECT_TRUE(QDir(_dir.path()).entryList({"*.corrupt.*"}).isEmpty());
    holder.exec("COMMIT");
}

TEST_F(LocalCacheDatabaseTest, AQuarantineThatCannotMoveTheFileFails) {
    {
        QFile f(_path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(200, 'n'));
    }
    // The target name is taken by a folder, so the damaged file cannot be moved aside.
    QDir(_dir.path()).mkpath(QStringLiteral("local-cache.sqlite.corrupt.1767225600123/inside"));
    EXPECT_THROW(open(), SqliteException);
    QFile f(_path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray(200, 'n'));
}

TEST_F(LocalCacheDatabaseTest, GenerationsOnlyGrowAndKeepOnlyTheActiveOnesEntries) {
    open();
    EXPECT_EQ(awaitTask(_db->readState(databaseTestTenant)), std::nullopt);
    EXPECT_EQ(awaitTask(_db->beginFullGeneration(databaseTestTenant)), 1);
    auto state = awaitTask(_db->readState(databaseTestTenant));
    ASSERT_TRUE(state);
    EXPECT_EQ(state->activeGeneration, 0);
    EXPECT_EQ(state->schemaVersion, 1);
    EXPECT_EQ(raw("SELECT inactive_generation, updated_at FROM local_cache_state"),
              (QList<QStringList>{{"1", "1767225600123"}}));

    // Reach active 3 with inactive 5, each generation holding one entry of its own.
    awaitTask(_db->activateFullGeneration(1, 0, 0, databaseTestTenant));
    EXPECT_EQ(awaitTask(_db->beginFullGeneration(databaseTestTenant)), 2);
    EXPECT_EQ(awaitTask(_db->beginFullGeneration(databaseTestTenant)), 3);
    awaitTask(_db->writeFullPage(3, QStringLiteral("unit"), {databaseTestPayload("g3")}, databaseTestTenant));
    awaitTask(_db->activateFullGeneration(3, 0, 0, databaseTestTenant));
    EXPECT_EQ(awaitTask(_db->beginFullGeneration(databaseTestTenant)), 4);
    EXPECT_EQ(awaitTask(_db->beginFullGeneration(databaseTestTenant)), 5);
    awaitTask(_db->writeFullPage(5, QStringLiteral("unit"), {databaseTestPayload("g5")}, databaseTestTenant));
    EXPECT_EQ(raw("SELECT generation FROM local_cache_entry ORDER BY generation"),
              (QList<QStringList>{{"3"}, {"5"}}));

    EXPECT_EQ(awaitTask(_db->beginFullGeneration(databaseTestTenant)), 6);
    EXPECT_EQ(raw("SELECT generation, object_id FROM local_cache_entry"), (QList<QStringList>{{"3", "g3"}}));
    EXPECT_EQ(payloadIds(QStringLiteral("unit")), QStringList{"g3"});  // readers still see generation 3

    // The stale rebuild's number is refused for pages and activation.
    EXPECT_EQ(databaseTestMessage<StateError>(
                  [&] { awaitTask(_db->writeFullPage(5, QStringLiteral("unit"), {}, databaseTestTenant)); }),
              u"Generation is not the inactive tenant generation");
    awaitTask(_db->activateFullGeneration(6, 11, 12, databaseTestTenant));
    EXPECT_EQ(databaseTestMessage<StateError>(
                  [&] { awaitTask(_db->activateFullGeneration(6, 11, 12, databaseTestTenant)); }),
              u"Generation is not the inactive tenant generation");
    EXPECT_TRUE(payloadIds(QStringLiteral("unit")).isEmpty());
    EXPECT_EQ(awaitTask(_db->readCursorPair(databaseTestTenant)), (LocalCacheCursorPair{11, 12}));
    // Another tenant has nothing.
    EXPECT_EQ(awaitTask(_db->readCursorPair(8)), (LocalCacheCursorPair{0, 0}));
}

TEST_F(LocalCacheDatabaseTest, ActivePayloadsAreReadPerNamespaceInObjectIdOrder) {
    open();
    const qint64 g = awaitTask(_db->beginFullGeneration(databaseTestTenant));
    awaitTask(_db->writeFullPage(g, QStringLiteral("unit"),
                                 {databaseTestPayload("b"), databaseTestPayload("a")}, databaseTestTenant));
    awaitTask(_db->writeFullPage(g, QStringLiteral("user"), {databaseTestPayload("u", "x", JsonValue())},
                                 databaseTestTenant));
    EXPECT_TRUE(payloadIds(QStringLiteral("unit")).isEmpty());  // nothing before the first activation
    awaitTask(_db->activateFullGeneration(g, 3, 4, databaseTestTenant));
    EXPECT_EQ(payloadIds(QStringLiteral("unit")), (QStringList{"a", "b"}));
    EXPECT_EQ(payloadIds(QStringLiteral("user")), QStringList{"u"});
    const auto units = awaitTask(_db->readActivePayloads(databaseTestTenant, QStringLiteral("unit")));
    EXPECT_EQ(units[0], databaseTestPayload("a"));  // stored unchanged
}

TEST_F(LocalCacheDatabaseTest, OneInvalidPayloadFailsTheWholePage) {
    open();
    const qint64 g = awaitTask(_db->beginFullGeneration(databaseTestTenant));
    struct Case {
        const char* label;
        QString ns;
        JsonObject bad;
        QString message;
    };
    JsonObject inactive = databaseTestPayload("x");
    inactive.insert(QStringLiteral("sts"), QStringLiteral("N"));
    JsonObject noId = databaseTestPayload("x");
    noId.remove(u"id");
    const std::vector<Case> cases{
        {"inactive", QStringLiteral("unit"), inactive,
         QStringLiteral("Only active payloads may be persisted")},
        {"empty id", QStringLiteral("unit"), databaseTestPayload(""),
         QStringLiteral("Local-cache payload has no ID")},
        {"no id", QStringLiteral("unit"), noId, QStringLiteral("Local-cache payload has no ID")},
        {"other tenant", QStringLiteral("unit"), databaseTestPayload("x", "n", JsonValue(qint64(8))),
         QStringLiteral("Local-cache payload belongs to another tenant")},
        {"tenant as text", QStringLiteral("unit"), databaseTestPayload("x", "n", JsonValue("7")),
         QStringLiteral("Local-cache payload belongs to another tenant")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(databaseTestMessage<StateError>([&] {
                      awaitTask(_db->writeFullPage(g, c.ns, {databaseTestPayload("ok1"), c.bad},
                                                   databaseTestTenant));
                  }),
                  c.message)
            << c.label;
    }
    EXPECT_EQ(databaseTestMessage<UnsupportedError>([&] {
                  awaitTask(_db->writeFullPage(g, QStringLiteral("widget"), {databaseTestPayload("ok1")},
                                               databaseTestTenant));
              }),
              u"Unsupported namespace: widget");
    EXPECT_TRUE(raw("SELECT * FROM local_cache_entry").isEmpty());
    // A numeric id is kept as its text.
    JsonObject numeric = databaseTestPayload("x");
    numeric.insert(QStringLiteral("id"), JsonValue(qint64(1234567890123)));
    awaitTask(_db->writeFullPage(g, QStringLiteral("bom"), {numeric}, databaseTestTenant));
    EXPECT_EQ(raw("SELECT object_id FROM local_cache_entry"), (QList<QStringList>{{"1234567890123"}}));
}

TEST_F(LocalCacheDatabaseTest, StagingRefusesInvalidChangesAndLeavesTheStageUnchanged) {
    open();
    awaitTask(_db->stageIncrementalPage({databaseTestUpsert(5, "unit", "a")}, LocalCacheSource::tenant,
                                        databaseTestTenant));
    LocalCacheStageEntry mismatch = databaseTestUpsert(6, "unit", "b");
    mismatch.objectId = QStringLiteral("c");
    LocalCacheStageEntry evictWithPayload = databaseTestEvict(6, "unit", "b");
    evictWithPayload.payload = databaseTestPayload("b");
    LocalCacheStageEntry upsertWithout = databaseTestUpsert(6, "unit", "b");
    upsertWithout.payload.reset();
    struct Case {
        const char* label;
        LocalCacheStageEntry bad;
        QString message;
        bool argument;
    };
    const std::vector<Case> cases{
        {"id mismatch", mismatch, QStringLiteral("Payload ID does not match the change index"), false},
        {"evict with payload", evictWithPayload, QStringLiteral("An evict must not carry a payload"), true},
        {"upsert without payload", upsertWithout, QStringLiteral("An upsert requires a payload"), true},
        {"revision 0", databaseTestUpsert(0, "unit", "b"), QStringLiteral("Invalid local-cache stage entry"),
         true},
        {"empty namespace", databaseTestEvict(6, "", "b"), QStringLiteral("Invalid local-cache stage entry"),
         true},
        {"empty id", databaseTestEvict(6, "unit", ""), QStringLiteral("Invalid local-cache stage entry"),
         true},
    };
    for (const Case& c : cases) {
        const auto run = [&] {
            awaitTask(_db->stageIncrementalPage({databaseTestEvict(6, "unit", "z"), c.bad},
                                                LocalCacheSource::tenant, databaseTestTenant));
        };
        const QString message =
            c.argument ? databaseTestMessage<ArgumentError>(run) : databaseTestMessage<StateError>(run);
        EXPECT_EQ(message, c.message) << c.label;
    }
    EXPECT_EQ(
        raw("SELECT tenant_id, source, revision, namespace, object_id, operation FROM local_cache_stage"),
        (QList<QStringList>{{"7", "tenant", "5", "unit", "a", "upsert"}}));
    EXPECT_EQ(raw("SELECT payload_json FROM local_cache_stage"),
              (QList<QStringList>{{R"({"id":"a","sts":"Y","name":"x","tenantId":7})"}}));
}

TEST_F(LocalCacheDatabaseTest, MergingAppliesStagedChangesUpToTheSafeCursor) {
    open();
    EXPECT_EQ(databaseTestMessage<StateError>(
                  [&] { awaitTask(_db->mergeSafeCursor(1, LocalCacheSource::tenant, databaseTestTenant)); }),
              u"No active local-cache generation for tenant");
    prepareReadyTenant({"u1", "u2", "u3"});
    awaitTask(_db->stageIncrementalPage(
        {databaseTestUpsert(21, "unit", "u4", "四"), databaseTestEvict(22, "unit", "u1"),
         databaseTestUpsert(23, "material", "i1", "料"), databaseTestUpsert(30, "unit", "u5")},
        LocalCacheSource::tenant, databaseTestTenant));
    // A master change does not leak into the tenant lane's merge.
    awaitTask(_db->stageIncrementalPage({databaseTestUpsert(11, "user", "m1")}, LocalCacheSource::master,
                                        databaseTestTenant));

    // Safe cursor 19 is below the stored 20: refused, nothing changes.
    EXPECT_EQ(databaseTestMessage<StateError>(
                  [&] { awaitTask(_db->mergeSafeCursor(19, LocalCacheSource::tenant, databaseTestTenant)); }),
              u"A local-cache cursor cannot move backwards");
    EXPECT_EQ(raw("SELECT COUNT(*) FROM local_cache_stage"), (QList<QStringList>{{"5"}}));

    _clock.advance(std::chrono::milliseconds(5));
    const LocalCacheAppliedBatch batch =
        awaitTask(_db->mergeSafeCursor(25, LocalCacheSource::tenant, databaseTestTenant));
    ASSERT_EQ(batch.upserts.size(), 2u);
    EXPECT_EQ(batch.upserts[0].first, u"unit");
    EXPECT_EQ(databaseTestRecordIds(batch.upserts[0].second), QStringList{"u4:四"});
    EXPECT_EQ(batch.upserts[1].first, u"material");
    EXPECT_EQ(databaseTestRecordIds(batch.upserts[1].second), QStringList{"i1:料"});
    ASSERT_EQ(batch.evictions.size(), 1u);
    EXPECT_EQ(batch.evictions[0], (std::pair<QString, QStringList>{"unit", {"u1"}}));

    EXPECT_EQ(payloadIds(QStringLiteral("unit")), (QStringList{"u2", "u3", "u4"}));
    EXPECT_EQ(payloadIds(QStringLiteral("material")), QStringList{"i1"});
    EXPECT_EQ(awaitTask(_db->readCursorPair(databaseTestTenant)), (LocalCacheCursorPair{10, 25}));
    EXPECT_EQ(raw("SELECT updated_at FROM local_cache_cursor WHERE source = 'tenant'"),
              (QList<QStringList>{{"1767225600128"}}));
    EXPECT_EQ(raw("SELECT source, revision FROM local_cache_stage ORDER BY source"),
              (QList<QStringList>{{"master", "11"}, {"tenant", "30"}}));

    // An equal cursor is accepted and applies what is staged at or below it (nothing).
    const auto again = awaitTask(_db->mergeSafeCursor(25, LocalCacheSource::tenant, databaseTestTenant));
    EXPECT_TRUE(again.isEmpty());
    EXPECT_EQ(awaitTask(_db->readCursorPair(databaseTestTenant)), (LocalCacheCursorPair{10, 25}));
}

TEST_F(LocalCacheDatabaseTest, TheLastChangeOfAnObjectDecidesItsSide) {
    open();
    prepareReadyTenant({"a", "b"});
    awaitTask(_db->stageIncrementalPage(
        {databaseTestUpsert(21, "unit", "a", "new a"), databaseTestEvict(22, "unit", "a"),
         databaseTestEvict(21, "unit", "b"), databaseTestUpsert(22, "unit", "b", "new b")},
        LocalCacheSource::tenant, databaseTestTenant));
    const auto batch = awaitTask(_db->mergeSafeCursor(22, LocalCacheSource::tenant, databaseTestTenant));
    ASSERT_EQ(batch.upserts.size(), 1u);
    EXPECT_EQ(databaseTestRecordIds(batch.upserts[0].second), QStringList{"b:new b"});
    ASSERT_EQ(batch.evictions.size(), 1u);
    EXPECT_EQ(batch.evictions[0].second, QStringList{"a"});
    const auto units = awaitTask(_db->readActivePayloads(databaseTestTenant, QStringLiteral("unit")));
    ASSERT_EQ(units.size(), 1);
    EXPECT_EQ(units[0].value(u"name").toString(), u"new b");
}

TEST_F(LocalCacheDatabaseTest, AFailedMergeRollsBackEveryChangeOfTheBatch) {
    open();
    prepareReadyTenant({"a"});
    awaitTask(
        _db->stageIncrementalPage({databaseTestUpsert(21, "unit", "n1"), databaseTestEvict(22, "unit", "a")},
                                  LocalCacheSource::tenant, databaseTestTenant));
    rawExec("INSERT INTO local_cache_stage VALUES (7, 'tenant', 23, 'unit', 'n2', 'upsert', NULL)");
    EXPECT_EQ(databaseTestMessage<StateError>(
                  [&] { awaitTask(_db->mergeSafeCursor(23, LocalCacheSource::tenant, databaseTestTenant)); }),
              u"Staged upsert has no payload");
    rawExec("UPDATE local_cache_stage SET operation = 'touch', payload_json = '{}' WHERE revision = 23");
    EXPECT_EQ(databaseTestMessage<StateError>(
                  [&] { awaitTask(_db->mergeSafeCursor(23, LocalCacheSource::tenant, databaseTestTenant)); }),
              u"Unknown local-cache operation: touch");
    rawExec(
        "UPDATE local_cache_stage SET operation = 'upsert', "
        "payload_json = '{\"id\":\"other\",\"sts\":\"Y\"}' WHERE revision = 23");
    EXPECT_EQ(databaseTestMessage<StateError>(
                  [&] { awaitTask(_db->mergeSafeCursor(23, LocalCacheSource::tenant, databaseTestTenant)); }),
              u"Staged payload ID does not match object ID");
    // A payload that its record cannot read (a number where a text belongs).
    rawExec(
        "UPDATE local_cache_stage SET payload_json = '{\"id\":\"n2\",\"sts\":\"Y\",\"name\":5}' "
        "WHERE revision = 23");
    EXPECT_THROW(awaitTask(_db->mergeSafeCursor(23, LocalCacheSource::tenant, databaseTestTenant)),
                 FormatException);
    EXPECT_EQ(payloadIds(QStringLiteral("unit")), QStringList{"a"});
    EXPECT_EQ(awaitTask(_db->readCursorPair(databaseTestTenant)), (LocalCacheCursorPair{10, 20}));
    EXPECT_EQ(raw("SELECT COUNT(*) FROM local_cache_stage"), (QList<QStringList>{{"3"}}));
}

TEST_F(LocalCacheDatabaseTest, ActivationResetsCursorsAndDropsTheStage) {
    open();
    prepareReadyTenant({"a"});
    awaitTask(_db->stageIncrementalPage({databaseTestUpsert(40, "unit", "late")}, LocalCacheSource::tenant,
                                        databaseTestTenant));
    awaitTask(_db->mergeSafeCursor(30, LocalCacheSource::tenant, databaseTestTenant));
    const qint64 g = awaitTask(_db->beginFullGeneration(databaseTestTenant));
    awaitTask(
        _db->writeFullPage(g, QStringLiteral("unit"), {databaseTestPayload("fresh")}, databaseTestTenant));
    // The activation's cursors are not compared with the stored ones.
    awaitTask(_db->activateFullGeneration(g, 4, 25, databaseTestTenant));
    EXPECT_EQ(awaitTask(_db->readCursorPair(databaseTestTenant)), (LocalCacheCursorPair{4, 25}));
    EXPECT_TRUE(raw("SELECT * FROM local_cache_stage").isEmpty());
    EXPECT_EQ(payloadIds(QStringLiteral("unit")), QStringList{"fresh"});
    EXPECT_EQ(raw("SELECT DISTINCT generation FROM local_cache_entry"),
              (QList<QStringList>{{QString::number(g)}}));
}

TEST_F(LocalCacheDatabaseTest, ARestartReusesTheStoredCache) {
    open();
    prepareReadyTenant({"a", "b"});
    closeDatabase();
    _db = awaitTask(openApplicationLocalCacheDatabase(_path));
    EXPECT_EQ(awaitTask(_db->readState(databaseTestTenant))->activeGeneration, 1);
    EXPECT_EQ(awaitTask(_db->readCursorPair(databaseTestTenant)), (LocalCacheCursorPair{10, 20}));
    EXPECT_EQ(payloadIds(QStringLiteral("unit")), (QStringList{"a", "b"}));
    EXPECT_TRUE(QDir(_dir.path()).entryList({"*.corrupt.*"}).isEmpty());
}

TEST_F(LocalCacheDatabaseTest, TheApplicationDatabaseCreatesItsFolder) {
    const QString nested = _dir.filePath(QStringLiteral("Documents/Tarno/local-cache.sqlite"));
    auto db = awaitTask(openApplicationLocalCacheDatabase(nested));
    EXPECT_TRUE(QFile::exists(nested));
    awaitTask(db->close());
}
