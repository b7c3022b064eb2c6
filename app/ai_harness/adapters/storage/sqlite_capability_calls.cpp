#include "ai_harness/adapters/storage/sqlite_work_repository.h"

#include "ai_harness/core/capability_call_claim.h"
#include "ai_harness/core/context_compaction.h"
#include "ai_harness/core/shared_definition_index.h"
#include "ai_harness/core/shared_definitions.h"
#include "ai_harness/core/work_projection.h"
#include "utils/errors.h"
#include "utils/fault_injection.h"
#include "utils/json_reader.h"
#include "utils/json_writer.h"
#include "utils/sqlite/sqlite_database.h"

#include <QPair>
#include <QRegularExpression>
#include <QSet>
#include <limits>

namespace {

qint64 sqliteCapabilityCallsNextSequence(SqliteConnection& c, const WorkStoragePartition& p,
                                         const QString& workId, const QString& turnId) {
    SqliteStatement s = SqliteWorkRepository::partitionStatement(
        c, p,
        "SELECT COALESCE(MAX(replay_sequence), 0) FROM work_turn_item WHERE "
        "user_id = ? AND tenant_id = ? AND "
        "client_instance_id = ? AND work_id = ? AND turn_id = ?");
    s.bind(4, workId).bind(5, turnId);
    s.step();
    return s.integer(0) + 1;
}

std::optional<JsonObject> sqliteCapabilityCallsObject(const QString& text) {
    try {
        const JsonValue value = JsonReader::parse(text);
        if (value.isObject())
            return value.toObject();
    } catch (const FormatException&) {
    }
    return std::nullopt;
}

QString sqliteCapabilityCallsReportedStage(const QString& stored) {
    if (stored == u"dispatched")
        return QStringLiteral("unknown");
    if (stored == u"notAttempted")
        return QStringLiteral("not_attempted");
    return stored;
}

}  // namespace

QCoro::Task<> SqliteWorkRepository::registerCapabilityCall(QString capabilityId, QString functionCallItemId,
                                                           QString functionCallItemJson,
                                                           qint64 schemaRevision, QDateTime startedAt,
                                                           QString turnId, QString workId) {
    const std::optional<JsonObject> item = sqliteCapabilityCallsObject(functionCallItemJson);
    if (!item || !item->value(u"type").isString())
        throw FormatException(QStringLiteral("A complete turn item must be a JSON object"));
    const JsonValue& callIdValue = item->value(u"call_id");
    const JsonValue& id = item->value(u"id");
    const bool valid = item->value(u"type") == JsonValue("function_call") &&
                       item->value(u"status") == JsonValue("completed") && callIdValue.isString() &&
                       !callIdValue.toString().isEmpty() && item->value(u"arguments").isString() &&
                       !capabilityId.isEmpty() && schemaRevision > 0 && !functionCallItemId.isEmpty() &&
                       (id.isNull() || (id.isString() && id.toString() == functionCallItemId));
    if (!valid)
        throw FormatException(QStringLiteral("Invalid completed function-call item"));
    const QString callId = callIdValue.toString();
    const qint64 startedAtMs = startedAt.toMSecsSinceEpoch();
    SqliteTransaction transaction = co_await _database->begin();
    auto job = [p = _partition, capabilityId, functionCallItemId, functionCallItemJson, schemaRevision,
                startedAtMs, turnId, workId, callId](SqliteConnection& c) {
        SqliteStatement turn = SqliteWorkRepository::partitionStatement(
            c, p,
            "SELECT started_at FROM work_turn WHERE user_id = ? AND tenant_id = "
            "? AND client_instance_id = ? AND "
            "work_id = ? AND turn_id = ? AND status = 'running' LIMIT 1");
        turn.bind(4, workId).bind(5, turnId);
        if (!turn.step())
            throw StateError(QStringLiteral("Capability call requires a running turn"));
        if (startedAtMs < turn.integer(0))
            throw ArgumentError(QStringLiteral("Capability call cannot precede its turn"));
        SqliteStatement existing = SqliteWorkRepository::partitionStatement(
            c, p,
            "SELECT item_json FROM work_turn_item WHERE user_id = ? AND "
            "tenant_id = ? AND client_instance_id = ? AND "
            "work_id = ? AND turn_id = ? AND item_id = ? LIMIT 1");
        existing.bind(4, workId).bind(5, turnId).bind(6, functionCallItemId);
        if (!existing.step()) {
            SqliteStatement insert = SqliteWorkRepository::partitionStatement(
                c, p,
                "INSERT INTO work_turn_item (user_id, tenant_id, client_instance_id, work_id, turn_id, "
                "item_id, "
                "replay_sequence, item_json, completed_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
            insert.bind(4, workId).bind(5, turnId).bind(6, functionCallItemId);
            insert.bind(7, sqliteCapabilityCallsNextSequence(c, p, workId, turnId))
                .bind(8, functionCallItemJson);
            insert.bind(9, startedAtMs);
            insert.execute();
        } else if (existing.text(0) != functionCallItemJson) {
            throw StateError(QStringLiteral("Function-call item owner changed before registration"));
        }
        SqliteStatement call =
            SqliteWorkRepository::partitionStatement(c, p,
                                                     "INSERT INTO work_capability_call (user_id, tenant_id, "
                                                     "client_instance_id, work_id, turn_id, call_id, "
                                                     "capability_id, schema_revision, status, started_at, "
                                                     "function_call_item_id) VALUES (?, ?, ?, ?, ?, ?, ?, "
                                                     "?, 'calling', ?, ?)");
        call.bind(4, workId).bind(5, turnId).bind(6, callId).bind(7, capabilityId).bind(8, schemaRevision);
        call.bind(9, startedAtMs).bind(10, functionCallItemId);
        call.execute();
    };
    co_await transaction.run(std::move(job));
    co_await transaction.commit();
}

namespace {

// Where the model's view of the work begins after a compaction: operation definitions shown
// before it count only when their item was kept as an anchor.
struct SqliteCapabilityCallsBoundary {
    qint64 turnNumber = 0;
    qint64 replaySequence = 0;
    QSet<QPair<qint64, qint64>> anchors;
};

SqliteCapabilityCallsBoundary sqliteCapabilityCallsBoundary(SqliteConnection& c,
                                                            const WorkStoragePartition& p,
                                                            const QString& workId) {
    SqliteStatement s = SqliteWorkRepository::partitionStatement(
        c, p,
        "SELECT k.source_json, k.selected_anchors_json, k.protected_anchors_json FROM work_compaction_active "
        "AS a "
        "JOIN work_compaction_checkpoint AS k ON k.user_id = a.user_id AND k.tenant_id = a.tenant_id AND "
        "k.client_instance_id = a.client_instance_id AND k.work_id = a.work_id AND k.attempt_id = "
        "a.attempt_id "
        "AND k.generation = a.generation WHERE a.user_id = ? AND a.tenant_id = ? AND a.client_instance_id = "
        "? AND "
        "a.work_id = ?");
    s.bind(4, workId);
    SqliteCapabilityCallsBoundary boundary;
    if (!s.step())
        return boundary;
    const CompactionSourceSnapshot source = CompactionSourceSnapshot::fromJson(JsonReader::parse(s.text(0)));
    boundary.turnNumber = source.turnNumber;
    boundary.replaySequence = source.replaySequence;
    for (int column : {1, 2}) {
        for (const CompactionSourceAnchor& anchor :
             compactionAnchorsFromJson(JsonReader::parse(s.text(column))))
            boundary.anchors.insert({anchor.turnNumber, anchor.replaySequence});
    }
    return boundary;
}

// The output with its declarations published against what the work's history already showed.
QString sqliteCapabilityCallsPublishDefinitions(SqliteConnection& c, const WorkStoragePartition& p,
                                                const QString& workId, const QString& output) {
    const std::optional<JsonObject> object = SharedDefinitions::decodeOutput(output);
    if (!object)
        return output;
    const JsonArray* operations = object->value(u"operation_definitions").asArray();
    const SqliteCapabilityCallsBoundary boundary = operations && !operations->isEmpty()
                                                       ? sqliteCapabilityCallsBoundary(c, p, workId)
                                                       : SqliteCapabilityCallsBoundary{};
    SqliteStatement history = SqliteWorkRepository::partitionStatement(
        c, p,
        "SELECT i.item_json, t.turn_number, i.replay_sequence FROM work_turn_item AS i JOIN work_turn AS t "
        "ON "
        "t.user_id = i.user_id AND t.tenant_id = i.tenant_id AND t.client_instance_id = i.client_instance_id "
        "AND "
        "t.work_id = i.work_id AND t.turn_id = i.turn_id WHERE i.user_id = ? AND i.tenant_id = ? AND "
        "i.client_instance_id = ? AND i.work_id = ? ORDER BY t.turn_number, i.replay_sequence");
    history.bind(4, workId);
    SharedDefinitionIndex index;
    while (history.step()) {
        const std::optional<JsonObject> item = SharedDefinitions::decodeOutput(history.text(0));
        if (!item || item->value(u"type") != JsonValue(QStringLiteral("function_call_output")))
            continue;
        const QString* text = item->value(u"output").asString();
        const std::optional<JsonObject> stored = text ? SharedDefinitions::decodeOutput(*text) : std::nullopt;
        if (!stored)
            continue;
        const qint64 turn = history.integer(1);
        const qint64 sequence = history.integer(2);
        const bool visible = turn > boundary.turnNumber ||
                             (turn == boundary.turnNumber && sequence > boundary.replaySequence) ||
                             boundary.anchors.contains({turn, sequence});
        index.apply(*stored, visible, true);
    }
    if (!object->contains(u"definitions") && !object->contains(u"operation_definitions"))
        return output;
    return JsonWriter::write(index.publish(*object));
}

// The memory documents the output really shows, each bound to this work and tenant: a reference
// counts once per (reference, path, version) triple of the published output.
QList<MemoryDocumentReference> sqliteCapabilityCallsShownDocuments(
    const WorkStoragePartition& p, const QString& workId, const QString& output,
    const QList<MemoryDocumentReference>& references) {
    const std::optional<JsonObject> object = sqliteCapabilityCallsObject(output);
    if (!object)
        return {};
    QSet<MemoryDocumentPublishedItem> unused = MemoryDocumentReference::publishedItems(*object);
    QList<MemoryDocumentReference> kept;
    for (const MemoryDocumentReference& reference : references) {
        if (reference.tenantId != p.tenantId ||
            reference.reference !=
                MemoryDocumentReference::derive(workId, p.tenantId, reference.identity.documentId))
            continue;
        const MemoryDocumentPublishedItem item{reference.reference, reference.identity.path,
                                               reference.identity.version};
        if (!unused.remove(item))
            continue;
        kept.append(reference);
    }
    return kept;
}

}  // namespace

void SqliteWorkRepository::commitCapabilityOutputIn(
    SqliteConnection& c, const WorkStoragePartition& p, const QString& callId, qint64 completedAtMs,
    const QString& output, WorkCapabilityCallStatus status, const QString& turnId, const QString& workId,
    const QList<MemoryDocumentReference>& memoryDocumentReferences) {
    SqliteStatement call = SqliteWorkRepository::partitionStatement(
        c, p,
        "SELECT status, started_at FROM work_capability_call WHERE user_id = ? AND tenant_id = ? AND "
        "client_instance_id = ? AND work_id = ? AND turn_id = ? AND call_id = ? LIMIT 1");
    call.bind(4, workId).bind(5, turnId).bind(6, callId);
    if (!call.step() || call.text(0) != u"calling")
        throw StateError(QStringLiteral("Capability call is not awaiting an outcome"));
    if (completedAtMs < call.integer(1))
        throw ArgumentError(QStringLiteral("Capability completion cannot precede its start"));
    QString finalOutput = output;
    SqliteStatement stages = SqliteWorkRepository::partitionStatement(
        c, p,
        "SELECT stage, status FROM work_capability_write_stage WHERE user_id = ? AND tenant_id = ? AND "
        "client_instance_id = ? AND work_id = ? AND turn_id = ? AND call_id = ? ORDER BY rowid");
    stages.bind(4, workId).bind(5, turnId).bind(6, callId);
    JsonObject reported;
    while (stages.step())
        reported.insert(stages.text(0), sqliteCapabilityCallsReportedStage(stages.text(1)));
    if (!reported.isEmpty()) {
        const JsonValue decoded = JsonReader::parse(output);
        if (!decoded.isObject())
            throw FormatException(QStringLiteral("Capability output must be a JSON object"));
        JsonObject withStages = decoded.toObject();
        withStages.insert(QStringLiteral("write_stages"), std::move(reported));
        finalOutput = JsonWriter::write(withStages);
    }
    finalOutput = settleWorkFilesIn(c, p, callId, finalOutput, status, turnId, workId);
    finalOutput = sqliteCapabilityCallsPublishDefinitions(c, p, workId, finalOutput);
    const QList<MemoryDocumentReference> shown =
        status == WorkCapabilityCallStatus::succeeded && !memoryDocumentReferences.isEmpty()
            ? sqliteCapabilityCallsShownDocuments(p, workId, finalOutput, memoryDocumentReferences)
            : QList<MemoryDocumentReference>();
    const QString outputItemId = QStringLiteral("function-call-output:") + callId;
    const JsonObject item{{"type", "function_call_output"}, {"call_id", callId}, {"output", finalOutput}};
    SqliteStatement insert = SqliteWorkRepository::partitionStatement(
        c, p,
        "INSERT INTO work_turn_item (user_id, tenant_id, client_instance_id, work_id, turn_id, item_id, "
        "replay_sequence, item_json, memory_document_references_json, completed_at) VALUES (?, ?, ?, ?, ?, "
        "?, ?, ?, ?, ?)");
    insert.bind(4, workId).bind(5, turnId).bind(6, outputItemId);
    insert.bind(7, sqliteCapabilityCallsNextSequence(c, p, workId, turnId)).bind(8, JsonWriter::write(item));
    if (shown.isEmpty())
        insert.bindNull(9);
    else
        insert.bind(9, MemoryDocumentReference::writePrivateJson(shown));
    insert.bind(10, completedAtMs);
    insert.execute();
    SqliteStatement settle = c.prepare(
        "UPDATE work_capability_call SET status = ?, completed_at = ?, function_output_item_id = ? WHERE "
        "user_id = "
        "? AND tenant_id = ? AND client_instance_id = ? AND work_id = ? AND turn_id = ? AND call_id = ? "
        "AND status "
        "= 'calling'");
    settle.bind(1, workCapabilityCallStatuses().name(status)).bind(2, completedAtMs).bind(3, outputItemId);
    settle.bind(4, p.userId).bind(5, p.tenantId).bind(6, p.clientInstanceId).bind(7, workId).bind(8, turnId);
    settle.bind(9, callId);
    settle.execute();
    if (c.changes() != 1)
        throw StateError(QStringLiteral("Capability call changed during terminal commit"));
}

QCoro::Task<> SqliteWorkRepository::completeCapabilityExchange(
    QString callId, QDateTime completedAt, QString output, WorkCapabilityCallStatus status, QString turnId,
    QString workId, QList<MemoryDocumentReference> memoryDocumentReferences) {
    if (callId.isEmpty() || status == WorkCapabilityCallStatus::calling)
        throw ArgumentError(QStringLiteral("Capability completion requires a terminal status"));
    const qint64 completedAtMs = completedAt.toMSecsSinceEpoch();
    const bool succeeded = status == WorkCapabilityCallStatus::succeeded;
    SqliteTransaction transaction = co_await _database->begin();
    auto job = [p = _partition, callId, completedAtMs, output, status, turnId, workId, succeeded,
                memoryDocumentReferences](SqliteConnection& c) {
        commitCapabilityOutputIn(c, p, callId, completedAtMs, output, status, turnId, workId,
                                 memoryDocumentReferences);
        settlePrintIn(c, p, workId, turnId, callId, status);
        FaultInjection::reach(QStringLiteral("storage.completion_transaction"));
        return succeeded ? publishedFileKeysIn(c, p, workId, turnId, callId) : QStringList();
    };
    const QStringList published = co_await transaction.run(std::move(job));
    // A file is published only while the call that made it is still current.
    for (const QString& key : published) {
        if (const FileGuard guard = _fileGuards.value(key))
            co_await guard();
    }
    co_await transaction.commit();
    for (const QString& key : published)
        _fileGuards.remove(key);
}

QCoro::Task<std::optional<WorkCapabilityCallProjection>> SqliteWorkRepository::loadCapabilityCall(
    QString callId, QString turnId, QString workId) {
    auto job = [p = _partition, callId, turnId,
                workId](SqliteConnection& c) -> std::optional<WorkCapabilityCallProjection> {
        SqliteStatement s = SqliteWorkRepository::partitionStatement(
            c, p,
            "SELECT k.call_id, k.capability_id, k.schema_revision, k.status, k.started_at, k.completed_at, "
            "k.function_call_item_id, k.function_output_item_id, f.replay_sequence, CASE WHEN k.status IN "
            "('failed', "
            "'cancelled', 'outcomeUnknown') AND json_valid(o.item_json) AND "
            "json_valid(json_extract(o.item_json, "
            "'$.output')) AND json_type(json_extract(o.item_json, '$.output'), '$.error.code') = 'text' THEN "
            "json_extract(json_extract(o.item_json, '$.output'), '$.error.code') END "
            "FROM work_capability_call AS k JOIN work_turn_item AS f ON f.user_id = k.user_id AND "
            "f.tenant_id = "
            "k.tenant_id AND f.client_instance_id = k.client_instance_id AND f.work_id = k.work_id AND "
            "f.turn_id = "
            "k.turn_id AND f.item_id = k.function_call_item_id LEFT JOIN work_turn_item AS o ON o.user_id = "
            "k.user_id "
            "AND o.tenant_id = k.tenant_id AND o.client_instance_id = k.client_instance_id AND o.work_id = "
            "k.work_id "
            "AND o.turn_id = k.turn_id AND o.item_id = k.function_output_item_id WHERE k.user_id = ? AND "
            "k.tenant_id "
            "= ? AND k.client_instance_id = ? AND k.work_id = ? AND k.turn_id = ? AND k.call_id = ? LIMIT 1");
        s.bind(4, workId).bind(5, turnId).bind(6, callId);
        if (!s.step())
            return std::nullopt;
        const std::optional<WorkCapabilityCallStatus> status =
            workCapabilityCallStatuses().fromName(s.text(3));
        if (!status)
            throw StateError(QStringLiteral("Stored capability call status is unknown: ") + s.text(3));
        WorkCapabilityCallProjection call;
        call.callId = s.text(0);
        call.capabilityId = s.text(1);
        call.schemaRevision = s.integer(2);
        call.status = *status;
        call.startedAt = SqliteWorkRepository::dateTime(s.integer(4));
        if (!s.isNull(5))
            call.completedAt = SqliteWorkRepository::dateTime(s.integer(5));
        call.functionCallItemId = s.text(6);
        if (!s.isNull(7))
            call.functionOutputItemId = s.text(7);
        call.replaySequence = s.integer(8);
        if (!s.isNull(9) && !s.text(9).isEmpty())
            call.errorCode = s.text(9);
        return call;
    };
    co_return co_await _database->execute(std::move(job));
}

QCoro::Task<CapabilityExchangeDetails> SqliteWorkRepository::loadCapabilityExchangeDetails(QString callId,
                                                                                           QString turnId,
                                                                                           QString workId) {
    auto job = [p = _partition, callId, turnId, workId](SqliteConnection& c) {
        SqliteStatement call = SqliteWorkRepository::partitionStatement(
            c, p,
            "SELECT function_call_item_id, function_output_item_id FROM "
            "work_capability_call WHERE user_id = ? AND "
            "tenant_id = ? AND client_instance_id = ? AND work_id = ? AND "
            "turn_id = ? AND call_id = ? LIMIT 1");
        call.bind(4, workId).bind(5, turnId).bind(6, callId);
        if (!call.step())
            throw StateError(QStringLiteral("Capability call does not exist"));
        const QString callItemId = call.text(0);
        const std::optional<QString> outputItemId =
            call.isNull(1) ? std::nullopt : std::optional<QString>(call.text(1));
        SqliteStatement items = SqliteWorkRepository::partitionStatement(
            c, p,
            "SELECT item_id, item_json, replay_sequence FROM work_turn_item WHERE user_id = ? AND tenant_id "
            "= ? AND "
            "client_instance_id = ? AND work_id = ? AND turn_id = ? AND item_id IN (?, ?)");
        items.bind(4, workId).bind(5, turnId).bind(6, callItemId).bind(7, outputItemId.value_or(callItemId));
        std::optional<JsonObject> callItem;
        std::optional<JsonObject> outputItem;
        qint64 outputSequence = 0;
        while (items.step()) {
            if (items.text(0) == callItemId)
                callItem = sqliteCapabilityCallsObject(items.text(1));
            if (outputItemId && items.text(0) == *outputItemId) {
                outputItem = sqliteCapabilityCallsObject(items.text(1));
                outputSequence = items.integer(2);
            }
        }
        if (!callItem || callItem->value(u"type") != JsonValue("function_call") ||
            callItem->value(u"call_id") != JsonValue(callId) || !callItem->value(u"arguments").isString())
            throw StateError(QStringLiteral("Capability function-call owner is inconsistent"));
        CapabilityExchangeDetails details{callId, callItem->value(u"arguments").toString()};
        if (outputItemId) {
            if (!outputItem || outputItem->value(u"type") != JsonValue("function_call_output") ||
                outputItem->value(u"call_id") != JsonValue(callId) ||
                !outputItem->value(u"output").isString())
                throw StateError(QStringLiteral("Capability function-output owner is inconsistent"));
            details.output = outputItem->value(u"output").toString();
            details.replaySequence = outputSequence;
        }
        return details;
    };
    co_return co_await _database->execute(std::move(job));
}

QCoro::Task<QString> SqliteWorkRepository::bindCapabilityContract(QString contractId, QString workId) {
    SqliteTransaction transaction = co_await _database->begin();
    auto job = [p = _partition, contractId, workId](SqliteConnection& c) {
        SqliteStatement bind = c.prepare(
            "UPDATE agent_work SET capability_contract_id = ? WHERE user_id = ? AND tenant_id = ? AND "
            "client_instance_id = ? AND work_id = ? AND (capability_contract_id IS NULL OR "
            "capability_contract_id = "
            "'')");
        bind.bind(1, contractId)
            .bind(2, p.userId)
            .bind(3, p.tenantId)
            .bind(4, p.clientInstanceId)
            .bind(5, workId);
        bind.execute();
        SqliteStatement read = SqliteWorkRepository::partitionStatement(
            c, p,
            "SELECT capability_contract_id FROM agent_work WHERE user_id = ? "
            "AND tenant_id = ? AND client_instance_id "
            "= ? AND work_id = ?");
        read.bind(4, workId);
        if (!read.step())
            throw StateError(QStringLiteral("Work does not exist"));
        return read.text(0);
    };
    const QString bound = co_await transaction.run(std::move(job));
    co_await transaction.commit();
    co_return bound;
}

QCoro::Task<qint64> SqliteWorkRepository::reserveCapabilityReferenceOrdinal(QString referenceKind,
                                                                            QString workId) {
    const QRegularExpression kind(QRegularExpression::anchoredPattern(QStringLiteral("[A-Z]")));
    if (workId.isEmpty() || !kind.match(referenceKind).hasMatch())
        throw ArgumentError(QStringLiteral("Invalid capability reference counter key"));
    SqliteTransaction transaction = co_await _database->begin();
    auto job = [p = _partition, referenceKind, workId](SqliteConnection& c) -> qint64 {
        SqliteStatement read = SqliteWorkRepository::partitionStatement(
            c, p,
            "SELECT high_water FROM work_capability_reference_counter WHERE user_id = ? AND tenant_id = ? "
            "AND "
            "client_instance_id = ? AND work_id = ? AND reference_kind = ? LIMIT 1");
        read.bind(4, workId).bind(5, referenceKind);
        if (!read.step()) {
            SqliteStatement insert = SqliteWorkRepository::partitionStatement(
                c, p,
                "INSERT INTO work_capability_reference_counter (user_id, "
                "tenant_id, client_instance_id, work_id, "
                "reference_kind, high_water) VALUES (?, ?, ?, ?, ?, 1)");
            insert.bind(4, workId).bind(5, referenceKind);
            insert.execute();
            return 1;
        }
        const qint64 high = read.integer(0);
        if (high == std::numeric_limits<qint64>::max())
            throw StateError(QStringLiteral("Capability reference counter exhausted"));
        SqliteStatement update = c.prepare(
            "UPDATE work_capability_reference_counter SET high_water = ? WHERE user_id = ? AND tenant_id = ? "
            "AND "
            "client_instance_id = ? AND work_id = ? AND reference_kind = ? AND high_water = ?");
        update.bind(1, high + 1)
            .bind(2, p.userId)
            .bind(3, p.tenantId)
            .bind(4, p.clientInstanceId)
            .bind(5, workId);
        update.bind(6, referenceKind).bind(7, high);
        update.execute();
        if (c.changes() != 1)
            throw StateError(QStringLiteral("Capability reference counter changed"));
        return high + 1;
    };
    const qint64 ordinal = co_await transaction.run(std::move(job));
    co_await transaction.commit();
    co_return ordinal;
}
