#include "ai_harness/adapters/storage/sqlite_work_repository.h"

#include "utils/errors.h"
#include "utils/json_reader.h"
#include "utils/sqlite/sqlite_database.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>

// A work's read model assembled from its rows, and the works the runtime starts from.

namespace {

SqliteStatement sqliteWorkProjectionPrepare(SqliteConnection& c, const WorkStoragePartition& p,
                                            const char* sql, const QString& workId) {
    SqliteStatement s = SqliteWorkRepository::partitionStatement(c, p, sql);
    s.bind(4, workId);
    return s;
}

constexpr const char* kSqliteWorkProjectionWorkColumns =
    "work_id, objective, title, status, error_code, error_message, archived, revision, provider_epoch, "
    "selection_offering_id, selection_connection_id, selection_adapter, selection_model, selection_effort";

// A value or JSON text held in a member; an empty object when it is neither.
JsonValue sqliteWorkProjectionEmbedded(const JsonValue& value) {
    if (value.isString()) {
        try {
            return JsonReader::parse(value.toString());
        } catch (const FormatException&) {
            return JsonObject();
        }
    }
    return value.isNull() ? JsonValue(JsonObject()) : value;
}

using SqliteWorkProjectionOperationIds = QHash<QPair<QString, QString>, QString>;

// The operation each call of a display capability names, or the type that earlier outputs of
// the work reported for the query or forms it works on.
SqliteWorkProjectionOperationIds sqliteWorkProjectionOperationIds(SqliteConnection& c,
                                                                  const WorkStoragePartition& p,
                                                                  const QString& workId) {
    SqliteStatement read = sqliteWorkProjectionPrepare(
        c, p,
        "WITH envelopes AS (SELECT i.turn_id, i.replay_sequence, i.item_json FROM work_turn_item AS i JOIN "
        "work_capability_call AS k ON k.user_id = i.user_id AND k.tenant_id = i.tenant_id AND "
        "k.client_instance_id = i.client_instance_id AND k.work_id = i.work_id AND k.turn_id = i.turn_id AND "
        "(k.function_call_item_id = i.item_id OR k.function_output_item_id = i.item_id) WHERE i.user_id = ?1 "
        "AND i.tenant_id = ?2 AND i.client_instance_id = ?3 AND i.work_id = ?4 AND k.capability_id IN "
        "('form.create', 'form.update', 'form.submit', 'query.create', 'query.update', 'query.execute', "
        "'view.load', 'action.execute') AND json_valid(i.item_json) AND json_extract(i.item_json, '$.type') "
        "IN "
        "('function_call', 'function_call_output')) SELECT e.turn_id, e.item_json FROM envelopes AS e JOIN "
        "work_turn AS t ON t.user_id = ?1 AND t.tenant_id = ?2 AND t.client_instance_id = ?3 AND t.work_id = "
        "?4 AND t.turn_id = e.turn_id ORDER BY t.turn_number, e.replay_sequence",
        workId);
    const QRegularExpression referencePattern(QRegularExpression::anchoredPattern(u"[QF][1-9][0-9]*"));
    QHash<QString, QString> types;
    const auto observe = [&](const JsonValue& reference, const JsonValue& type) {
        if (reference.isString() && type.isString() && !type.toString().isEmpty() &&
            referencePattern.match(reference.toString()).hasMatch())
            types.insert(reference.toString(), type.toString());
    };
    SqliteWorkProjectionOperationIds ids;
    while (read.step()) {
        const QString turnId = read.text(0);
        const JsonValue item = JsonReader::parse(read.text(1));
        if (!item.isObject())
            continue;
        const JsonObject& o = item.toObject();
        if (o.value(u"type").toString() == u"function_call_output") {
            const JsonValue output = sqliteWorkProjectionEmbedded(o.value(u"output"));
            if (!output.isObject())
                continue;
            const JsonObject& out = output.toObject();
            const JsonValue& query = out.value(u"query");
            if (query.isObject())
                observe(query.toObject().value(u"reference"), query.toObject().value(u"type"));
            else if (query.isString())
                observe(query, out.value(u"type"));
            if (out.value(u"forms").isArray()) {
                for (const JsonValue& form : out.value(u"forms").toArray()) {
                    if (form.isObject())
                        observe(form.toObject().value(u"reference"), form.toObject().value(u"type"));
                }
            }
            continue;
        }
        const JsonValue& callId = o.value(u"call_id");
        if (!callId.isString())
            continue;
        const JsonValue arguments = sqliteWorkProjectionEmbedded(o.value(u"arguments"));
        const JsonObject args = arguments.isObject() ? arguments.toObject() : JsonObject();
        std::optional<QString> operation;
        if (args.value(u"operation").isString())
            operation = args.value(u"operation").toString();
        if (!operation && args.value(u"query").isString()) {
            const auto known = types.constFind(args.value(u"query").toString());
            if (known != types.constEnd())
                operation = *known;
        }
        if (!operation && args.value(u"forms").isArray()) {
            QSet<QString> found;
            bool unknown = false;
            for (const JsonValue& form : args.value(u"forms").toArray()) {
                const JsonValue reference =
                    form.isString() ? form : (form.isObject() ? form.toObject().value(u"form") : JsonValue());
                const auto known =
                    reference.isString() ? types.constFind(reference.toString()) : types.constEnd();
                if (known == types.constEnd())
                    unknown = true;
                else
                    found.insert(*known);
            }
            if (!unknown && found.size() == 1)
                operation = *found.begin();
        }
        if (operation && !operation->isEmpty())
            ids.insert({turnId, callId.toString()}, *operation);
    }
    return ids;
}

WorkTurnProjection sqliteWorkProjectionTurn(
    SqliteConnection& c, const WorkStoragePartition& p, const QString& workId, const SqliteStatement& row,
    const QHash<QString, QList<WorkContextCompactionProjection>>& compactions,
    const SqliteWorkProjectionOperationIds& operationIds) {
    // Row: turn_id, user_message, user_input_json, status, started_at, completed_at, final_item_id,
    // error_code, error_message, response_count, input_tokens, output_tokens, provider_checkpoint_json.
    WorkTurnProjection::Fields f;
    f.id = row.text(0);
    f.userMessage = row.text(1);
    if (!row.isNull(2))
        f.userInput = WorkInputMessage::fromJson(JsonReader::parse(row.text(2)));
    const std::optional<WorkTurnStatus> status = workTurnStatuses().fromName(row.text(3));
    if (!status)
        throw StateError(QStringLiteral("Stored turn status is unknown: ") + row.text(3));
    f.status = *status;
    f.startedAt = SqliteWorkRepository::dateTime(row.integer(4));
    if (!row.isNull(5))
        f.completedAt = SqliteWorkRepository::dateTime(row.integer(5));
    if (!row.isNull(6))
        f.finalItemId = row.text(6);
    if (!row.isNull(7))
        f.errorCode = row.text(7);
    if (!row.isNull(8))
        f.errorMessage = row.text(8);
    if (!row.isNull(12))
        f.providerCheckpoint = ProviderTurnCheckpoint::fromJson(JsonReader::parse(row.text(12)));

    const auto turnStatement = [&](const char* sql) {
        SqliteStatement s = sqliteWorkProjectionPrepare(c, p, sql, workId);
        s.bind(5, f.id);
        return s;
    };
    SqliteStatement calls = turnStatement(
        "SELECT k.call_id, k.capability_id, k.schema_revision, k.status, k.started_at, k.completed_at, "
        "k.function_call_item_id, k.function_output_item_id, CASE WHEN k.status IN ('failed', 'cancelled', "
        "'outcomeUnknown') AND json_valid(o.item_json) AND json_valid(json_extract(o.item_json, '$.output')) "
        "AND json_type(json_extract(o.item_json, '$.output'), '$.error.code') = 'text' THEN "
        "json_extract(json_extract(o.item_json, '$.output'), '$.error.code') END FROM work_capability_call "
        "AS "
        "k LEFT JOIN work_turn_item AS o ON o.user_id = k.user_id AND o.tenant_id = k.tenant_id AND "
        "o.client_instance_id = k.client_instance_id AND o.work_id = k.work_id AND o.turn_id = k.turn_id AND "
        "o.item_id = k.function_output_item_id WHERE k.user_id = ? AND k.tenant_id = ? AND "
        "k.client_instance_id = ? AND k.work_id = ? AND k.turn_id = ?");
    QHash<QString, QString> envelopeTypes;
    while (calls.step()) {
        WorkCapabilityCallProjection call;
        call.callId = calls.text(0);
        call.capabilityId = calls.text(1);
        call.schemaRevision = calls.integer(2);
        const std::optional<WorkCapabilityCallStatus> callStatus =
            workCapabilityCallStatuses().fromName(calls.text(3));
        if (!callStatus)
            throw StateError(QStringLiteral("Stored capability call status is unknown: ") + calls.text(3));
        call.status = *callStatus;
        call.startedAt = SqliteWorkRepository::dateTime(calls.integer(4));
        if (!calls.isNull(5))
            call.completedAt = SqliteWorkRepository::dateTime(calls.integer(5));
        call.functionCallItemId = calls.text(6);
        if (!calls.isNull(7))
            call.functionOutputItemId = calls.text(7);
        if (!calls.isNull(8) && !calls.text(8).isEmpty())
            call.errorCode = calls.text(8);
        const auto operation = operationIds.constFind({f.id, call.callId});
        if (operation != operationIds.constEnd())
            call.operationId = *operation;
        envelopeTypes.insert(call.functionCallItemId, QStringLiteral("function_call"));
        if (call.functionOutputItemId)
            envelopeTypes.insert(*call.functionOutputItemId, QStringLiteral("function_call_output"));
        f.capabilityCalls.append(call);
    }

    SqliteStatement items = turnStatement(
        "SELECT item_id, replay_sequence, item_json, memory_document_references_json, completed_at, "
        "reasoning_duration_ms FROM work_turn_item WHERE user_id = ? AND tenant_id = ? AND "
        "client_instance_id "
        "= ? AND work_id = ? AND turn_id = ? ORDER BY replay_sequence");
    QHash<QString, qint64> sequences;
    while (items.step()) {
        const QString itemId = items.text(0);
        sequences.insert(itemId, items.integer(1));
        const auto envelope = envelopeTypes.constFind(itemId);
        // A call's items stay in the store; the call's exchange details read them.
        f.items.append(
            envelope != envelopeTypes.constEnd()
                ? WorkTurnItemProjection::withoutPayload(itemId, items.integer(1), *envelope,
                                                         SqliteWorkRepository::dateTime(items.integer(4)))
                : SqliteWorkRepository::turnItemFromRow(items));
    }
    for (WorkCapabilityCallProjection& call : f.capabilityCalls)
        call.replaySequence = sequences.value(call.functionCallItemId);
    std::sort(f.capabilityCalls.begin(), f.capabilityCalls.end(),
              [](const WorkCapabilityCallProjection& a, const WorkCapabilityCallProjection& b) {
                  return a.replaySequence < b.replaySequence;
              });

    SqliteStatement usage = turnStatement(
        QByteArray(QByteArray("SELECT ") + SqliteWorkRepository::providerResponseUsageColumns() +
                   " FROM work_provider_response_usage WHERE user_id = ? AND tenant_id = ? AND "
                   "client_instance_id = ? AND "
                   "work_id = ? AND turn_id = ? ORDER BY response_sequence")
            .constData());
    while (usage.step())
        f.responseUsage.append(SqliteWorkRepository::providerResponseUsageFromRow(usage, 0));
    const std::optional<qint64> responseCount =
        row.isNull(9) ? std::nullopt : std::optional<qint64>(row.integer(9));
    const std::optional<qint64> inputTokens =
        row.isNull(10) ? std::nullopt : std::optional<qint64>(row.integer(10));
    const std::optional<qint64> outputTokens =
        row.isNull(11) ? std::nullopt : std::optional<qint64>(row.integer(11));
    if (!f.responseUsage.isEmpty() &&
        (!responseCount || (*responseCount == f.responseUsage.size() && inputTokens && outputTokens)))
        f.usage = WorkUsageProjection::fromProviderResponses(f.responseUsage);
    else if (responseCount)
        f.usage = WorkUsageProjection{*responseCount, inputTokens, outputTokens};

    f.acceptedInputs = SqliteWorkRepository::acceptedInputsIn(c, p, workId, f.id);
    f.contextCompactions = compactions.value(f.id);
    if (f.finalItemId && !sequences.contains(*f.finalItemId))
        throw WorkProjectionCorruption(workId);
    return WorkTurnProjection(std::move(f));
}

std::optional<WorkProjection> sqliteWorkProjectionLoad(SqliteConnection& c, const WorkStoragePartition& p,
                                                       const QString& workId) {
    SqliteStatement work = sqliteWorkProjectionPrepare(
        c, p,
        QByteArray(
            QByteArray("SELECT ") + kSqliteWorkProjectionWorkColumns +
            " FROM agent_work WHERE user_id = ? AND tenant_id = ? AND client_instance_id = ? AND work_id = ?")
            .constData(),
        workId);
    if (!work.step())
        return std::nullopt;
    const WorkAggregate aggregate = SqliteWorkRepository::normalizedWorkFromRow(work);
    work = {};

    QHash<QString, QList<WorkContextCompactionProjection>> compactions;
    SqliteStatement compaction = sqliteWorkProjectionPrepare(
        c, p,
        "SELECT a.turn_id, k.generation, a.finished_at, json_extract(k.source_json, '$.replay_sequence') "
        "FROM "
        "work_compaction_checkpoint AS k JOIN work_compaction_attempt AS a ON a.user_id = k.user_id AND "
        "a.tenant_id = k.tenant_id AND a.client_instance_id = k.client_instance_id AND a.work_id = k.work_id "
        "AND a.attempt_id = k.attempt_id WHERE k.user_id = ? AND k.tenant_id = ? AND k.client_instance_id = "
        "? "
        "AND k.work_id = ? AND a.status = 'active' AND a.finished_at IS NOT NULL ORDER BY k.generation",
        workId);
    while (compaction.step()) {
        compactions[compaction.text(0)].append(
            WorkContextCompactionProjection{compaction.integer(1), compaction.integer(3),
                                            SqliteWorkRepository::dateTime(compaction.integer(2))});
    }
    compaction = {};
    const SqliteWorkProjectionOperationIds operationIds = sqliteWorkProjectionOperationIds(c, p, workId);

    QList<WorkTurnProjection> turns;
    SqliteStatement turnRows = sqliteWorkProjectionPrepare(
        c, p,
        "SELECT turn_id, user_message, user_input_json, status, started_at, completed_at, final_item_id, "
        "error_code, error_message, response_count, input_tokens, output_tokens, provider_checkpoint_json "
        "FROM "
        "work_turn WHERE user_id = ? AND tenant_id = ? AND client_instance_id = ? AND work_id = ? ORDER BY "
        "turn_number",
        workId);
    while (turnRows.step())
        turns.append(sqliteWorkProjectionTurn(c, p, workId, turnRows, compactions, operationIds));
    turnRows = {};

    SqliteStatement active = sqliteWorkProjectionPrepare(
        c, p,
        "SELECT generation FROM work_compaction_active WHERE user_id = ? AND tenant_id = ? AND "
        "client_instance_id = ? AND work_id = ?",
        workId);
    WorkProjection::Metadata m;
    m.contextGeneration = active.step() ? active.integer(0) : 0;
    m.archived = aggregate.archived();
    m.id = aggregate.id();
    m.modelSelection = aggregate.modelSelection();
    m.objective = aggregate.objective();
    m.providerEpoch = aggregate.providerEpoch();
    m.revision = aggregate.revision();
    m.status = aggregate.status();
    m.title = aggregate.title();
    m.workErrorCode = aggregate.errorCode();
    m.workErrorMessage = aggregate.errorMessage();
    return WorkProjection::fromTurns(std::move(m), std::move(turns));
}

}  // namespace

QCoro::Task<std::optional<WorkProjection>> SqliteWorkRepository::loadWorkProjection(QString workId) {
    // One read transaction: reads interleaved with another process's writes could mismatch a
    // turn's final item with its items and report a corruption that is not there.
    SqliteTransaction transaction = co_await _database->begin();
    auto job = [p = _partition, workId](SqliteConnection& c) -> std::optional<WorkProjection> {
        try {
            return sqliteWorkProjectionLoad(c, p, workId);
        } catch (const FormatException&) {
            throw WorkProjectionCorruption(workId);
        }
    };
    std::optional<WorkProjection> projection = co_await transaction.run(std::move(job));
    co_await transaction.commit();
    co_return projection;
}

QCoro::Task<QList<WorkAggregate>> SqliteWorkRepository::loadStartupWorks(QString coordinatorWorkId) {
    co_await recoverInterruptedRecords();
    auto job = [p = _partition, coordinatorWorkId](SqliteConnection& c) {
        SqliteStatement read = sqliteWorkProjectionPrepare(
            c, p,
            QByteArray(
                QByteArray("SELECT ") + kSqliteWorkProjectionWorkColumns +
                " FROM agent_work WHERE user_id = ? AND tenant_id = ? AND client_instance_id = ? AND "
                "(parent_work_id "
                "IS NULL OR root_work_id <> ? OR status NOT IN (?,?,?,?)) ORDER BY created_at, work_id")
                .constData(),
            coordinatorWorkId);
        read.bind(5, "idle").bind(6, "resultReady").bind(7, "completed").bind(8, "cancelled");
        QList<WorkAggregate> works;
        while (read.step())
            works.append(SqliteWorkRepository::normalizedWorkFromRow(read));
        return works;
    };
    co_return co_await _database->execute(std::move(job));
}

QCoro::Task<QList<WorkAggregate>> SqliteWorkRepository::loadAll() {
    co_await recoverInterruptedRecords();
    auto job = [p = _partition](SqliteConnection& c) {
        SqliteStatement read =
            c.prepare(QByteArray(QByteArray("SELECT ") + kSqliteWorkProjectionWorkColumns +
                                 " FROM agent_work WHERE user_id = ? AND tenant_id = ? AND "
                                 "client_instance_id = ? ORDER BY created_at, work_id")
                          .constData());
        read.bind(1, p.userId).bind(2, p.tenantId).bind(3, p.clientInstanceId);
        QList<WorkAggregate> works;
        while (read.step())
            works.append(SqliteWorkRepository::normalizedWorkFromRow(read));
        return works;
    };
    co_return co_await _database->execute(std::move(job));
}
