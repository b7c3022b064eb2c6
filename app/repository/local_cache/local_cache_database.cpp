#include "repository/local_cache/local_cache_database.h"

#include "repository/local_cache/local_cache_record_decoder.h"
#include "utils/app_clock.h"
#include "utils/errors.h"
#include "utils/json_reader.h"
#include "utils/json_writer.h"
#include "utils/sqlite/sqlite_database.h"
#include "utils/sqlite/sqlite_files.h"

#include <sqlite3.h>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// Raised when "PRAGMA quick_check(1)" does not answer one row "ok".
class LocalCacheIntegrityException : public std::runtime_error {
public:
    LocalCacheIntegrityException() : std::runtime_error("Local-cache database failed its integrity check") {}
};

const char* const localCacheDatabaseCreateStatements[] = {
    "CREATE TABLE local_cache_state ("
    "tenant_id INTEGER NOT NULL PRIMARY KEY, "
    "schema_version INTEGER NOT NULL, "
    "active_generation INTEGER NOT NULL, "
    "inactive_generation INTEGER, "
    "updated_at INTEGER NOT NULL)",
    "CREATE TABLE local_cache_cursor ("
    "tenant_id INTEGER NOT NULL, "
    "source TEXT NOT NULL, "
    "cursor INTEGER NOT NULL, "
    "updated_at INTEGER NOT NULL, "
    "PRIMARY KEY (tenant_id, source))",
    "CREATE TABLE local_cache_entry ("
    "tenant_id INTEGER NOT NULL, "
    "generation INTEGER NOT NULL, "
    "namespace TEXT NOT NULL, "
    "object_id TEXT NOT NULL, "
    "payload_json TEXT NOT NULL, "
    "PRIMARY KEY (tenant_id, generation, namespace, object_id))",
    "CREATE TABLE local_cache_stage ("
    "tenant_id INTEGER NOT NULL, "
    "source TEXT NOT NULL, "
    "revision INTEGER NOT NULL, "
    "namespace TEXT NOT NULL, "
    "object_id TEXT NOT NULL, "
    "operation TEXT NOT NULL, "
    "payload_json TEXT, "
    "PRIMARY KEY (tenant_id, source, revision, namespace, object_id))",
    "CREATE INDEX local_cache_stage_merge_idx ON local_cache_stage "
    "(tenant_id, source, revision, namespace, object_id)",
};

struct LocalCacheDatabaseStateRow {
    qint64 schemaVersion = 0;
    qint64 activeGeneration = 0;
    std::optional<qint64> inactiveGeneration;
};

// The tenant's state row; the four numbers must be integers (the inactive one may be NULL).
std::optional<LocalCacheDatabaseStateRow> localCacheDatabaseReadStateRow(SqliteConnection& c,
                                                                         qint64 tenantId) {
    SqliteStatement s = c.prepare(
        "SELECT tenant_id, schema_version, active_generation, inactive_generation "
        "FROM local_cache_state WHERE tenant_id = ?");
    s.bind(1, tenantId);
    if (!s.step())
        return std::nullopt;
    for (int column : {0, 1, 2}) {
        if (!s.isInteger(column))
            throw StateError(QStringLiteral("Invalid local-cache state row"));
    }
    if (!s.isNull(3) && !s.isInteger(3))
        throw StateError(QStringLiteral("Invalid local-cache state row"));
    LocalCacheDatabaseStateRow row;
    row.schemaVersion = s.integer(1);
    row.activeGeneration = s.integer(2);
    if (!s.isNull(3))
        row.inactiveGeneration = s.integer(3);
    return row;
}

qint64 localCacheDatabaseReadCursor(SqliteConnection& c, qint64 tenantId, LocalCacheSource source) {
    SqliteStatement s = c.prepare("SELECT cursor FROM local_cache_cursor WHERE tenant_id = ? AND source = ?");
    s.bind(1, tenantId).bind(2, localCacheSources().name(source));
    return s.step() ? s.integer(0) : 0;
}

void localCacheDatabaseWriteCursor(SqliteConnection& c, qint64 tenantId, LocalCacheSource source,
                                   qint64 cursor, qint64 now) {
    SqliteStatement s = c.prepare(
        "INSERT OR REPLACE INTO local_cache_cursor (tenant_id, source, cursor, updated_at) VALUES (?, ?, ?, "
        "?)");
    s.bind(1, tenantId).bind(2, localCacheSources().name(source)).bind(3, cursor).bind(4, now);
    s.execute();
}

void localCacheDatabaseRequireInactiveGeneration(SqliteConnection& c, qint64 tenantId, qint64 generation) {
    SqliteStatement s = c.prepare("SELECT inactive_generation FROM local_cache_state WHERE tenant_id = ?");
    s.bind(1, tenantId);
    if (!s.step() || s.isNull(0) || s.integer(0) != generation)
        throw StateError(QStringLiteral("Generation is not the inactive tenant generation"));
}

// The payload's "id" as text, as the server's JSON gives it.
QString localCacheDatabaseIdText(const JsonValue& id) {
    switch (id.type()) {
        case JsonValue::Type::Null:
            return {};
        case JsonValue::Type::String:
            return id.toString();
        case JsonValue::Type::Number:
            return id.toNumber().text();
        case JsonValue::Type::Bool:
            return id.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        default:
            return JsonWriter::write(id);
    }
}

// Runs `work(begin, end)` over [0, count) in slices on the worker and the shared pool,
// for the pure per-row work of a bulk step (JSON text, checks, decoding). Statements
// stay on the worker. The failure of the lowest row wins, as in a sequential loop.
template <class Work>
void localCacheDatabaseInSlices(qsizetype count, Work work) {
    constexpr qsizetype minimumSlice = 1024;
    const qsizetype threads = std::max(1, QThread::idealThreadCount());
    const qsizetype slice = std::max(minimumSlice, (count + threads - 1) / threads);
    struct Failure {
        qsizetype row = -1;
        std::exception_ptr error;
    };
    std::vector<Failure> failures(static_cast<size_t>((count + slice - 1) / slice));
    const auto runSlice = [&](qsizetype index) {
        const qsizetype begin = index * slice;
        const qsizetype end = std::min(count, begin + slice);
        for (qsizetype row = begin; row < end; ++row) {
            try {
                work(row);
            } catch (...) {
                failures[static_cast<size_t>(index)] = Failure{row, std::current_exception()};
                return;
            }
        }
    };
    QList<QFuture<void>> others;
    for (qsizetype index = 1; index < static_cast<qsizetype>(failures.size()); ++index)
        others.append(QtConcurrent::run([&runSlice, index] { runSlice(index); }));
    if (!failures.empty())
        runSlice(0);
    for (QFuture<void>& other : others)
        other.waitForFinished();
    for (const Failure& failure : failures) {
        if (failure.error)
            std::rethrow_exception(failure.error);
    }
}

}  // namespace

const QList<LocalCacheRecord>* LocalCacheAppliedBatch::upsertsOf(const QString& namespace_) const {
    for (const auto& [name, records] : upserts) {
        if (name == namespace_)
            return &records;
    }
    return nullptr;
}

const QStringList* LocalCacheAppliedBatch::evictionsOf(const QString& namespace_) const {
    for (const auto& [name, ids] : evictions) {
        if (name == namespace_)
            return &ids;
    }
    return nullptr;
}

LocalCacheDatabase::LocalCacheDatabase(QString path, Options options)
    : _path(std::move(path)), _options(std::move(options)), _db(std::make_unique<SqliteDatabase>()) {
    if (!_options.clock)
        _options.clock = &AppClock::system();
    if (!_options.decoder)
        _options.decoder = defaultLocalCacheRecordDecoder();
}

LocalCacheDatabase::~LocalCacheDatabase() = default;

qint64 LocalCacheDatabase::nowMs() const {
    return _options.clock->now().toMSecsSinceEpoch();
}

QCoro::Task<std::unique_ptr<LocalCacheDatabase>> LocalCacheDatabase::open(QString path, Options options) {
    std::unique_ptr<LocalCacheDatabase> database(new LocalCacheDatabase(path, std::move(options)));
    const int busyTimeout = database->_options.busyTimeoutMs;
    auto job = [path, busyTimeout](SqliteConnection& c) {
        c.open(path);
        c.setBusyTimeout(busyTimeout);
        c.exec("PRAGMA foreign_keys = ON");
        // The cache can always be rebuilt from the server, so WAL with normal syncs is
        // durable enough and keeps one commit per page cheap.
        SqliteStatement journal = c.prepare("PRAGMA journal_mode = WAL");
        journal.execute();
        c.exec("PRAGMA synchronous = NORMAL");
        // Snapshot pages of thousands of rows touch two B-trees per row; a larger page
        // cache keeps their inner pages in memory.
        c.exec("PRAGMA cache_size = -32768");
        // A rebuild commits one transaction per page; checkpointing (with its sync) every
        // 4 MB of log would sync the file dozens of times per rebuild.
        c.exec("PRAGMA wal_autocheckpoint = 16384");
        const qint64 version = c.userVersion();
        if (version >= LocalCacheDatabase::schemaVersion)
            return;
        c.exec("BEGIN IMMEDIATE");
        try {
            if (version == 0) {
                for (const char* statement : localCacheDatabaseCreateStatements)
                    c.exec(statement);
            } else if (version < 2) {
                c.exec("ALTER TABLE local_cache_state ADD COLUMN inactive_generation INTEGER");
            }
            c.setUserVersion(LocalCacheDatabase::schemaVersion);
            c.exec("COMMIT");
        } catch (...) {
            if (c.inTransaction())
                c.exec("ROLLBACK");
            throw;
        }
    };
    co_await database->_db->execute(std::move(job));
    co_return database;
}

QCoro::Task<> LocalCacheDatabase::verifyIntegrity() {
    const bool ok = co_await _db->execute([](SqliteConnection& c) { return sqliteQuickCheckPasses(c); });
    if (!ok)
        throw LocalCacheIntegrityException();
}

bool LocalCacheDatabase::isRecoverableDatabaseError(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const LocalCacheIntegrityException&) {
        return true;
    } catch (const SqliteException& e) {
        const int primary = e.primaryResultCode();
        if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB)
            return true;
        const QString text = e.message().toLower();
        for (const char* marker :
             {"database disk image is malformed", "file is not a database", "not a database",
              "no such table: local_cache_", "duplicate column name: inactive_generation"}) {
            if (text.contains(QLatin1String(marker)))
                return true;
        }
        return false;
    } catch (...) {
        return false;
    }
}

QCoro::Task<std::unique_ptr<LocalCacheDatabase>> LocalCacheDatabase::openRecovering(QString path,
                                                                                    Options options) {
    std::unique_ptr<LocalCacheDatabase> database;
    std::exception_ptr failure;
    try {
        database = co_await open(path, options);
        co_await database->verifyIntegrity();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return std::move(database);
    // Closes the file (and joins its worker) before it is moved aside.
    database.reset();
    if (!isRecoverableDatabaseError(failure))
        std::rethrow_exception(failure);
    AppClock& clock = options.clock ? *options.clock : AppClock::system();
    quarantineSqliteFiles(path, clock.now().toMSecsSinceEpoch());
    std::unique_ptr<LocalCacheDatabase> fresh = co_await open(path, options);
    co_await fresh->verifyIntegrity();
    co_return std::move(fresh);
}

QCoro::Task<> LocalCacheDatabase::close() {
    co_await _db->execute([](SqliteConnection& c) { c.close(); });
}

QString LocalCacheDatabase::validateActivePayload(const QString& namespace_, const JsonObject& payload,
                                                  qint64 tenantId) {
    const QString id = localCacheDatabaseIdText(payload.value(u"id"));
    if (id.isEmpty())
        throw StateError(QStringLiteral("Local-cache payload has no ID"));
    const JsonValue& sts = payload.value(u"sts");
    if (!sts.isString() || sts.toString() != u"Y")
        throw StateError(QStringLiteral("Only active payloads may be persisted"));
    const JsonValue& owner = payload.value(u"tenantId");
    if (!owner.isNull() && (!owner.isNumber() || owner.toNumber().toInt() != tenantId))
        throw StateError(QStringLiteral("Local-cache payload belongs to another tenant"));
    if (!LocalCacheNamespaceCatalog::isDecodable(namespace_))
        throw UnsupportedError(QStringLiteral("Unsupported namespace: ") + namespace_);
    return id;
}

QCoro::Task<std::optional<LocalCacheState>> LocalCacheDatabase::readState(qint64 tenantId) {
    auto job = [tenantId](SqliteConnection& c) -> std::optional<LocalCacheState> {
        const auto row = localCacheDatabaseReadStateRow(c, tenantId);
        if (!row)
            return std::nullopt;
        return LocalCacheState{row->schemaVersion, row->activeGeneration};
    };
    co_return co_await _db->execute(std::move(job));
}

QCoro::Task<LocalCacheCursorPair> LocalCacheDatabase::readCursorPair(qint64 tenantId) {
    // Two separate reads, as a reader outside a transaction.
    auto readMaster = [tenantId](SqliteConnection& c) {
        return localCacheDatabaseReadCursor(c, tenantId, LocalCacheSource::master);
    };
    auto readTenant = [tenantId](SqliteConnection& c) {
        return localCacheDatabaseReadCursor(c, tenantId, LocalCacheSource::tenant);
    };
    const qint64 master = co_await _db->execute(std::move(readMaster));
    const qint64 tenant = co_await _db->execute(std::move(readTenant));
    co_return LocalCacheCursorPair{master, tenant};
}

QCoro::Task<QList<JsonObject>> LocalCacheDatabase::readActivePayloads(qint64 tenantId, QString namespace_) {
    auto job = [tenantId, namespace_](SqliteConnection& c) {
        QList<JsonObject> payloads;
        const auto row = localCacheDatabaseReadStateRow(c, tenantId);
        if (!row || row->activeGeneration <= 0)
            return payloads;
        SqliteStatement s = c.prepare(
            "SELECT payload_json FROM local_cache_entry "
            "WHERE tenant_id = ? AND generation = ? AND namespace = ? ORDER BY object_id");
        s.bind(1, tenantId).bind(2, row->activeGeneration).bind(3, namespace_);
        while (s.step()) {
            const QByteArrayView text = s.utf8(0);
            payloads.append(JsonReader::parse(QByteArray(text.data(), text.size())).toObject());
        }
        return payloads;
    };
    co_return co_await _db->execute(std::move(job));
}

QCoro::Task<LocalCacheDatabase::DecodedPayloads> LocalCacheDatabase::readActiveRecords(qint64 tenantId,
                                                                                       QString namespace_) {
    RecordDecoder decoder = _options.decoder;
    auto job = [tenantId, namespace_, decoder](SqliteConnection& c) {
        DecodedPayloads out;
        const auto row = localCacheDatabaseReadStateRow(c, tenantId);
        if (!row || row->activeGeneration <= 0)
            return out;
        SqliteStatement s = c.prepare(
            "SELECT payload_json FROM local_cache_entry "
            "WHERE tenant_id = ? AND generation = ? AND namespace = ? ORDER BY object_id");
        s.bind(1, tenantId).bind(2, row->activeGeneration).bind(3, namespace_);
        std::vector<QByteArray> texts;
        while (s.step()) {
            const QByteArrayView text = s.utf8(0);
            texts.emplace_back(text.data(), text.size());
        }
        // Parsing and decoding are pure: they run in slices beside the worker.
        const auto started = std::chrono::steady_clock::now();
        std::vector<LocalCacheRecord> records(texts.size());
        localCacheDatabaseInSlices(static_cast<qsizetype>(texts.size()), [&](qsizetype row) {
            const size_t i = static_cast<size_t>(row);
            records[i] = decoder(namespace_, JsonReader::parse(texts[i]).toObject());
        });
        out.records = QList<LocalCacheRecord>(records.begin(), records.end());
        out.decodeTime =
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
        return out;
    };
    co_return co_await _db->execute(std::move(job));
}

QCoro::Task<qint64> LocalCacheDatabase::beginFullGeneration(qint64 tenantId) {
    const qint64 now = nowMs();
    SqliteTransaction tx = co_await _db->begin();
    auto job = [tenantId, now](SqliteConnection& c) {
        const auto row = localCacheDatabaseReadStateRow(c, tenantId);
        const qint64 active = row ? row->activeGeneration : 0;
        const qint64 inactive = row && row->inactiveGeneration ? *row->inactiveGeneration : 0;
        const qint64 next = (active > inactive ? active : inactive) + 1;
        if (active > 0) {
            SqliteStatement drop =
                c.prepare("DELETE FROM local_cache_entry WHERE tenant_id = ? AND generation != ?");
            drop.bind(1, tenantId).bind(2, active);
            drop.execute();
        } else {
            SqliteStatement drop = c.prepare("DELETE FROM local_cache_entry WHERE tenant_id = ?");
            drop.bind(1, tenantId);
            drop.execute();
        }
        SqliteStatement state = c.prepare(
            "INSERT OR REPLACE INTO local_cache_state "
            "(tenant_id, schema_version, active_generation, inactive_generation, updated_at) VALUES (?, 1, "
            "?, ?, ?)");
        state.bind(1, tenantId).bind(2, active).bind(3, next).bind(4, now);
        state.execute();
        SqliteStatement clear =
            c.prepare("DELETE FROM local_cache_entry WHERE tenant_id = ? AND generation = ?");
        clear.bind(1, tenantId).bind(2, next);
        clear.execute();
        return next;
    };
    const qint64 generation = co_await tx.run(std::move(job));
    co_await tx.commit();
    co_return generation;
}

QCoro::Task<> LocalCacheDatabase::writeFullPage(qint64 generation, QString namespace_,
                                                QList<JsonObject> payloads, qint64 tenantId,
                                                QList<QByteArray> texts) {
    if (!texts.isEmpty() && texts.size() != payloads.size())
        throw ArgumentError(QStringLiteral("Local-cache payload texts do not match the payloads"));
    SqliteTransaction tx = co_await _db->begin();
    auto job = [generation, namespace_, payloads = std::move(payloads), texts = std::move(texts),
                tenantId](SqliteConnection& c) {
        localCacheDatabaseRequireInactiveGeneration(c, tenantId, generation);
        // Check and encode the whole page first, in slices beside the worker; the first
        // bad payload fails it all.
        std::vector<std::pair<QString, QByteArray>> rows(static_cast<size_t>(payloads.size()));
        localCacheDatabaseInSlices(payloads.size(), [&](qsizetype row) {
            const JsonObject& payload = payloads[row];
            // A payload that came in its canonical text is stored as it came.
            const bool asSent = !texts.isEmpty() && !texts[row].isNull();
            rows[static_cast<size_t>(row)] = {
                LocalCacheDatabase::validateActivePayload(namespace_, payload, tenantId),
                asSent ? texts[row] : JsonWriter::writeUtf8(payload)};
        });
        SqliteStatement insert = c.prepare(
            "INSERT OR REPLACE INTO local_cache_entry (tenant_id, generation, namespace, object_id, "
            "payload_json) "
            "VALUES (?, ?, ?, ?, ?)");
        for (auto& [id, json] : rows) {
            insert.bind(1, tenantId)
                .bind(2, generation)
                .bind(3, namespace_)
                .bind(4, id)
                .bindUtf8(5, std::move(json));
            insert.execute();
            insert.reset();
        }
    };
    co_await tx.run(std::move(job));
    co_await tx.commit();
}

QCoro::Task<> LocalCacheDatabase::activateFullGeneration(qint64 generation, qint64 masterCursor,
                                                         qint64 tenantCursor, qint64 tenantId) {
    const qint64 now = nowMs();
    SqliteTransaction tx = co_await _db->begin();
    auto job = [generation, masterCursor, tenantCursor, tenantId, now](SqliteConnection& c) {
        localCacheDatabaseRequireInactiveGeneration(c, tenantId, generation);
        SqliteStatement state = c.prepare(
            "UPDATE local_cache_state SET active_generation = ?, inactive_generation = NULL, updated_at = ? "
            "WHERE tenant_id = ?");
        state.bind(1, generation).bind(2, now).bind(3, tenantId);
        state.execute();
        localCacheDatabaseWriteCursor(c, tenantId, LocalCacheSource::master, masterCursor, now);
        localCacheDatabaseWriteCursor(c, tenantId, LocalCacheSource::tenant, tenantCursor, now);
        SqliteStatement stage = c.prepare("DELETE FROM local_cache_stage WHERE tenant_id = ?");
        stage.bind(1, tenantId);
        stage.execute();
        SqliteStatement others =
            c.prepare("DELETE FROM local_cache_entry WHERE tenant_id = ? AND generation != ?");
        others.bind(1, tenantId).bind(2, generation);
        others.execute();
    };
    co_await tx.run(std::move(job));
    co_await tx.commit();
}

QCoro::Task<> LocalCacheDatabase::stageIncrementalPage(QList<LocalCacheStageEntry> changes,
                                                       LocalCacheSource source, qint64 tenantId) {
    if (changes.isEmpty())
        co_return;
    SqliteTransaction tx = co_await _db->begin();
    auto job = [changes = std::move(changes), source, tenantId](SqliteConnection& c) {
        struct Row {
            qint64 revision;
            QString namespace_;
            QString objectId;
            LocalCacheOperation operation;
            QByteArray payload;  // null for an evict
        };
        std::vector<Row> rows;
        rows.reserve(static_cast<size_t>(changes.size()));
        for (const LocalCacheStageEntry& change : changes) {
            if (change.revision < 1 || change.namespace_.isEmpty() || change.objectId.isEmpty())
                throw ArgumentError(QStringLiteral("Invalid local-cache stage entry"));
            QByteArray payload;
            if (change.operation == LocalCacheOperation::upsert) {
                if (!change.payload)
                    throw ArgumentError(QStringLiteral("An upsert requires a payload"));
                if (LocalCacheDatabase::validateActivePayload(change.namespace_, *change.payload, tenantId) !=
                    change.objectId)
                    throw StateError(QStringLiteral("Payload ID does not match the change index"));
                payload = JsonWriter::writeUtf8(*change.payload);
            } else if (change.payload) {
                throw ArgumentError(QStringLiteral("An evict must not carry a payload"));
            }
            rows.push_back(
                Row{change.revision, change.namespace_, change.objectId, change.operation, payload});
        }
        SqliteStatement insert = c.prepare(
            "INSERT OR REPLACE INTO local_cache_stage "
            "(tenant_id, source, revision, namespace, object_id, operation, payload_json) "
            "VALUES (?, ?, ?, ?, ?, ?, ?)");
        const QString sourceName = localCacheSources().name(source);
        for (Row& row : rows) {
            insert.bind(1, tenantId)
                .bind(2, sourceName)
                .bind(3, row.revision)
                .bind(4, row.namespace_)
                .bind(5, row.objectId)
                .bind(6, localCacheOperations().name(row.operation));
            if (row.operation == LocalCacheOperation::upsert)
                insert.bindUtf8(7, std::move(row.payload));
            else
                insert.bindNull(7);
            insert.execute();
            insert.reset();
        }
    };
    co_await tx.run(std::move(job));
    co_await tx.commit();
}

QCoro::Task<LocalCacheAppliedBatch> LocalCacheDatabase::mergeSafeCursor(qint64 safeCursor,
                                                                        LocalCacheSource source,
                                                                        qint64 tenantId) {
    const qint64 now = nowMs();
    RecordDecoder decoder = _options.decoder;
    SqliteTransaction tx = co_await _db->begin();
    auto job = [safeCursor, source, tenantId, now, decoder](SqliteConnection& c) {
        const auto row = localCacheDatabaseReadStateRow(c, tenantId);
        if (!row || row->activeGeneration <= 0)
            throw StateError(QStringLiteral("No active local-cache generation for tenant"));
        const qint64 active = row->activeGeneration;
        if (safeCursor < localCacheDatabaseReadCursor(c, tenantId, source))
            throw StateError(QStringLiteral("A local-cache cursor cannot move backwards"));
        const QString sourceName = localCacheSources().name(source);

        // Per namespace: upserted records by id in first-insertion order, and evicted ids.
        struct Upserts {
            QStringList order;
            QHash<QString, LocalCacheRecord> records;
        };
        struct Evictions {
            QStringList order;
            QSet<QString> ids;
        };
        QStringList upsertNamespaces;
        QStringList evictionNamespaces;
        QHash<QString, Upserts> upserts;
        QHash<QString, Evictions> evictions;

        SqliteStatement select = c.prepare(
            "SELECT namespace, object_id, operation, payload_json FROM local_cache_stage "
            "WHERE tenant_id = ? AND source = ? AND revision <= ? ORDER BY revision, namespace, object_id");
        select.bind(1, tenantId).bind(2, sourceName).bind(3, safeCursor);
        SqliteStatement upsert = c.prepare(
            "INSERT OR REPLACE INTO local_cache_entry (tenant_id, generation, namespace, object_id, "
            "payload_json) "
            "VALUES (?, ?, ?, ?, ?)");
        SqliteStatement evict = c.prepare(
            "DELETE FROM local_cache_entry WHERE tenant_id = ? AND generation = ? AND namespace = ? "
            "AND object_id = ?");
        while (select.step()) {
            const QString ns = select.text(0);
            const QString objectId = select.text(1);
            const QString operation = select.text(2);
            if (operation == u"upsert") {
                if (select.isNull(3))
                    throw StateError(QStringLiteral("Staged upsert has no payload"));
                const QByteArrayView text = select.utf8(3);
                QByteArray json(text.data(), text.size());
                const JsonObject payload = JsonReader::parse(json).toObject();
                if (LocalCacheDatabase::validateActivePayload(ns, payload, tenantId) != objectId)
                    throw StateError(QStringLiteral("Staged payload ID does not match object ID"));
                LocalCacheRecord record = decoder(ns, payload);
                upsert.bind(1, tenantId)
                    .bind(2, active)
                    .bind(3, ns)
                    .bind(4, objectId)
                    .bindUtf8(5, std::move(json));
                upsert.execute();
                upsert.reset();
                if (!upserts.contains(ns))
                    upsertNamespaces.append(ns);
                Upserts& u = upserts[ns];
                if (!u.records.contains(objectId))
                    u.order.append(objectId);
                u.records.insert(objectId, std::move(record));
                if (auto it = evictions.find(ns); it != evictions.end() && it->ids.remove(objectId))
                    it->order.removeOne(objectId);
            } else if (operation == u"evict") {
                evict.bind(1, tenantId).bind(2, active).bind(3, ns).bind(4, objectId);
                evict.execute();
                evict.reset();
                if (!evictions.contains(ns))
                    evictionNamespaces.append(ns);
                Evictions& e = evictions[ns];
                if (!e.ids.contains(objectId)) {
                    e.ids.insert(objectId);
                    e.order.append(objectId);
                }
                if (auto it = upserts.find(ns); it != upserts.end() && it->records.remove(objectId))
                    it->order.removeOne(objectId);
            } else {
                throw StateError(QStringLiteral("Unknown local-cache operation: ") + operation);
            }
        }
        localCacheDatabaseWriteCursor(c, tenantId, source, safeCursor, now);
        SqliteStatement drop =
            c.prepare("DELETE FROM local_cache_stage WHERE tenant_id = ? AND source = ? AND revision <= ?");
        drop.bind(1, tenantId).bind(2, sourceName).bind(3, safeCursor);
        drop.execute();

        LocalCacheAppliedBatch result;
        for (const QString& ns : upsertNamespaces) {
            const Upserts& u = upserts[ns];
            QList<LocalCacheRecord> records;
            records.reserve(u.order.size());
            for (const QString& id : u.order)
                records.append(u.records.value(id));
            result.upserts.emplace_back(ns, std::move(records));
        }
        for (const QString& ns : evictionNamespaces)
            result.evictions.emplace_back(ns, evictions[ns].order);
        return result;
    };
    LocalCacheAppliedBatch batch = co_await tx.run(std::move(job));
    co_await tx.commit();
    co_return batch;
}

QCoro::Task<std::unique_ptr<LocalCacheDatabase>> openApplicationLocalCacheDatabase(QString path) {
    // SQLite is linked in; only the folder may be missing on a first start.
    QDir().mkpath(QFileInfo(path).absolutePath());
    LocalCacheDatabase::Options options;
    co_return co_await LocalCacheDatabase::openRecovering(path, options);
}
