#include "ai_harness/adapters/storage/sqlite_work_repository.h"

#include "ai_harness/core/work_records.h"
#include "utils/errors.h"
#include "utils/json_reader.h"
#include "utils/json_writer.h"
#include "utils/sqlite/sqlite_database.h"

#include <limits>
#include <optional>

// The database side of generated files: the rows that say which bytes a call produced and
// whether they may be seen.

namespace {

constexpr const char* kSqliteWorkFilesColumns =
    "work_id, turn_id, call_id, output_ordinal, reference, storage_key, display_name, digest, format, "
    "byte_count, "
    "state";

WorkFileMetadata sqliteWorkFilesFromRow(const SqliteStatement& s) {
    WorkFileMetadata m;
    m.owner = WorkFileOwner{s.text(0), s.text(1), s.text(2), s.integer(3)};
    m.reference = s.text(4);
    m.storageKey = s.text(5);
    m.name = s.text(6);
    m.sha256 = s.text(7);
    const std::optional<WorkFileFormat> format = workFileFormats().fromName(s.text(8));
    const std::optional<WorkFileState> state = workFileStates().fromName(s.text(10));
    if (!format || !state)
        throw FormatException(QStringLiteral("Invalid generated file row"));
    m.format = *format;
    m.byteCount = s.integer(9);
    m.state = *state;
    return m;
}

}  // namespace

void SqliteWorkRepository::requireFileCallIn(SqliteConnection& c, const WorkStoragePartition& p,
                                             const QString& workId, const QString& turnId,
                                             const QString& callId) {
    SqliteStatement s = SqliteWorkRepository::partitionStatement(
        c, p,
        "SELECT k.status FROM work_capability_call AS k JOIN work_turn AS t ON t.user_id = k.user_id AND "
        "t.tenant_id = k.tenant_id AND t.client_instance_id = k.client_instance_id AND t.work_id = k.work_id "
        "AND "
        "t.turn_id = k.turn_id WHERE k.user_id = ? AND k.tenant_id = ? AND k.client_instance_id = ? AND "
        "k.work_id "
        "= ? AND k.turn_id = ? AND k.call_id = ? AND t.status = 'running' AND k.status = 'calling'");
    s.bind(4, workId).bind(5, turnId).bind(6, callId);
    qint64 rows = 0;
    while (s.step())
        ++rows;
    if (rows != 1)
        throw StateError(QStringLiteral("File owner is no longer active"));
}

QString SqliteWorkRepository::settleWorkFilesIn(SqliteConnection& c, const WorkStoragePartition& p,
                                                const QString& callId, const QString& output,
                                                WorkCapabilityCallStatus status, const QString& turnId,
                                                const QString& workId) {
    SqliteStatement select = SqliteWorkRepository::partitionStatement(
        c, p,
        QByteArray("SELECT ") + kSqliteWorkFilesColumns +
            " FROM work_file_result WHERE user_id = ? AND tenant_id = ? AND client_instance_id = ? AND "
            "work_id = ? "
            "AND turn_id = ? AND call_id = ? AND state IN ('staging', 'bytesReady') ORDER BY output_ordinal");
    select.bind(4, workId).bind(5, turnId).bind(6, callId);
    QList<WorkFileMetadata> files;
    while (select.step())
        files.append(sqliteWorkFilesFromRow(select));
    select = {};
    std::optional<JsonObject> object;
    try {
        const JsonValue decoded = JsonReader::parse(output);
        if (decoded.isObject())
            object = decoded.toObject();
    } catch (const FormatException&) {
        // Not JSON: no object to settle files in.
    }
    if (files.isEmpty()) {
        if (!object || !object->contains(u"files"))
            return output;
        object->remove(u"files");
        return JsonWriter::write(*object);
    }
    if (!object)
        throw FormatException(QStringLiteral("Expected file capability output"));
    object->remove(u"files");
    const bool succeeded = status == WorkCapabilityCallStatus::succeeded;
    if (succeeded) {
        requireFileCallIn(c, p, workId, turnId, callId);
        JsonArray receipts;
        for (const WorkFileMetadata& file : std::as_const(files)) {
            if (file.state != WorkFileState::bytesReady)
                throw StateError(QStringLiteral("File bytes are not ready"));
            receipts.append(file.receipt());
        }
        object->insert(QStringLiteral("files"), std::move(receipts));
    }
    SqliteStatement settle = SqliteWorkRepository::partitionStatement(
        c, p,
        "UPDATE work_file_result SET state = ?7 WHERE user_id = ?1 AND tenant_id = ?2 AND client_instance_id "
        "= ?3 AND "
        "work_id = ?4 AND turn_id = ?5 AND call_id = ?6 AND state IN ('staging', 'bytesReady')");
    settle.bind(4, workId).bind(5, turnId).bind(6, callId);
    settle.bind(7, succeeded ? "published" : "cleanupPending");
    settle.execute();
    return JsonWriter::write(*object);
}

QCoro::Task<QList<WorkFileMetadata>> SqliteWorkRepository::recoverWorkFiles() {
    SqliteTransaction transaction = co_await _database->begin();
    auto job = [p = _partition](SqliteConnection& c) {
        SqliteWorkRepository::partitionStatement(
            c, p,
            "UPDATE work_file_result SET state = 'cleanupPending' WHERE user_id = ?1 AND tenant_id = ?2 AND "
            "client_instance_id = ?3 AND state IN ('staging', 'bytesReady') AND NOT EXISTS (SELECT 1 FROM "
            "work_capability_call AS k JOIN work_turn AS t ON t.user_id = k.user_id AND t.tenant_id = "
            "k.tenant_id "
            "AND t.client_instance_id = k.client_instance_id AND t.work_id = k.work_id AND t.turn_id = "
            "k.turn_id "
            "WHERE k.user_id = ?1 AND k.tenant_id = ?2 AND k.client_instance_id = ?3 AND k.work_id = "
            "work_file_result.work_id AND k.turn_id = work_file_result.turn_id AND k.call_id = "
            "work_file_result.call_id AND k.status = 'calling' AND t.status = 'running')")
            .execute();
        SqliteStatement rows = SqliteWorkRepository::partitionStatement(
            c, p,
            QByteArray("SELECT ") + kSqliteWorkFilesColumns +
                " FROM work_file_result WHERE user_id = ? AND tenant_id = ? AND "
                "client_instance_id = ? AND state IN "
                "('cleanupPending', 'cleaned')");
        QList<WorkFileMetadata> settled;
        while (rows.step())
            settled.append(sqliteWorkFilesFromRow(rows));
        return settled;
    };
    QList<WorkFileMetadata> settled = co_await transaction.run(std::move(job));
    co_await transaction.commit();
    co_return settled;
}

namespace {

bool sqliteWorkFilesValidDigest(const QString& digest) {
    if (digest.size() != 64)
        return false;
    for (const QChar ch : digest) {
        if (!((ch >= u'0' && ch <= u'9') || (ch >= u'a' && ch <= u'f')))
            return false;
    }
    return true;
}

void sqliteWorkFilesBindOwner(SqliteStatement& s, const WorkFileOwner& owner) {
    s.bind(4, owner.workId).bind(5, owner.turnId).bind(6, owner.callId).bind(7, owner.outputOrdinal);
}

std::optional<WorkFileMetadata> sqliteWorkFilesFind(SqliteConnection& c, const WorkStoragePartition& p,
                                                    const WorkFileOwner& owner) {
    SqliteStatement s = SqliteWorkRepository::partitionStatement(
        c, p,
        QByteArray("SELECT ") + kSqliteWorkFilesColumns +
            " FROM work_file_result WHERE user_id = ? AND tenant_id = ? AND client_instance_id = ? AND "
            "work_id = ? AND turn_id = ? AND call_id = ? AND output_ordinal = ?");
    sqliteWorkFilesBindOwner(s, owner);
    if (!s.step())
        return std::nullopt;
    return sqliteWorkFilesFromRow(s);
}

}  // namespace

QCoro::Task<WorkFileMetadata> SqliteWorkRepository::reserveFile(WorkFileOwner owner, WorkFileFormat format,
                                                                QString displayName, qint64 byteCount,
                                                                QString digest, FileGuard guard) {
    if (owner.workId.isEmpty() || owner.turnId.isEmpty() || owner.callId.isEmpty() ||
        owner.outputOrdinal < 0 || byteCount <= 0 || !sqliteWorkFilesValidDigest(digest))
        throw ArgumentError(QStringLiteral("Invalid file owner or metadata"));
    SqliteTransaction transaction = co_await _database->begin();
    auto job = [p = _partition, owner, format, displayName, byteCount, digest](SqliteConnection& c) {
        if (std::optional<WorkFileMetadata> existing = sqliteWorkFilesFind(c, p, owner)) {
            const bool same = existing->format == format && existing->name == displayName &&
                              existing->byteCount == byteCount && existing->sha256 == digest;
            if (same &&
                (existing->state == WorkFileState::published || existing->state == WorkFileState::bytesReady))
                return *existing;
            throw StateError(QStringLiteral("File owner already reserved"));
        }
        requireFileCallIn(c, p, owner.workId, owner.turnId, owner.callId);
        SqliteStatement counter = SqliteWorkRepository::partitionStatement(
            c, p,
            "SELECT high_water FROM work_capability_reference_counter WHERE user_id = "
            "? AND tenant_id = ? AND client_instance_id = ? AND work_id = ? AND "
            "reference_kind = 'X' LIMIT 1");
        counter.bind(4, owner.workId);
        qint64 number = 1;
        if (counter.step()) {
            if (counter.integer(0) == std::numeric_limits<qint64>::max())
                throw StateError(QStringLiteral("File reference counter exhausted"));
            number = counter.integer(0) + 1;
        }
        counter = {};
        SqliteStatement high = SqliteWorkRepository::partitionStatement(
            c, p,
            "INSERT OR REPLACE INTO work_capability_reference_counter (user_id, "
            "tenant_id, client_instance_id, "
            "work_id, reference_kind, high_water) VALUES (?, ?, ?, ?, 'X', ?)");
        high.bind(4, owner.workId).bind(5, number);
        high.execute();
        WorkFileMetadata reserved;
        reserved.owner = owner;
        reserved.reference = QStringLiteral("X%1").arg(number);
        reserved.storageKey = secureIdentifier();
        reserved.name = displayName;
        reserved.sha256 = digest;
        reserved.format = format;
        reserved.byteCount = byteCount;
        reserved.state = WorkFileState::staging;
        SqliteStatement insert = SqliteWorkRepository::partitionStatement(
            c, p,
            "INSERT INTO work_file_result (user_id, tenant_id, client_instance_id, work_id, turn_id, "
            "call_id, "
            "output_ordinal, reference, storage_key, format, display_name, byte_count, digest, state) VALUES "
            "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'staging')");
        sqliteWorkFilesBindOwner(insert, owner);
        insert.bind(8, reserved.reference).bind(9, reserved.storageKey);
        insert.bind(10, workFileFormats().name(format)).bind(11, displayName);
        insert.bind(12, byteCount).bind(13, digest);
        insert.execute();
        return reserved;
    };
    WorkFileMetadata reserved = co_await transaction.run(std::move(job));
    co_await transaction.commit();
    if (reserved.state != WorkFileState::published)
        _fileGuards.insert(reserved.storageKey, std::move(guard));
    co_return reserved;
}

QCoro::Task<> SqliteWorkRepository::readyFile(WorkFileMetadata file) {
    SqliteTransaction transaction = co_await _database->begin();
    auto job = [p = _partition, file](SqliteConnection& c) {
        requireFileCallIn(c, p, file.owner.workId, file.owner.turnId, file.owner.callId);
        SqliteStatement s = SqliteWorkRepository::partitionStatement(
            c, p,
            "UPDATE work_file_result SET state = 'bytesReady' WHERE user_id = ? AND tenant_id = ? AND "
            "client_instance_id = ? AND work_id = ? AND turn_id = ? AND call_id = ? AND output_ordinal = ? "
            "AND "
            "storage_key = ? AND state = 'staging'");
        sqliteWorkFilesBindOwner(s, file.owner);
        s.bind(8, file.storageKey);
        s.execute();
        if (c.changes() != 1)
            throw StateError(QStringLiteral("File reservation revoked"));
    };
    co_await transaction.run(std::move(job));
    co_await transaction.commit();
}

QCoro::Task<> SqliteWorkRepository::abandonFile(WorkFileMetadata file) {
    auto job = [p = _partition, file](SqliteConnection& c) {
        SqliteStatement s = SqliteWorkRepository::partitionStatement(
            c, p,
            "UPDATE work_file_result SET state = 'cleanupPending' WHERE user_id = ? AND tenant_id = ? AND "
            "client_instance_id = ? AND work_id = ? AND turn_id = ? AND call_id = ? AND output_ordinal = ? "
            "AND "
            "storage_key = ? AND state IN ('staging', 'bytesReady')");
        sqliteWorkFilesBindOwner(s, file.owner);
        s.bind(8, file.storageKey);
        s.execute();
    };
    co_await _database->execute(std::move(job));
}

QCoro::Task<std::optional<WorkFileMetadata>> SqliteWorkRepository::findFile(WorkFileOwner owner) {
    auto job = [p = _partition, owner](SqliteConnection& c) { return sqliteWorkFilesFind(c, p, owner); };
    co_return co_await _database->execute(std::move(job));
}

QCoro::Task<std::optional<WorkFileMetadata>> SqliteWorkRepository::publishedFile(QString workId,
                                                                                 QString reference) {
    auto job = [p = _partition, workId, reference](SqliteConnection& c) -> std::optional<WorkFileMetadata> {
        // Joined with the work: a file of a deleted work is never found.
        SqliteStatement s = SqliteWorkRepository::partitionStatement(
            c, p,
            "SELECT f.work_id, f.turn_id, f.call_id, f.output_ordinal, f.reference, f.storage_key, "
            "f.display_name, f.digest, f.format, f.byte_count, f.state FROM work_file_result AS f JOIN "
            "agent_work AS w ON w.user_id = f.user_id AND w.tenant_id = f.tenant_id AND w.client_instance_id "
            "= "
            "f.client_instance_id AND w.work_id = f.work_id WHERE f.user_id = ? AND f.tenant_id = ? AND "
            "f.client_instance_id = ? AND f.work_id = ? AND f.reference = ? AND f.state = 'published' LIMIT "
            "1");
        s.bind(4, workId).bind(5, reference);
        if (!s.step())
            return std::nullopt;
        return sqliteWorkFilesFromRow(s);
    };
    co_return co_await _database->execute(std::move(job));
}

QCoro::Task<> SqliteWorkRepository::cleanedFile(WorkFileMetadata file) {
    auto job = [p = _partition, file](SqliteConnection& c) {
        SqliteStatement s = SqliteWorkRepository::partitionStatement(
            c, p,
            "UPDATE work_file_result SET state = 'cleaned' WHERE user_id = ? AND tenant_id = ? AND "
            "client_instance_id = ? AND work_id = ? AND turn_id = ? AND call_id = ? AND output_ordinal = ? "
            "AND "
            "storage_key = ? AND state = 'cleanupPending'");
        sqliteWorkFilesBindOwner(s, file.owner);
        s.bind(8, file.storageKey);
        s.execute();
    };
    co_await _database->execute(std::move(job));
    _fileGuards.remove(file.storageKey);
}

QStringList SqliteWorkRepository::publishedFileKeysIn(SqliteConnection& c, const WorkStoragePartition& p,
                                                      const QString& workId, const QString& turnId,
                                                      const QString& callId) {
    SqliteStatement s = SqliteWorkRepository::partitionStatement(
        c, p,
        "SELECT storage_key FROM work_file_result WHERE user_id = ? AND tenant_id = ? "
        "AND client_instance_id = ? AND work_id = ? AND turn_id = ? AND call_id = ? "
        "AND state = 'published' ORDER BY output_ordinal");
    s.bind(4, workId).bind(5, turnId).bind(6, callId);
    QStringList keys;
    while (s.step())
        keys.append(s.text(0));
    return keys;
}
