#include "ai_harness/adapters/storage/sqlite_work_repository.h"
#include "ai_harness/core/request_recovery_record.h"
#include "utils/errors.h"
#include "utils/json_reader.h"
#include "utils/json_writer.h"
#include "utils/sqlite/sqlite_database.h"

#include <QSet>
#include <algorithm>

// Durable records of a turn's provider requests, replaced only by their successors.

namespace {

RequestRecoveryRecord sqliteRequestRecoveryDecode(const QString& json) {
    return RequestRecoveryRecord::fromJson(JsonReader::parse(json));
}

std::optional<QString> sqliteRequestRecoveryItemIds(const std::optional<QStringList>& ids) {
    if (!ids)
        return std::nullopt;
    JsonArray array;
    for (const QString& id : *ids)
        array.append(id);
    return JsonWriter::write(array);
}

// Whether `next` may replace `stored`: same request, nothing it already knew taken back.
bool sqliteRequestRecoveryContinues(const RequestRecoveryRecord& stored, const RequestRecoveryRecord& next) {
    if (stored.responseItemIds && sqliteRequestRecoveryItemIds(stored.responseItemIds) !=
                                      sqliteRequestRecoveryItemIds(next.responseItemIds))
        return false;
    if (!stored.sameBoundary(next) || next.generation < stored.generation || next.attempt < stored.attempt)
        return false;
    if (stored.relayAttemptId && next.relayAttemptId != stored.relayAttemptId &&
        next.retryOfRelayAttemptId != stored.relayAttemptId)
        return false;
    if (next.relayAttemptId == stored.relayAttemptId &&
        next.retryOfRelayAttemptId != stored.retryOfRelayAttemptId)
        return false;
    return stored.phase != RequestRecoveryPhase::stopped && stored.phase != RequestRecoveryPhase::interrupted;
}

bool sqliteRequestRecoverySave(SqliteConnection& c, const WorkStoragePartition& p,
                               const RequestRecoveryRecord& r,
                               const std::optional<qint64>& expectedRevision) {
    if (r.revision != (expectedRevision ? *expectedRevision + 1 : 0))
        return false;
    SqliteStatement turn = SqliteWorkRepository::partitionStatement(
        c, p,
        "SELECT 1 FROM work_turn WHERE user_id = ? AND tenant_id = ? AND "
        "client_instance_id = ? AND work_id = ? AND "
        "turn_id = ? AND status = 'running'");
    turn.bind(4, r.workId).bind(5, r.turnId);
    if (!turn.step())
        return false;
    const QString json = JsonWriter::write(r.toJson());
    if (!expectedRevision) {
        SqliteStatement insert = SqliteWorkRepository::partitionStatement(
            c, p,
            "INSERT OR IGNORE INTO work_request_recovery (user_id, tenant_id, client_instance_id, work_id, "
            "turn_id, "
            "request_id, revision, record_json) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
        insert.bind(4, r.workId).bind(5, r.turnId).bind(6, r.requestId).bind(7, r.revision).bind(8, json);
        insert.execute();
        if (c.changes() != 1)
            return false;
    } else {
        SqliteStatement read = SqliteWorkRepository::partitionStatement(
            c, p,
            "SELECT record_json FROM work_request_recovery WHERE user_id = ? AND tenant_id = ? AND "
            "client_instance_id = ? AND work_id = ? AND turn_id = ? AND request_id = ? AND revision = ?");
        read.bind(4, r.workId).bind(5, r.turnId).bind(6, r.requestId).bind(7, *expectedRevision);
        if (!read.step() || !sqliteRequestRecoveryContinues(sqliteRequestRecoveryDecode(read.text(0)), r))
            return false;
        SqliteStatement update = c.prepare(
            "UPDATE work_request_recovery SET revision = ?, record_json = ? WHERE user_id = ? AND tenant_id "
            "= ? AND "
            "client_instance_id = ? AND work_id = ? AND turn_id = ? AND request_id = ? AND revision = ?");
        update.bind(1, r.revision)
            .bind(2, json)
            .bind(3, p.userId)
            .bind(4, p.tenantId)
            .bind(5, p.clientInstanceId);
        update.bind(6, r.workId).bind(7, r.turnId).bind(8, r.requestId).bind(9, *expectedRevision);
        update.execute();
        if (c.changes() != 1)
            return false;
    }
    if (r.attempt > 0) {
        SqliteStatement attempt = SqliteWorkRepository::partitionStatement(
            c, p,
            "INSERT OR IGNORE INTO work_request_attempt (user_id, tenant_id, "
            "client_instance_id, work_id, turn_id, "
            "request_id, attempt, generation, status_query, response_id) VALUES "
            "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        attempt.bind(4, r.workId)
            .bind(5, r.turnId)
            .bind(6, r.requestId)
            .bind(7, r.attempt)
            .bind(8, r.generation);
        attempt.bind(9, qint64(r.statusQuery ? 1 : 0)).bind(10, r.responseId);
        attempt.execute();
        if (r.responseId) {
            // The first response id known for an attempt stays.
            SqliteStatement response = c.prepare(
                "UPDATE work_request_attempt SET response_id = ? WHERE user_id = ? AND tenant_id = ? AND "
                "client_instance_id = ? AND work_id = ? AND turn_id = ? AND request_id = ? AND attempt = ? "
                "AND "
                "response_id IS NULL");
            response.bind(1, *r.responseId).bind(2, p.userId).bind(3, p.tenantId).bind(4, p.clientInstanceId);
            response.bind(5, r.workId).bind(6, r.turnId).bind(7, r.requestId).bind(8, r.attempt);
            response.execute();
        }
    }
    if (r.executionBudget && r.rootWorkId && r.rootTurnId) {
        // The root execution's budget only grows: a lagging request never gives spending back.
        SqliteStatement root = SqliteWorkRepository::partitionStatement(
            c, p,
            "SELECT record_json FROM work_execution WHERE user_id = ? AND "
            "tenant_id = ? AND client_instance_id = ? "
            "AND work_id = ? AND turn_id = ?");
        root.bind(4, *r.rootWorkId).bind(5, *r.rootTurnId);
        if (root.step()) {
            const JsonValue stored = JsonReader::parse(root.text(0));
            if (!stored.isObject())
                throw FormatException(QStringLiteral("Invalid execution record"));
            JsonObject record = stored.toObject();
            const HarnessExecutionBudgetSnapshot kept =
                HarnessExecutionBudgetSnapshot::fromJson(record.value(u"budget"));
            HarnessExecutionBudgetSnapshot merged = *r.executionBudget;
            merged.elapsed = std::max(merged.elapsed, kept.elapsed);
            merged.responses = std::max(merged.responses, kept.responses);
            merged.calls = std::max(merged.calls, kept.calls);
            record.insert(QStringLiteral("budget"), merged.toJson());
            root = {};
            SqliteStatement write = c.prepare(
                "UPDATE work_execution SET record_json = ? WHERE user_id = ? AND tenant_id = ? AND "
                "client_instance_id "
                "= ? AND work_id = ? AND turn_id = ?");
            write.bind(1, JsonWriter::write(record))
                .bind(2, p.userId)
                .bind(3, p.tenantId)
                .bind(4, p.clientInstanceId);
            write.bind(5, *r.rootWorkId).bind(6, *r.rootTurnId);
            write.execute();
        }
    }
    return true;
}

}  // namespace

QCoro::Task<bool> SqliteWorkRepository::saveRequestRecovery(RequestRecoveryRecord record,
                                                            std::optional<qint64> expectedRevision) {
    SqliteTransaction transaction = co_await _database->begin();
    auto job = [p = _partition, record, expectedRevision](SqliteConnection& c) {
        return sqliteRequestRecoverySave(c, p, record, expectedRevision);
    };
    const bool saved = co_await transaction.run(std::move(job));
    co_await transaction.commit();
    co_return saved;
}

QCoro::Task<QList<RequestRecoveryRecord>> SqliteWorkRepository::loadRequestRecoveries(QString turnId,
                                                                                      QString workId) {
    auto job = [p = _partition, turnId, workId](SqliteConnection& c) {
        SqliteStatement read = SqliteWorkRepository::partitionStatement(
            c, p,
            "SELECT work_id, turn_id, request_id, revision, record_json FROM work_request_recovery WHERE "
            "user_id = ? "
            "AND tenant_id = ? AND client_instance_id = ? AND work_id = ? AND turn_id = ? ORDER BY rowid");
        read.bind(4, workId).bind(5, turnId);
        QList<RequestRecoveryRecord> records;
        while (read.step()) {
            try {
                const RequestRecoveryRecord r = sqliteRequestRecoveryDecode(read.text(4));
                const QSet<QString> distinct(r.inputIds.begin(), r.inputIds.end());
                if (r.workId != read.text(0) || r.turnId != read.text(1) || r.requestId != read.text(2) ||
                    r.revision != read.integer(3) || r.sequence <= 0 || r.revision < 0 || r.generation < 0 ||
                    r.attempt < 0 || r.sourceSequence < 0 || r.contextGeneration < 0 ||
                    distinct.size() != r.inputIds.size())
                    throw FormatException(QStringLiteral("Request owner mismatch"));
                records.append(r);
            } catch (const TarnoError&) {
                throw WorkProjectionCorruption(read.text(0));
            }
        }
        return records;
    };
    co_return co_await _database->execute(std::move(job));
}

void SqliteWorkRepository::finishRequestRecoveriesIn(SqliteConnection& c, const WorkStoragePartition& p,
                                                     const QString& workId, const QString& turnId,
                                                     bool appInterrupted, bool succeeded) {
    if (!appInterrupted) {
        SqliteStatement end = SqliteWorkRepository::partitionStatement(
            c, p,
            "UPDATE work_execution SET continue_intent = 0 WHERE user_id = ? AND tenant_id = ? AND "
            "client_instance_id = ? AND work_id = ? AND turn_id = ?");
        end.bind(4, workId).bind(5, turnId);
        end.execute();
    }
    SqliteStatement read = SqliteWorkRepository::partitionStatement(
        c, p,
        "SELECT record_json FROM work_request_recovery WHERE user_id = ? AND "
        "tenant_id = ? AND client_instance_id = "
        "? AND work_id = ? AND turn_id = ?");
    read.bind(4, workId).bind(5, turnId);
    QList<RequestRecoveryRecord> settled;
    while (read.step()) {
        const RequestRecoveryRecord r = sqliteRequestRecoveryDecode(read.text(0));
        RequestRecoveryRecord::Advance changes;
        RequestRecoveryPhase phase = RequestRecoveryPhase::stopped;
        if (appInterrupted) {
            phase = r.phase == RequestRecoveryPhase::completed ? r.phase : RequestRecoveryPhase::interrupted;
            changes.reason = r.reason ? r.reason : std::optional<QString>(QStringLiteral("app_interrupted"));
            changes.nextAttemptAt = r.nextAttemptAt;
        } else {
            changes.continueIntent = false;
            if (succeeded) {
                phase = r.phase == RequestRecoveryPhase::completed || r.responseItemIds
                            ? RequestRecoveryPhase::completed
                            : RequestRecoveryPhase::interrupted;
            } else {
                changes.reason = QStringLiteral("execution_ended");
            }
        }
        settled.append(r.advance(phase, changes));
    }
    read = {};
    SqliteStatement update = c.prepare(
        "UPDATE work_request_recovery SET revision = ?, record_json = ? WHERE user_id = ? AND tenant_id = ? "
        "AND "
        "client_instance_id = ? AND work_id = ? AND turn_id = ? AND request_id = ?");
    for (const RequestRecoveryRecord& r : settled) {
        update.bind(1, r.revision)
            .bind(2, JsonWriter::write(r.toJson()))
            .bind(3, p.userId)
            .bind(4, p.tenantId);
        update.bind(5, p.clientInstanceId).bind(6, workId).bind(7, turnId).bind(8, r.requestId);
        update.execute();
        update.reset();
    }
}
