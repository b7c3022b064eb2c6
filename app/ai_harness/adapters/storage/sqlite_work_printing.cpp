#include "ai_harness/adapters/storage/sqlite_work_repository.h"

#include "ai_harness/core/capability_failure.h"
#include "ai_harness/core/work_input.h"
#include "ai_harness/core/work_records.h"
#include "utils/errors.h"
#include "utils/json_reader.h"
#include "utils/sqlite/sqlite_database.h"

// How far the direct prints of generated files got. A print cannot be taken back, so the store
// decides whether a call may print at all and never reports an unfinished print as done.

namespace {

constexpr const char* kSqliteWorkPrintingColumns =
    "work_id, turn_id, call_id, file_reference, file_digest, printer_digest, state";

WorkPrintAttempt sqliteWorkPrintingFromRow(const SqliteStatement& s, bool maySubmit = false) {
    WorkPrintAttempt a;
    a.workId = s.text(0);
    a.turnId = s.text(1);
    a.callId = s.text(2);
    a.fileReference = s.text(3);
    a.fileDigest = s.text(4);
    a.printerDigest = s.text(5);
    const std::optional<WorkPrintState> state = workPrintStates().fromName(s.text(6));
    if (!state)
        throw FormatException(QStringLiteral("Invalid print attempt row"));
    a.state = *state;
    a.maySubmit = maySubmit;
    return a;
}

std::optional<WorkPrintAttempt> sqliteWorkPrintingOfCall(SqliteConnection& c, const WorkStoragePartition& p,
                                                         const QString& workId, const QString& turnId,
                                                         const QString& callId) {
    SqliteStatement s = SqliteWorkRepository::partitionStatement(
        c, p,
        QByteArray("SELECT ") + kSqliteWorkPrintingColumns +
            " FROM work_print_attempt WHERE user_id = ? AND tenant_id = ? AND client_instance_id = ? AND "
            "work_id = ? AND turn_id = ? AND call_id = ?");
    s.bind(4, workId).bind(5, turnId).bind(6, callId);
    if (!s.step())
        return std::nullopt;
    return sqliteWorkPrintingFromRow(s);
}

CapabilityFailure sqliteWorkPrintingNotAsked() {
    return CapabilityFailure(QStringLiteral("invalid_arguments"));
}

}  // namespace

void SqliteWorkRepository::settlePrintIn(SqliteConnection& c, const WorkStoragePartition& p,
                                         const QString& workId, const QString& turnId, const QString& callId,
                                         WorkCapabilityCallStatus status) {
    // Only a print handed to the printing system is settled here; the call's outcome decides
    // whether the printer's report of success stands.
    SqliteStatement s = c.prepare(
        "UPDATE work_print_attempt SET state = CASE WHEN ?7 = 1 AND reported_success = 1 THEN "
        "'platformReportedSuccess' ELSE 'unknown' END WHERE user_id = ?1 AND tenant_id = ?2 AND "
        "client_instance_id "
        "= ?3 AND work_id = ?4 AND turn_id = ?5 AND call_id = ?6 AND state = 'submitting'");
    s.bind(1, p.userId).bind(2, p.tenantId).bind(3, p.clientInstanceId);
    s.bind(4, workId).bind(5, turnId).bind(6, callId);
    s.bind(7, qint64(status == WorkCapabilityCallStatus::succeeded ? 1 : 0));
    s.execute();
}

QCoro::Task<> SqliteWorkRepository::recoverPrintAttempts() {
    auto job = [p = _partition](SqliteConnection& c) {
        SqliteStatement s = c.prepare(
            "UPDATE work_print_attempt SET state = CASE state WHEN 'reserved' THEN 'notSubmitted' ELSE "
            "'unknown' END "
            "WHERE user_id = ? AND tenant_id = ? AND client_instance_id = ? AND state IN ('reserved', "
            "'submitting')");
        s.bind(1, p.userId).bind(2, p.tenantId).bind(3, p.clientInstanceId);
        s.execute();
    };
    co_await _database->execute(std::move(job));
}

QCoro::Task<WorkPrintAttempt> SqliteWorkRepository::reservePrintAttempt(
    QString callId, QString fileDigest, QString fileReference, QString printerDigest, bool reprint,
    QString turnId, QString userInstruction, QString workId) {
    SqliteTransaction transaction = co_await _database->begin();
    auto job = [p = _partition, callId, fileDigest, fileReference, printerDigest, reprint, turnId,
                userInstruction, workId](SqliteConnection& c) -> WorkPrintAttempt {
        // A retried call gets its own attempt back and must not print again.
        if (std::optional<WorkPrintAttempt> own = sqliteWorkPrintingOfCall(c, p, workId, turnId, callId)) {
            if (own->fileReference != fileReference || own->fileDigest != fileDigest ||
                own->printerDigest != printerDigest)
                throw StateError(QStringLiteral("Print owner mismatch"));
            return *own;
        }

        SqliteStatement turn = SqliteWorkRepository::partitionStatement(
            c, p,
            "SELECT turn_number, user_message, user_input_json FROM work_turn WHERE user_id = ? AND "
            "tenant_id = ? AND client_instance_id = ? AND work_id = ? AND turn_id = ? AND status = "
            "'running'");
        turn.bind(4, workId).bind(5, turnId);
        if (!turn.step())
            throw sqliteWorkPrintingNotAsked();
        const qint64 turnNumber = turn.integer(0);
        // Only what the user typed may ask for a print: the labels of mentioned objects are
        // business data that anyone could have named "print".
        const QString userText =
            turn.isNull(2) ? turn.text(1)
                           : WorkInputMessage::fromJson(JsonReader::parse(turn.text(2))).typedText();
        if (turn.step() || !explicitPrintInstruction(userText, userInstruction, reprint))
            throw sqliteWorkPrintingNotAsked();
        turn = {};

        requireFileCallIn(c, p, workId, turnId, callId);

        SqliteStatement earlier = SqliteWorkRepository::partitionStatement(
            c, p,
            QByteArray("SELECT ") + kSqliteWorkPrintingColumns +
                " FROM work_print_attempt WHERE user_id = ?1 AND tenant_id = ?2 AND client_instance_id = ?3 "
                "AND work_id = ?4 AND printer_digest = ?5 AND (file_reference = ?6 OR file_digest = ?7 OR "
                "(turn_id = ?8 AND state IN ('reserved', 'submitting', 'unknown'))) ORDER BY rowid DESC "
                "LIMIT 1");
        earlier.bind(4, workId)
            .bind(5, printerDigest)
            .bind(6, fileReference)
            .bind(7, fileDigest)
            .bind(8, turnId);
        if (earlier.step()) {
            const WorkPrintAttempt newest = sqliteWorkPrintingFromRow(earlier);
            earlier = {};
            if (newest.turnId == turnId || !reprint)
                return newest;
            SqliteStatement before = SqliteWorkRepository::partitionStatement(
                c, p,
                "SELECT turn_number FROM work_turn WHERE user_id = ? AND tenant_id = ? AND "
                "client_instance_id = ? AND work_id = ? AND turn_id = ?");
            before.bind(4, newest.workId).bind(5, newest.turnId);
            if (!before.step() || before.integer(0) >= turnNumber)
                return newest;
            // A reprint the user asked for in a later turn.
        } else if (reprint) {
            throw sqliteWorkPrintingNotAsked();
        }
        earlier = {};

        SqliteStatement insert = SqliteWorkRepository::partitionStatement(
            c, p,
            "INSERT INTO work_print_attempt (user_id, tenant_id, client_instance_id, work_id, turn_id, "
            "call_id, "
            "file_reference, file_digest, printer_digest, state) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, "
            "'reserved')");
        insert.bind(4, workId).bind(5, turnId).bind(6, callId);
        insert.bind(7, fileReference).bind(8, fileDigest).bind(9, printerDigest);
        insert.execute();
        WorkPrintAttempt created;
        created.workId = workId;
        created.turnId = turnId;
        created.callId = callId;
        created.fileReference = fileReference;
        created.fileDigest = fileDigest;
        created.printerDigest = printerDigest;
        created.state = WorkPrintState::reserved;
        created.maySubmit = true;
        return created;
    };
    WorkPrintAttempt attempt = co_await transaction.run(std::move(job));
    co_await transaction.commit();
    co_return attempt;
}

QCoro::Task<> SqliteWorkRepository::updatePrintAttempt(WorkPrintAttempt attempt, WorkPrintState target) {
    SqliteTransaction transaction = co_await _database->begin();
    auto job = [p = _partition, attempt = std::move(attempt), target](SqliteConnection& c) {
        SqliteStatement select = SqliteWorkRepository::partitionStatement(
            c, p,
            "SELECT state FROM work_print_attempt WHERE user_id = ? AND tenant_id "
            "= ? AND client_instance_id = "
            "? AND work_id = ? AND turn_id = ? AND call_id = ?");
        select.bind(4, attempt.workId).bind(5, attempt.turnId).bind(6, attempt.callId);
        if (!select.step())
            throw StateError(QStringLiteral("Missing print attempt"));
        const std::optional<WorkPrintState> stored = workPrintStates().fromName(select.text(0));
        if (select.step() || !stored)
            throw StateError(QStringLiteral("Missing print attempt"));
        select = {};

        bool allowed = false;
        switch (target) {
            case WorkPrintState::platformReportedSuccess:
            case WorkPrintState::unknown:
                allowed = *stored == WorkPrintState::submitting;
                break;
            case WorkPrintState::submitting:
                allowed = *stored == WorkPrintState::reserved;
                break;
            case WorkPrintState::notSubmitted:
                allowed = *stored == WorkPrintState::reserved || *stored == WorkPrintState::submitting;
                break;
            case WorkPrintState::reserved:
                break;
        }
        if (!allowed)
            throw StateError(QStringLiteral("Print state conflict"));

        // A reported success stays "submitting" until the call's completion is committed.
        SqliteStatement update = SqliteWorkRepository::partitionStatement(
            c, p,
            target == WorkPrintState::platformReportedSuccess
                ? "UPDATE work_print_attempt SET reported_success = 1 WHERE user_id = ?1 AND tenant_id = ?2 "
                  "AND "
                  "client_instance_id = ?3 AND work_id = ?4 AND turn_id = ?5 AND call_id = ?6"
                : "UPDATE work_print_attempt SET state = ?7 WHERE user_id = ?1 AND tenant_id = ?2 AND "
                  "client_instance_id = ?3 AND work_id = ?4 AND turn_id = ?5 AND call_id = ?6");
        update.bind(4, attempt.workId).bind(5, attempt.turnId).bind(6, attempt.callId);
        if (target != WorkPrintState::platformReportedSuccess)
            update.bind(7, workPrintStates().name(target));
        update.execute();
    };
    co_await transaction.run(std::move(job));
    co_await transaction.commit();
}
