#include "ai_harness/adapters/storage/sqlite_work_repository.h"

#include "ai_harness/core/memory_document_reference.h"
#include "utils/errors.h"
#include "utils/json_reader.h"
#include "utils/json_writer.h"
#include "utils/sqlite/sqlite_database.h"

#include <QSet>

namespace {

JsonObject sqliteTurnItemsDecode(const QString& itemJson) {
    JsonValue decoded;
    try {
        decoded = JsonReader::parse(itemJson);
    } catch (const FormatException&) {
        throw FormatException(QStringLiteral("A complete turn item must be a JSON object"));
    }
    if (!decoded.isObject() || !decoded.toObject().value(u"type").isString())
        throw FormatException(QStringLiteral("A complete turn item must be a JSON object"));
    return decoded.toObject();
}

qint64 sqliteTurnItemsNextSequence(SqliteConnection& c, const WorkStoragePartition& p, const QString& workId,
                                   const QString& turnId) {
    SqliteStatement s = SqliteWorkRepository::partitionStatement(
        c, p,
        "SELECT COALESCE(MAX(replay_sequence), 0) AS last_sequence FROM work_turn_item WHERE user_id = ? AND "
        "tenant_id = ? AND client_instance_id = ? AND work_id = ? AND turn_id = ?");
    s.bind(4, workId).bind(5, turnId);
    s.step();
    return s.integer(0) + 1;
}

// One row of: item_id, replay_sequence, item_json, memory_document_references_json,
// completed_at, reasoning_duration_ms.
WorkTurnItemProjection sqliteTurnItemsFromRow(const SqliteStatement& s) {
    std::optional<std::chrono::milliseconds> reasoning;
    if (!s.isNull(5))
        reasoning = std::chrono::milliseconds(s.integer(5));
    return WorkTurnItemProjection(
        s.text(0), s.integer(1), s.text(2), SqliteWorkRepository::dateTime(s.integer(4)),
        MemoryDocumentReference::readPrivateJson(s.isNull(3) ? std::nullopt
                                                             : std::optional<QString>(s.text(3))),
        reasoning);
}

std::optional<WorkUsageProjection> sqliteTurnItemsUsage(SqliteConnection& c, const WorkStoragePartition& p,
                                                        const QString& workId, const QString& turnId,
                                                        const std::optional<WorkUsageProjection>& given) {
    SqliteStatement rows =
        SqliteWorkRepository::partitionStatement(c, p,
                                                 "SELECT request_purpose, input_tokens, output_tokens FROM "
                                                 "work_provider_response_usage WHERE user_id = ? AND "
                                                 "tenant_id = ? AND client_instance_id = ? AND work_id = ? "
                                                 "AND turn_id = ? ORDER BY response_sequence");
    rows.bind(4, workId).bind(5, turnId);
    qint64 count = 0;
    qint64 business = 0;
    qint64 input = 0;
    qint64 output = 0;
    bool complete = true;
    while (rows.step()) {
        ++count;
        if (rows.text(0) == u"business")
            ++business;
        if (rows.isNull(1) || rows.isNull(2))
            complete = false;
        input += rows.integer(1);
        output += rows.integer(2);
    }
    if (count == 0)
        return given;
    const qint64 missing = given ? std::max<qint64>(0, given->responseCount - business) : 0;
    if (missing > 0)
        return WorkUsageProjection{count + missing, std::nullopt, std::nullopt};
    if (given && given->responseCount >= 1 && (!given->inputTokens || !given->outputTokens))
        return WorkUsageProjection{count, std::nullopt, std::nullopt};
    if (!complete)
        return WorkUsageProjection{count, std::nullopt, std::nullopt};
    return WorkUsageProjection{count, input, output};
}

}  // namespace

QCoro::Task<WorkTurnItemProjection> SqliteWorkRepository::appendCompletedTurnItem(
    QString workId, QString turnId, QString itemId, QString itemJson, QDateTime completedAt,
    std::optional<std::chrono::milliseconds> reasoningDuration) {
    if (itemId.isEmpty())
        throw ArgumentError(QStringLiteral("Invalid argument (itemId): must not be empty"));
    sqliteTurnItemsDecode(itemJson);
    const qint64 completedAtMs = completedAt.toMSecsSinceEpoch();
    SqliteTransaction transaction = co_await _database->begin();
    auto job = [p = _partition, workId, turnId, itemId, itemJson, completedAtMs,
                reasoningDuration](SqliteConnection& c) {
        SqliteStatement turn = SqliteWorkRepository::partitionStatement(
            c, p,
            "SELECT turn_id FROM work_turn WHERE user_id = ? AND tenant_id = ? AND "
            "client_instance_id = ? AND "
            "work_id = ? AND turn_id = ? AND status = 'running' LIMIT 1");
        turn.bind(4, workId).bind(5, turnId);
        if (!turn.step())
            throw StateError(QStringLiteral("Turn is not running or does not exist"));
        const qint64 sequence = sqliteTurnItemsNextSequence(c, p, workId, turnId);
        SqliteStatement insert = SqliteWorkRepository::partitionStatement(
            c, p,
            "INSERT INTO work_turn_item (user_id, tenant_id, client_instance_id, work_id, turn_id, item_id, "
            "replay_sequence, item_json, completed_at, reasoning_duration_ms) VALUES (?, ?, ?, ?, ?, ?, ?, "
            "?, ?, ?)");
        insert.bind(4, workId).bind(5, turnId).bind(6, itemId).bind(7, sequence).bind(8, itemJson);
        insert.bind(9, completedAtMs);
        insert.bind(10, reasoningDuration ? std::optional<qint64>(reasoningDuration->count()) : std::nullopt);
        insert.execute();
        return sequence;
    };
    const qint64 sequence = co_await transaction.run(std::move(job));
    co_await transaction.commit();
    co_return WorkTurnItemProjection(itemId, sequence, itemJson, completedAt.toUTC(), {}, reasoningDuration);
}

QCoro::Task<QList<WorkTurnItemProjection>> SqliteWorkRepository::loadTurnItemsForReplay(QString workId,
                                                                                        QString turnId) {
    auto job = [p = _partition, workId, turnId](SqliteConnection& c) {
        // Deliveries into this turn that no response has answered yet are not replayed.
        QSet<QString> eventIds;
        QSet<QString> callIds;
        SqliteStatement open = SqliteWorkRepository::partitionStatement(
            c, p,
            "SELECT event_id, delivery_call_id FROM work_agent_event WHERE user_id = ? AND tenant_id = ? AND "
            "client_instance_id = ? AND target_work_id = ? AND delivery_turn_id = ? AND response_id IS NULL");
        open.bind(4, workId).bind(5, turnId);
        while (open.step()) {
            eventIds.insert(open.text(0));
            if (!open.isNull(1))
                callIds.insert(open.text(1));
        }
        SqliteStatement rows = SqliteWorkRepository::partitionStatement(
            c, p,
            "SELECT item_id, replay_sequence, item_json, memory_document_references_json, completed_at, "
            "reasoning_duration_ms FROM work_turn_item WHERE user_id = ? AND tenant_id = ? AND "
            "client_instance_id = ? "
            "AND work_id = ? AND turn_id = ? ORDER BY replay_sequence");
        rows.bind(4, workId).bind(5, turnId);
        QList<WorkTurnItemProjection> items;
        while (rows.step()) {
            if (eventIds.contains(rows.text(0)))
                continue;
            if (!callIds.isEmpty()) {
                try {
                    const JsonValue item = JsonReader::parse(rows.text(2));
                    if (item.isObject() && item.toObject().value(u"call_id").isString() &&
                        callIds.contains(item.toObject().value(u"call_id").toString()))
                        continue;
                } catch (const FormatException&) {
                    // The projection below reports the broken item.
                }
            }
            items.append(sqliteTurnItemsFromRow(rows));
        }
        return items;
    };
    co_return co_await _database->execute(std::move(job));
}

QCoro::Task<> SqliteWorkRepository::finishTurn(QString workId, QString turnId, WorkTurnStatus status,
                                               QDateTime completedAt, WorkTurnFinish finish) {
    if (status == WorkTurnStatus::running)
        throw ArgumentError(QStringLiteral("Invalid argument (status): a finished turn cannot be running"));
    if (!matchesTurnStatus(status, finish.workStatus))
        throw ArgumentError(QStringLiteral("Work status does not match the completed turn"));
    const bool success = status == WorkTurnStatus::succeeded || status == WorkTurnStatus::waitingForUser;
    if (success && !finish.finalItemId)
        throw ArgumentError(QStringLiteral("A successful turn requires its final item locator"));
    const qint64 completedAtMs = completedAt.toMSecsSinceEpoch();
    SqliteTransaction transaction = co_await _database->begin();
    auto job = [p = _partition, workId, turnId, status, completedAtMs, finish, success](SqliteConnection& c) {
        SqliteStatement turn = SqliteWorkRepository::partitionStatement(
            c, p,
            "SELECT started_at FROM work_turn WHERE user_id = ? AND tenant_id = ? AND "
            "client_instance_id = ? AND "
            "work_id = ? AND turn_id = ? AND status = 'running' LIMIT 1");
        turn.bind(4, workId).bind(5, turnId);
        if (!turn.step())
            throw StateError(QStringLiteral("Turn is not running or does not exist"));
        if (completedAtMs < turn.integer(0))
            throw ArgumentError(QStringLiteral("Turn completion cannot precede its start"));
        SqliteStatement calling = SqliteWorkRepository::partitionStatement(
            c, p,
            "SELECT 1 FROM work_capability_call WHERE user_id = ? AND tenant_id = ? "
            "AND client_instance_id = ? AND "
            "work_id = ? AND turn_id = ? AND status = 'calling' LIMIT 1");
        calling.bind(4, workId).bind(5, turnId);
        const bool hasCallingCall = calling.step();
        SqliteStatement inputs = SqliteWorkRepository::partitionStatement(
            c, p,
            "SELECT input_id FROM work_running_input WHERE user_id = ? AND tenant_id "
            "= ? AND client_instance_id = ? "
            "AND work_id = ? AND turn_id = ? AND state IN ('pending', 'bound')");
        inputs.bind(4, workId).bind(5, turnId);
        const bool undelivered = inputs.step();
        if (success && undelivered)
            throw StateError(QStringLiteral("Turn has undelivered inputs"));
        if (!success && undelivered) {
            SqliteStatement interrupt = c.prepare(
                "UPDATE work_running_input SET state = 'interrupted', interruption_reason = ? WHERE user_id "
                "= ? AND "
                "tenant_id = ? AND client_instance_id = ? AND work_id = ? AND turn_id = ? AND state IN "
                "('pending', "
                "'bound')");
            interrupt.bind(1, finish.errorCode.value_or(workTurnStatuses().name(status)));
            interrupt.bind(2, p.userId)
                .bind(3, p.tenantId)
                .bind(4, p.clientInstanceId)
                .bind(5, workId)
                .bind(6, turnId);
            interrupt.execute();
        }
        if (success && hasCallingCall)
            throw StateError(QStringLiteral("Turn still has an incomplete Capability call"));
        if (hasCallingCall) {
            const bool stopped = status == WorkTurnStatus::stopped || status == WorkTurnStatus::cancelled;
            // A stopped call that holds a write claim may have written: its outcome is unknown,
            // never cancelled, so the write is not made again.
            if (stopped) {
                SqliteStatement claimed = c.prepare(
                    "UPDATE work_capability_call AS k SET status = 'outcomeUnknown', completed_at = ? WHERE "
                    "k.user_id = ? AND k.tenant_id = ? AND k.client_instance_id = ? AND k.work_id = ? AND "
                    "k.turn_id = ? "
                    "AND k.status = 'calling' AND EXISTS (SELECT 1 FROM work_capability_write_claim AS w "
                    "WHERE "
                    "w.user_id = k.user_id AND w.tenant_id = k.tenant_id AND w.client_instance_id = "
                    "k.client_instance_id AND w.work_id = k.work_id AND w.turn_id = k.turn_id AND w.call_id "
                    "= "
                    "k.call_id)");
                claimed.bind(1, completedAtMs)
                    .bind(2, p.userId)
                    .bind(3, p.tenantId)
                    .bind(4, p.clientInstanceId);
                claimed.bind(5, workId).bind(6, turnId);
                claimed.execute();
            }
            SqliteStatement settle = c.prepare(
                "UPDATE work_capability_call SET status = ?, completed_at = ? WHERE user_id = ? AND "
                "tenant_id = ? AND "
                "client_instance_id = ? AND work_id = ? AND turn_id = ? AND status = 'calling'");
            settle.bind(1, stopped ? "cancelled" : "outcomeUnknown").bind(2, completedAtMs).bind(3, p.userId);
            settle.bind(4, p.tenantId).bind(5, p.clientInstanceId).bind(6, workId).bind(7, turnId);
            settle.execute();
        }
        if (finish.finalItemId) {
            SqliteStatement last = SqliteWorkRepository::partitionStatement(
                c, p,
                "SELECT item_id, replay_sequence, item_json, memory_document_references_json, completed_at, "
                "reasoning_duration_ms FROM work_turn_item WHERE user_id = ? AND tenant_id = ? AND "
                "client_instance_id = ? AND work_id = ? AND turn_id = ? AND (CASE WHEN json_valid(item_json) "
                "THEN "
                "json_extract(item_json, '$.type') END IS NOT 'harness_provider_timeout_retry') ORDER BY "
                "replay_sequence DESC LIMIT 1");
            last.bind(4, workId).bind(5, turnId);
            if (!last.step() || last.text(0) != *finish.finalItemId)
                throw StateError(QStringLiteral("Final response must locate the last complete item"));
            if (!sqliteTurnItemsFromRow(last).assistantText())
                throw StateError(QStringLiteral("Final response must locate an assistant item"));
        }
        SqliteWorkRepository::finishRequestRecoveriesIn(c, p, workId, turnId,
                                                        finish.errorCode == u"app_interrupted", success);
        const std::optional<WorkUsageProjection> usage =
            sqliteTurnItemsUsage(c, p, workId, turnId, finish.usage);
        SqliteStatement end = c.prepare(
            "UPDATE work_turn SET status = ?, completed_at = ?, final_item_id = ?, error_code = ?, "
            "error_message = ?, "
            "response_count = ?, input_tokens = ?, output_tokens = ?, provider_checkpoint_json = ? WHERE "
            "user_id = ? "
            "AND tenant_id = ? AND client_instance_id = ? AND work_id = ? AND turn_id = ? AND status = "
            "'running'");
        end.bind(1, workTurnStatuses().name(status)).bind(2, completedAtMs).bind(3, finish.finalItemId);
        end.bind(4, finish.errorCode).bind(5, finish.errorMessage);
        end.bind(6, usage ? std::optional<qint64>(usage->responseCount) : std::nullopt);
        end.bind(7, usage ? usage->inputTokens : std::nullopt)
            .bind(8, usage ? usage->outputTokens : std::nullopt);
        end.bind(9, finish.providerCheckpoint
                        ? std::optional<QString>(JsonWriter::write(finish.providerCheckpoint->toJson()))
                        : std::nullopt);
        end.bind(10, p.userId)
            .bind(11, p.tenantId)
            .bind(12, p.clientInstanceId)
            .bind(13, workId)
            .bind(14, turnId);
        end.execute();
        if (c.changes() != 1)
            throw StateError(QStringLiteral("Turn changed before completion"));
        SqliteStatement work =
            SqliteWorkRepository::partitionStatement(c, p,
                                                     "SELECT revision FROM agent_work WHERE user_id = ? AND "
                                                     "tenant_id = ? AND client_instance_id = ? AND "
                                                     "work_id = ? AND status = 'running' LIMIT 1");
        work.bind(4, workId);
        if (!work.step())
            throw StateError(QStringLiteral("Work is not running"));
        const qint64 revision = finish.workRevision.value_or(work.integer(0) + 1);
        SqliteStatement rest = c.prepare(
            "UPDATE agent_work SET status = ?, revision = ?, provider_epoch = COALESCE(?, provider_epoch), "
            "updated_at = ? WHERE user_id = ? AND tenant_id = ? AND client_instance_id = ? AND work_id = ? "
            "AND "
            "status = 'running'");
        rest.bind(1, workStatuses().name(*finish.workStatus)).bind(2, revision).bind(3, finish.providerEpoch);
        rest.bind(4, completedAtMs)
            .bind(5, p.userId)
            .bind(6, p.tenantId)
            .bind(7, p.clientInstanceId)
            .bind(8, workId);
        rest.execute();
        if (c.changes() != 1)
            throw StateError(QStringLiteral("Work changed before completion"));
    };
    co_await transaction.run(std::move(job));
    co_await transaction.commit();
}

WorkTurnItemProjection SqliteWorkRepository::turnItemFromRow(const SqliteStatement& s) {
    return sqliteTurnItemsFromRow(s);
}
