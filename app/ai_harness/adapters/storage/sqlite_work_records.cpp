#include "ai_harness/adapters/storage/sqlite_work_repository.h"

#include "utils/sqlite/sqlite_database.h"

namespace {

// Every work of the coordinator's tree stays, the coordinator's own work included.
constexpr const char* kSqliteWorkRecordsKeepClause =
    " AND work_id NOT IN (SELECT work_id FROM agent_work WHERE user_id = ? AND tenant_id = ? AND "
    "client_instance_id = ? AND root_work_id = ?)";

SqliteStatement sqliteWorkRecordsPartitionStatement(SqliteConnection& c, const WorkStoragePartition& p,
                                                    QByteArray sql,
                                                    const std::optional<QString>& coordinator) {
    sql += " WHERE user_id = ? AND tenant_id = ? AND client_instance_id = ?";
    if (coordinator)
        sql += kSqliteWorkRecordsKeepClause;
    SqliteStatement s = c.prepare(sql.constData());
    s.bind(1, p.userId).bind(2, p.tenantId).bind(3, p.clientInstanceId);
    if (coordinator)
        s.bind(4, p.userId).bind(5, p.tenantId).bind(6, p.clientInstanceId).bind(7, *coordinator);
    return s;
}

}  // namespace

QCoro::Task<std::optional<QStringList>> SqliteWorkRepository::clearOrdinaryWork() {
    SqliteTransaction transaction = co_await _database->begin();
    auto job = [p = _partition](SqliteConnection& c) -> std::optional<QStringList> {
        SqliteStatement coordinatorRow = c.prepare(
            "SELECT work_id FROM work_coordinator WHERE user_id = ? AND tenant_id = ? AND client_instance_id "
            "= "
            "?");
        coordinatorRow.bind(1, p.userId).bind(2, p.tenantId).bind(3, p.clientInstanceId);
        const std::optional<QString> coordinator =
            coordinatorRow.step() ? std::optional<QString>(coordinatorRow.text(0)) : std::nullopt;
        coordinatorRow = {};
        std::optional<QStringList> cleared;
        if (coordinator) {
            cleared = QStringList();
            SqliteStatement works =
                sqliteWorkRecordsPartitionStatement(c, p, "SELECT work_id FROM agent_work", coordinator);
            while (works.step())
                cleared->append(works.text(0));
            works = {};
            SqliteStatement files = c.prepare(
                "UPDATE work_file_result SET state = 'cleanupPending' WHERE user_id = ? AND tenant_id = ? "
                "AND "
                "client_instance_id = ? AND work_id = ? AND state <> 'cleaned'");
            for (const QString& workId : *cleared) {
                files.bind(1, p.userId).bind(2, p.tenantId).bind(3, p.clientInstanceId).bind(4, workId);
                files.execute();
                files.reset();
            }
        } else {
            SqliteStatement files = c.prepare(
                "UPDATE work_file_result SET state = 'cleanupPending' WHERE user_id = ? AND tenant_id = ? "
                "AND "
                "client_instance_id = ? AND state <> 'cleaned'");
            files.bind(1, p.userId).bind(2, p.tenantId).bind(3, p.clientInstanceId);
            files.execute();
        }
        sqliteWorkRecordsPartitionStatement(c, p, "DELETE FROM continuous_workspace_preferences",
                                            std::nullopt)
            .execute();
        // Calls go before their works: they restrict the deletion of the turn items they name, and
        // the order in which SQLite cascades a work's deletion is not ours to choose.
        for (const char* table : {"work_input_identity", "work_input_draft", "work_composer_draft",
                                  "work_presentation", "work_capability_call", "agent_work"}) {
            sqliteWorkRecordsPartitionStatement(c, p, QByteArray("DELETE FROM ") + table, coordinator)
                .execute();
        }
        return cleared;
    };
    std::optional<QStringList> cleared = co_await transaction.run(std::move(job));
    co_await transaction.commit();
    co_return cleared;
}
