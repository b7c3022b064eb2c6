#include "ai_harness/adapters/storage/sqlite_work_repository.h"
#include "ai_harness/core/context_compaction.h"
#include "utils/sqlite/sqlite_database.h"

#include <algorithm>

QCoro::Task<qint64> SqliteWorkRepository::allocateProviderResponseSequence(QString turnId, QString workId) {
    SqliteTransaction transaction = co_await _database->begin();
    auto job = [p = _partition, turnId, workId](SqliteConnection& c) {
        const auto prepare = [&](const char* sql) {
            SqliteStatement s = c.prepare(sql);
            s.bind(1, p.userId)
                .bind(2, p.tenantId)
                .bind(3, p.clientInstanceId)
                .bind(4, workId)
                .bind(5, turnId);
            return s;
        };
        SqliteStatement turn = prepare(
            "SELECT turn_id FROM work_turn WHERE user_id = ? AND tenant_id = ? AND client_instance_id = ? "
            "AND "
            "work_id = ? AND turn_id = ? AND status = 'running'");
        int turns = 0;
        while (turn.step())
            ++turns;
        if (turns != 1)
            throw CompactionConflict(QStringLiteral("turn_not_running"));
        SqliteStatement used = prepare(
            "SELECT COALESCE(MAX(response_sequence), 0) AS n FROM work_provider_response_usage WHERE user_id "
            "= ? AND "
            "tenant_id = ? AND client_instance_id = ? AND work_id = ? AND turn_id = ?");
        used.step();
        SqliteStatement counter = prepare(
            "SELECT high_water FROM work_response_sequence_counter WHERE user_id = ? AND tenant_id = ? AND "
            "client_instance_id = ? AND work_id = ? AND turn_id = ?");
        const bool counted = counter.step();
        // A number once handed out is never handed out again, even when its usage never came.
        const qint64 next = std::max(used.integer(0), counted ? counter.integer(0) : 0) + 1;
        counter = {};
        SqliteStatement write = prepare(
            counted ? "UPDATE work_response_sequence_counter SET high_water = ?6 WHERE user_id = ?1 AND "
                      "tenant_id = ?2 AND client_instance_id = ?3 AND work_id = ?4 AND turn_id = ?5"
                    : "INSERT INTO work_response_sequence_counter (user_id, tenant_id, client_instance_id, "
                      "work_id, turn_id, high_water) VALUES (?, ?, ?, ?, ?, ?)");
        write.bind(6, next);
        write.execute();
        return next;
    };
    const qint64 next = co_await transaction.run(std::move(job));
    co_await transaction.commit();
    co_return next;
}
