#include "ai_harness/adapters/storage/sqlite_work_repository.h"

#include "ai_harness/core/work_tree.h"
#include "utils/errors.h"
#include "utils/json_reader.h"
#include "utils/json_writer.h"
#include "utils/sqlite/sqlite_database.h"

#include <algorithm>

// The mailbox between the works of one agent tree, stop facts and the results children owe.

namespace {

constexpr qint64 kSqliteAgentEventsDeliveryRead = 32;
constexpr qint64 kSqliteAgentEventsResultLimit = 100;

constexpr const char* kSqliteAgentEventsColumns =
    "event_id, kind, sender_work_id, sender_turn_id, target_work_id, target_turn_id, source_call_id, "
    "source_item_id, root_turn_id, control_basis, projection_json, accepted_order, accepted_at, "
    "recipient_turn_id, delivery_turn_id, delivery_call_id, request_id, response_id";

QByteArray sqliteAgentEventsSelect(const char* where) {
    return QByteArray("SELECT ") + kSqliteAgentEventsColumns +
           " FROM work_agent_event WHERE user_id = ? AND tenant_id = ? AND client_instance_id = ? AND " +
           where;
}

std::optional<QString> sqliteAgentEventsOptional(const SqliteStatement& s, int column) {
    return s.isNull(column) ? std::nullopt : std::optional<QString>(s.text(column));
}

QString sqliteAgentEventsRequired(const SqliteStatement& s, int column) {
    if (s.isNull(column))
        throw FormatException(QStringLiteral("Invalid agent event row"));
    return s.text(column);
}

AgentEvent sqliteAgentEventsFromRow(const SqliteStatement& s) {
    AgentEvent e;
    e.eventId = sqliteAgentEventsRequired(s, 0);
    e.kind = sqliteAgentEventsRequired(s, 1);
    e.senderWorkId = sqliteAgentEventsRequired(s, 2);
    e.senderTurnId = sqliteAgentEventsRequired(s, 3);
    e.targetWorkId = sqliteAgentEventsRequired(s, 4);
    e.targetTurnId = sqliteAgentEventsOptional(s, 5);
    e.sourceCallId = sqliteAgentEventsOptional(s, 6);
    e.sourceItemId = sqliteAgentEventsOptional(s, 7);
    e.rootTurnId = sqliteAgentEventsRequired(s, 8);
    e.controlBasis = sqliteAgentEventsRequired(s, 9);
    const JsonValue details = JsonReader::parse(sqliteAgentEventsRequired(s, 10));
    if (!details.isObject())
        throw FormatException(QStringLiteral("Invalid agent event row"));
    e.details = details.toObject();
    if (!s.isInteger(11))
        throw FormatException(QStringLiteral("Invalid agent event row"));
    e.acceptedOrder = s.integer(11);
    if (!s.isNull(12))
        e.acceptedAt = SqliteWorkRepository::dateTime(s.integer(12));
    e.recipientTurnId = sqliteAgentEventsOptional(s, 13);
    e.deliveryTurnId = sqliteAgentEventsOptional(s, 14);
    e.deliveryCallId = sqliteAgentEventsOptional(s, 15);
    e.requestId = sqliteAgentEventsOptional(s, 16);
    e.responseId = sqliteAgentEventsOptional(s, 17);
    return e;
}

QList<AgentEvent> sqliteAgentEventsAll(SqliteStatement& s) {
    QList<AgentEvent> events;
    while (s.step())
        events.append(sqliteAgentEventsFromRow(s));
    return events;
}

std::optional<AgentEvent> sqliteAgentEventsLoad(SqliteConnection& c, const WorkStoragePartition& p,
                                                const QString& eventId) {
    SqliteStatement s =
        SqliteWorkRepository::partitionStatement(c, p, sqliteAgentEventsSelect("event_id = ?"));
    s.bind(4, eventId);
    if (!s.step())
        return std::nullopt;
    return sqliteAgentEventsFromRow(s);
}

QList<AgentEvent> sqliteAgentEventsPendingIn(SqliteConnection& c, const WorkStoragePartition& p,
                                             const QString& workId, const QString& turnId, qint64 limit) {
    SqliteStatement s = SqliteWorkRepository::partitionStatement(
        c, p,
        sqliteAgentEventsSelect("target_work_id = ? AND delivery_turn_id IS NULL AND (target_turn_id IS NULL "
                                "OR target_turn_id = ?) ORDER BY accepted_order LIMIT ?"));
    s.bind(4, workId).bind(5, turnId).bind(6, limit);
    return sqliteAgentEventsAll(s);
}

// The pending events of a turn that fit a page. An event too large for any page can never be
// delivered whole: it is settled as rejected instead of being cut (the model would act on a
// part of it) or left at the head, where it would hold back every later event.
QList<AgentEvent> sqliteAgentEventsDeliverablePendingIn(SqliteConnection& c, const WorkStoragePartition& p,
                                                        const QString& workId, const QString& turnId) {
    for (;;) {
        QList<AgentEvent> pending =
            sqliteAgentEventsPendingIn(c, p, workId, turnId, kSqliteAgentEventsDeliveryRead);
        const qsizetype read = pending.size();
        SqliteStatement reject = SqliteWorkRepository::partitionStatement(
            c, p,
            "UPDATE work_agent_event SET delivery_turn_id = ?5 WHERE user_id = ?1 AND tenant_id = ?2 AND "
            "client_instance_id = ?3 AND event_id = ?4 AND delivery_turn_id IS NULL");
        pending.removeIf([&](const AgentEvent& event) {
            if (!isOversizedAgentEvent(event))
                return false;
            reject.bind(1, p.userId).bind(2, p.tenantId).bind(3, p.clientInstanceId);
            reject.bind(4, event.eventId).bind(5, kAgentEventOversizedDelivery);
            reject.execute();
            reject.reset();
            return true;
        });
        if (!pending.isEmpty() || read < kSqliteAgentEventsDeliveryRead)
            return pending;
    }
}

constexpr const char* kSqliteAgentEventsDelegationColumns =
    "d.delegation_id, d.parent_work_id, d.parent_turn_id, d.call_id, d.work_id, d.turn_id, d.root_work_id, "
    "d.root_turn_id, d.control_basis, d.accepted_order, d.accepted_at";

}  // namespace

QCoro::Task<AgentEvent> SqliteWorkRepository::acceptAgentEvent(AgentEvent event,
                                                               std::function<void()> validate) {
    const qint64 now = nowMs();
    SqliteTransaction transaction = co_await _database->begin();
    auto job = [p = _partition, event = std::move(event), validate = std::move(validate),
                now](SqliteConnection& c) mutable {
        if (std::optional<AgentEvent> kept = sqliteAgentEventsLoad(c, p, event.eventId))
            return *kept;
        if (validate)
            validate();
        const std::optional<WorkTreeMembership> sender = membershipIn(c, p, event.senderWorkId);
        const std::optional<WorkTreeMembership> target = membershipIn(c, p, event.targetWorkId);
        if (!sender || !target || sender->rootWorkId != target->rootWorkId)
            throw StateError(QStringLiteral("Invalid agent event ownership"));
        event.acceptedOrder = nextAgentAcceptanceOrderIn(c, p);
        event.acceptedAt = SqliteWorkRepository::dateTime(now);
        event.recipientTurnId = event.targetTurnId;
        if (!event.recipientTurnId) {
            SqliteStatement latest = SqliteWorkRepository::partitionStatement(
                c, p,
                "SELECT turn_id FROM work_turn WHERE user_id = ? AND tenant_id = ? "
                "AND client_instance_id = ? "
                "AND work_id = ? ORDER BY turn_number DESC LIMIT 1");
            latest.bind(4, event.targetWorkId);
            if (latest.step())
                event.recipientTurnId = latest.text(0);
        }
        event.deliveryTurnId.reset();
        event.deliveryCallId.reset();
        event.requestId.reset();
        event.responseId.reset();
        SqliteStatement insert = SqliteWorkRepository::partitionStatement(
            c, p,
            "INSERT INTO work_agent_event (user_id, tenant_id, client_instance_id, event_id, kind, "
            "sender_work_id, sender_turn_id, target_work_id, target_turn_id, source_call_id, source_item_id, "
            "root_turn_id, control_basis, projection_json, accepted_order, accepted_at, recipient_turn_id) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        insert.bind(4, event.eventId)
            .bind(5, event.kind)
            .bind(6, event.senderWorkId)
            .bind(7, event.senderTurnId)
            .bind(8, event.targetWorkId)
            .bind(9, event.targetTurnId)
            .bind(10, event.sourceCallId)
            .bind(11, event.sourceItemId)
            .bind(12, event.rootTurnId)
            .bind(13, event.controlBasis)
            .bind(14, JsonWriter::write(JsonValue(event.details)))
            .bind(15, event.acceptedOrder)
            .bind(16, now)
            .bind(17, event.recipientTurnId);
        insert.execute();
        // Checked again inside the transaction: a check that fails now leaves nothing behind.
        if (validate)
            validate();
        return event;
    };
    AgentEvent accepted = co_await transaction.run(std::move(job));
    co_await transaction.commit();
    co_return accepted;
}

QCoro::Task<QList<AgentEvent>> SqliteWorkRepository::deliverAgentEvents(QString workId, QString turnId,
                                                                        std::optional<QString> callId,
                                                                        std::optional<QString> requestId,
                                                                        std::optional<qint64> limit) {
    Q_UNUSED(limit);
    const qint64 now = nowMs();
    SqliteTransaction transaction = co_await _database->begin();
    auto job = [p = _partition, workId, turnId, callId, requestId, now](SqliteConnection& c) {
        requireActiveTreeTurnIn(c, p, workId, turnId);
        if (callId) {
            SqliteStatement taken = SqliteWorkRepository::partitionStatement(
                c, p,
                sqliteAgentEventsSelect(
                    "target_work_id = ? AND delivery_turn_id = ? AND delivery_call_id = ? "
                    "ORDER BY accepted_order"));
            taken.bind(4, workId).bind(5, turnId).bind(6, *callId);
            QList<AgentEvent> again = sqliteAgentEventsAll(taken);
            if (!again.isEmpty())
                return again;
        }
        const QList<AgentEvent> pending = sqliteAgentEventsDeliverablePendingIn(c, p, workId, turnId);
        SqliteStatement last = SqliteWorkRepository::partitionStatement(
            c, p,
            "SELECT COALESCE(MAX(replay_sequence), 0) FROM work_turn_item WHERE "
            "user_id = ? AND tenant_id = ? "
            "AND client_instance_id = ? AND work_id = ? AND turn_id = ?");
        last.bind(4, workId).bind(5, turnId);
        last.step();
        qint64 sequence = last.integer(0) + 1;
        last = {};
        SqliteStatement item = SqliteWorkRepository::partitionStatement(
            c, p,
            "INSERT INTO work_turn_item (user_id, tenant_id, client_instance_id, work_id, turn_id, item_id, "
            "replay_sequence, item_json, completed_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
        SqliteStatement mark = SqliteWorkRepository::partitionStatement(
            c, p,
            "UPDATE work_agent_event SET delivery_turn_id = ?4, delivery_call_id = ?5, request_id = ?6 WHERE "
            "user_id = ?1 AND tenant_id = ?2 AND client_instance_id = ?3 AND event_id = ?7");
        QList<AgentEvent> delivered;
        for (AgentEvent event : boundedAgentEventPage(pending)) {
            if (!callId) {
                item.bind(1, p.userId).bind(2, p.tenantId).bind(3, p.clientInstanceId);
                item.bind(4, workId)
                    .bind(5, turnId)
                    .bind(6, event.eventId)
                    .bind(7, sequence++)
                    .bind(8, JsonWriter::write(JsonValue(event.providerItem())))
                    .bind(9, now);
                item.execute();
                item.reset();
            }
            mark.bind(1, p.userId).bind(2, p.tenantId).bind(3, p.clientInstanceId);
            mark.bind(4, turnId).bind(5, callId).bind(6, requestId).bind(7, event.eventId);
            mark.execute();
            mark.reset();
            event.deliveryTurnId = turnId;
            event.deliveryCallId = callId;
            event.requestId = requestId;
            delivered.append(std::move(event));
        }
        return delivered;
    };
    QList<AgentEvent> delivered = co_await transaction.run(std::move(job));
    co_await transaction.commit();
    co_return delivered;
}

QCoro::Task<QList<AgentEvent>> SqliteWorkRepository::pendingAgentEvents(QString workId, QString turnId,
                                                                        qint64 count) {
    Q_UNUSED(count);
    auto job = [p = _partition, workId, turnId](SqliteConnection& c) {
        return sqliteAgentEventsPendingIn(c, p, workId, turnId, 1);
    };
    co_return co_await _database->execute(std::move(job));
}

QCoro::Task<std::optional<AgentEvent>> SqliteWorkRepository::loadAgentEvent(QString eventId) {
    auto job = [p = _partition, eventId](SqliteConnection& c) {
        return sqliteAgentEventsLoad(c, p, eventId);
    };
    co_return co_await _database->execute(std::move(job));
}

QCoro::Task<> SqliteWorkRepository::completeAgentEventRequest(QString workId, QString turnId,
                                                              QString responseId) {
    auto job = [p = _partition, workId, turnId, responseId](SqliteConnection& c) {
        SqliteStatement s = SqliteWorkRepository::partitionStatement(
            c, p,
            "UPDATE work_agent_event SET response_id = ?6 WHERE user_id = ?1 AND tenant_id = ?2 AND "
            "client_instance_id = ?3 AND target_work_id = ?4 AND delivery_turn_id = ?5 AND response_id IS "
            "NULL");
        s.bind(4, workId).bind(5, turnId).bind(6, responseId);
        s.execute();
    };
    co_await _database->execute(std::move(job));
}

QCoro::Task<> SqliteWorkRepository::interruptPendingAgentControls() {
    auto job = [p = _partition](SqliteConnection& c) {
        SqliteWorkRepository::partitionStatement(
            c, p,
            "UPDATE work_agent_event SET delivery_turn_id = 'interrupted:restart' WHERE user_id = ?1 AND "
            "tenant_id = ?2 AND client_instance_id = ?3 AND delivery_turn_id IS NULL AND kind IN "
            "('message', 'followup') AND NOT EXISTS (SELECT 1 FROM work_execution AS x WHERE x.user_id = ?1 "
            "AND x.tenant_id = ?2 AND x.client_instance_id = ?3 AND x.work_id = "
            "work_agent_event.target_work_id AND x.continue_intent = 1)")
            .execute();
    };
    co_await _database->execute(std::move(job));
}

QCoro::Task<> SqliteWorkRepository::recordAgentStop(AgentStopFact fact) {
    auto job = [p = _partition, fact = std::move(fact)](SqliteConnection& c) {
        SqliteStatement s = SqliteWorkRepository::partitionStatement(
            c, p,
            "INSERT OR IGNORE INTO work_agent_stop (user_id, tenant_id, "
            "client_instance_id, work_id, turn_id, "
            "root_turn_id, control_basis, source) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
        s.bind(4, fact.workId)
            .bind(5, fact.turnId)
            .bind(6, fact.rootTurnId)
            .bind(7, fact.controlBasis)
            .bind(8, fact.stopSource);
        s.execute();
    };
    co_await _database->execute(std::move(job));
}

QCoro::Task<std::optional<AgentStopFact>> SqliteWorkRepository::latestUserAgentStop(QString workId) {
    auto job = [p = _partition, workId](SqliteConnection& c) -> std::optional<AgentStopFact> {
        SqliteStatement s = SqliteWorkRepository::partitionStatement(
            c, p,
            "SELECT work_id, turn_id, root_turn_id, control_basis, source FROM work_agent_stop WHERE user_id "
            "= "
            "? AND tenant_id = ? AND client_instance_id = ? AND work_id = ? AND source = 'user' ORDER BY id "
            "DESC LIMIT 1");
        s.bind(4, workId);
        if (!s.step())
            return std::nullopt;
        return AgentStopFact{s.text(0), s.text(1), s.text(2), s.text(3), s.text(4)};
    };
    co_return co_await _database->execute(std::move(job));
}

QCoro::Task<QList<WorkDelegationReceipt>> SqliteWorkRepository::unreportedAgentResults() {
    auto job = [p = _partition](SqliteConnection& c) {
        SqliteStatement s = SqliteWorkRepository::partitionStatement(
            c, p,
            QByteArray("SELECT ") + kSqliteAgentEventsDelegationColumns +
                " FROM work_delegation AS d JOIN work_turn AS t ON t.user_id = d.user_id AND t.tenant_id = "
                "d.tenant_id AND t.client_instance_id = d.client_instance_id AND t.work_id = d.work_id AND "
                "t.turn_id = d.turn_id WHERE d.user_id = ?1 AND d.tenant_id = ?2 AND d.client_instance_id = "
                "?3 "
                "AND t.status <> 'running' AND NOT EXISTS (SELECT 1 FROM work_agent_event AS e WHERE "
                "e.user_id = ?1 AND e.tenant_id = ?2 AND e.client_instance_id = ?3 AND e.event_id = "
                "'result:' "
                "|| d.delegation_id) ORDER BY d.accepted_order LIMIT ?4");
        s.bind(4, kSqliteAgentEventsResultLimit);
        QList<WorkDelegationReceipt> receipts;
        while (s.step())
            receipts.append(SqliteWorkRepository::delegationReceiptFromRow(s));
        return receipts;
    };
    co_return co_await _database->execute(std::move(job));
}

QCoro::Task<QList<AgentEvent>> SqliteWorkRepository::loadAgentProcessEvents(QString workId, QString turnId) {
    auto job = [p = _partition, workId, turnId](SqliteConnection& c) {
        SqliteStatement events = SqliteWorkRepository::partitionStatement(
            c, p,
            sqliteAgentEventsSelect("((sender_work_id = ?4 AND sender_turn_id = ?5) OR (target_work_id = ?4 "
                                    "AND recipient_turn_id = ?5))"));
        events.bind(4, workId).bind(5, turnId);
        QList<AgentEvent> all = sqliteAgentEventsAll(events);
        SqliteStatement delegations = SqliteWorkRepository::partitionStatement(
            c, p,
            QByteArray("SELECT ") + kSqliteAgentEventsDelegationColumns +
                " FROM work_delegation AS d WHERE d.user_id = ?1 AND d.tenant_id = ?2 AND "
                "d.client_instance_id = ?3 AND ((d.parent_work_id = ?4 AND d.parent_turn_id = ?5) OR "
                "(d.work_id = ?4 AND d.turn_id = ?5))");
        delegations.bind(4, workId).bind(5, turnId);
        while (delegations.step())
            all.append(agentDelegationEvent(SqliteWorkRepository::delegationReceiptFromRow(delegations)));
        std::sort(all.begin(), all.end(), compareAgentProcessEvents);
        return all;
    };
    co_return co_await _database->execute(std::move(job));
}
