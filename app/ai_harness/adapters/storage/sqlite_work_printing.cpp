#include "ai_harness/adapters/storage/sqlite_work_repository.h"

#include "utils/sqlite/sqlite_database.h"

// How far the direct prints of generated files got.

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
