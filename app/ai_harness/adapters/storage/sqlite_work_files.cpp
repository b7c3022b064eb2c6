#include "ai_harness/adapters/storage/sqlite_work_repository.h"

#include "ai_harness/core/work_records.h"
#include "utils/errors.h"
#include "utils/json_reader.h"
#include "utils/json_writer.h"
#include "utils/sqlite/sqlite_database.h"

// The database side of generated files: the rows that say which bytes a call produced and
// whether they may be seen.

namespace {

constexpr const char* kSqliteWorkFilesColumns =
    "work_id, turn_id, call_id, output_ordinal, reference, storage_key, display_name, digest, format, "
    "byte_count, "
    "state";

SqliteStatement sqliteWorkFilesPrepare(SqliteConnection& c, const WorkStoragePartition& p,
                                       const QByteArray& sql) {
    SqliteStatement s = c.prepare(sql.constData());
    s.bind(1, p.userId).bind(2, p.tenantId).bind(3, p.clientInstanceId);
    return s;
}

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
    SqliteStatement s = sqliteWorkFilesPrepare(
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
    SqliteStatement select = sqliteWorkFilesPrepare(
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
    SqliteStatement settle = sqliteWorkFilesPrepare(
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
        sqliteWorkFilesPrepare(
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
        SqliteStatement rows =
            sqliteWorkFilesPrepare(c, p,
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
