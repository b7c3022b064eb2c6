#include "ai_harness/adapters/storage/sqlite_work_repository.h"

#include "ai_harness/core/capability_call_claim.h"
#include "utils/errors.h"
#include "utils/sqlite/sqlite_database.h"

#include <QRegularExpression>
#include <QSet>

namespace {

bool sqliteCapabilityWritesValidIdentity(const QString& identity) {
    const QRegularExpression format(QRegularExpression::anchoredPattern(QStringLiteral("[0-9a-f]{64}")));
    return format.match(identity).hasMatch();
}

// "calling" when the call exists and runs, else its status or none.
std::optional<QString> sqliteCapabilityWritesCallStatus(SqliteConnection& c, const WorkStoragePartition& p,
                                                        const QString& workId, const QString& turnId,
                                                        const QString& callId) {
    SqliteStatement s = c.prepare(
        "SELECT status FROM work_capability_call WHERE user_id = ? AND tenant_id = ? AND client_instance_id "
        "= ? "
        "AND work_id = ? AND turn_id = ? AND call_id = ?");
    s.bind(1, p.userId)
        .bind(2, p.tenantId)
        .bind(3, p.clientInstanceId)
        .bind(4, workId)
        .bind(5, turnId)
        .bind(6, callId);
    if (!s.step())
        return std::nullopt;
    return s.text(0);
}

int sqliteCapabilityWritesStageRank(CapabilityWriteStageStatus status) {
    switch (status) {
        case CapabilityWriteStageStatus::notAttempted:
            return 0;
        case CapabilityWriteStageStatus::dispatched:
            return 1;
        default:
            return 2;
    }
}

}  // namespace

QCoro::Task<bool> SqliteWorkRepository::claimCapabilityWrites(QString callId, QStringList identities,
                                                              QString purpose, QString turnId,
                                                              QString workId) {
    const QSet<QString> distinct(identities.begin(), identities.end());
    bool valid = !purpose.isEmpty() && !identities.isEmpty() && distinct.size() == identities.size();
    for (const QString& identity : identities)
        valid = valid && sqliteCapabilityWritesValidIdentity(identity);
    if (!valid)
        throw ArgumentError(QStringLiteral("Invalid write claim"));
    SqliteTransaction transaction = co_await _database->begin();
    auto job = [p = _partition, callId, identities, purpose, turnId, workId](SqliteConnection& c) {
        if (sqliteCapabilityWritesCallStatus(c, p, workId, turnId, callId) != QStringLiteral("calling"))
            throw StateError(QStringLiteral("Write claim requires an active durable call"));
        SqliteStatement settled = c.prepare(
            "DELETE FROM work_capability_write_claim AS w WHERE w.user_id = ? AND w.tenant_id = ? AND "
            "w.client_instance_id = ? AND w.work_id = ? AND w.confirmed = 1 AND EXISTS (SELECT 1 FROM "
            "work_capability_call AS k WHERE k.user_id = w.user_id AND k.tenant_id = w.tenant_id AND "
            "k.client_instance_id = w.client_instance_id AND k.work_id = w.work_id AND k.turn_id = w.turn_id "
            "AND "
            "k.call_id = w.call_id AND k.status = 'succeeded')");
        settled.bind(1, p.userId).bind(2, p.tenantId).bind(3, p.clientInstanceId).bind(4, workId);
        settled.execute();
        SqliteStatement held = c.prepare(
            "SELECT 1 FROM work_capability_write_claim WHERE user_id = ? AND tenant_id = ? AND "
            "client_instance_id = ? "
            "AND work_id = ? AND purpose = ? AND identity_digest = ?");
        for (const QString& identity : identities) {
            held.bind(1, p.userId)
                .bind(2, p.tenantId)
                .bind(3, p.clientInstanceId)
                .bind(4, workId)
                .bind(5, purpose);
            held.bind(6, identity);
            const bool taken = held.step();
            held.reset();
            if (taken)
                return false;
        }
        SqliteStatement insert = c.prepare(
            "INSERT INTO work_capability_write_claim (user_id, tenant_id, client_instance_id, work_id, "
            "purpose, "
            "identity_digest, turn_id, call_id, confirmed) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0)");
        for (const QString& identity : identities) {
            insert.bind(1, p.userId)
                .bind(2, p.tenantId)
                .bind(3, p.clientInstanceId)
                .bind(4, workId)
                .bind(5, purpose);
            insert.bind(6, identity).bind(7, turnId).bind(8, callId);
            insert.execute();
            insert.reset();
        }
        return true;
    };
    const bool claimed = co_await transaction.run(std::move(job));
    // The deletions of settled claims stand even when the claim itself is refused.
    co_await transaction.commit();
    co_return claimed;
}

QCoro::Task<> SqliteWorkRepository::confirmCapabilityWrites(QString callId, QStringList identities,
                                                            QString purpose, QString turnId, QString workId) {
    SqliteTransaction transaction = co_await _database->begin();
    auto job = [p = _partition, callId, identities, purpose, turnId, workId](SqliteConnection& c) {
        SqliteStatement update = c.prepare(
            "UPDATE work_capability_write_claim SET confirmed = 1 WHERE user_id = ? AND tenant_id = ? AND "
            "client_instance_id = ? AND work_id = ? AND turn_id = ? AND call_id = ? AND purpose = ? AND "
            "identity_digest = ?");
        for (const QString& identity : identities) {
            update.bind(1, p.userId)
                .bind(2, p.tenantId)
                .bind(3, p.clientInstanceId)
                .bind(4, workId)
                .bind(5, turnId);
            update.bind(6, callId).bind(7, purpose).bind(8, identity);
            update.execute();
            update.reset();
            if (c.changes() != 1)
                throw StateError(QStringLiteral("Missing owned write claim"));
        }
    };
    co_await transaction.run(std::move(job));
    co_await transaction.commit();
}

QCoro::Task<> SqliteWorkRepository::releaseCapabilityWrites(QString callId, QStringList identities,
                                                            QString purpose, QString turnId, QString workId) {
    SqliteTransaction transaction = co_await _database->begin();
    auto job = [p = _partition, callId, identities, purpose, turnId, workId](SqliteConnection& c) {
        SqliteStatement remove = c.prepare(
            "DELETE FROM work_capability_write_claim WHERE user_id = ? AND tenant_id = ? AND "
            "client_instance_id = ? "
            "AND work_id = ? AND turn_id = ? AND call_id = ? AND purpose = ? AND identity_digest = ?");
        for (const QString& identity : identities) {
            remove.bind(1, p.userId)
                .bind(2, p.tenantId)
                .bind(3, p.clientInstanceId)
                .bind(4, workId)
                .bind(5, turnId);
            remove.bind(6, callId).bind(7, purpose).bind(8, identity);
            remove.execute();
            remove.reset();
        }
    };
    co_await transaction.run(std::move(job));
    co_await transaction.commit();
}

QCoro::Task<> SqliteWorkRepository::recordCapabilityWriteStage(QString callId, QString stage,
                                                               CapabilityWriteStageStatus status,
                                                               QString turnId, QString workId) {
    SqliteTransaction transaction = co_await _database->begin();
    auto job = [p = _partition, callId, stage, status, turnId, workId](SqliteConnection& c) {
        const QRegularExpression format(
            QRegularExpression::anchoredPattern(QStringLiteral("[a-z][a-z_]{0,39}")));
        if (!format.match(stage).hasMatch())
            throw ArgumentError(QStringLiteral("Invalid stage"));
        if (sqliteCapabilityWritesCallStatus(c, p, workId, turnId, callId) != QStringLiteral("calling"))
            throw StateError(QStringLiteral("Inactive call"));
        SqliteStatement read = c.prepare(
            "SELECT status FROM work_capability_write_stage WHERE user_id = ? AND tenant_id = ? AND "
            "client_instance_id = ? AND work_id = ? AND turn_id = ? AND call_id = ? AND stage = ?");
        read.bind(1, p.userId)
            .bind(2, p.tenantId)
            .bind(3, p.clientInstanceId)
            .bind(4, workId)
            .bind(5, turnId);
        read.bind(6, callId).bind(7, stage);
        if (read.step()) {
            const std::optional<CapabilityWriteStageStatus> current =
                capabilityWriteStageStatuses().fromName(read.text(0));
            const bool forward =
                current && (*current == status || (sqliteCapabilityWritesStageRank(*current) + 1 ==
                                                   sqliteCapabilityWritesStageRank(status)));
            if (!forward)
                throw StateError(QStringLiteral("Stage facts cannot be rewritten"));
        }
        SqliteStatement write = c.prepare(
            "INSERT OR REPLACE INTO work_capability_write_stage (user_id, tenant_id, client_instance_id, "
            "work_id, "
            "turn_id, call_id, stage, status) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
        write.bind(1, p.userId)
            .bind(2, p.tenantId)
            .bind(3, p.clientInstanceId)
            .bind(4, workId)
            .bind(5, turnId);
        write.bind(6, callId).bind(7, stage).bind(8, capabilityWriteStageStatuses().name(status));
        write.execute();
    };
    co_await transaction.run(std::move(job));
    co_await transaction.commit();
}
