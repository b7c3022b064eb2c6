#include "ai_harness/adapters/storage/sqlite_work_repository.h"
#include "ai_harness/core/context_compaction.h"
#include "utils/errors.h"
#include "utils/json_reader.h"
#include "utils/json_value.h"
#include "utils/json_writer.h"
#include "utils/sqlite/sqlite_connection.h"
#include "utils/sqlite/sqlite_database.h"

#include <QCryptographicHash>
#include <QLatin1StringView>
#include <QPair>
#include <QSet>
#include <algorithm>
#include <exception>
#include <optional>
#include <utility>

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

QCoro::Task<> SqliteWorkRepository::saveFirstSkillCatalog(QString itemJson, QString turnId, QString workId) {
    const JsonValue item = [&] {
        try {
            return JsonReader::parse(itemJson);
        } catch (const FormatException&) {
            return JsonValue();
        }
    }();
    if (!item.isObject() || !item.toObject().value(u"type").isString())
        throw FormatException(QStringLiteral("A complete turn item must be a JSON object"));
    const qint64 now = nowMs();
    SqliteTransaction transaction = co_await _database->begin();
    auto job = [p = _partition, itemJson, turnId, workId, now](SqliteConnection& c) {
        const auto prepare = [&](const char* sql) {
            SqliteStatement s = c.prepare(sql);
            s.bind(1, p.userId).bind(2, p.tenantId).bind(3, p.clientInstanceId).bind(4, workId);
            return s;
        };
        SqliteStatement owner = prepare(
            "SELECT turn_id FROM work_skill_catalog_owner WHERE user_id = ? AND tenant_id = ? AND "
            "client_instance_id "
            "= ? AND work_id = ?");
        if (owner.step())
            throw StateError(QStringLiteral("Skill catalog already acquired"));
        SqliteStatement turn = prepare(
            "SELECT turn_id FROM work_turn WHERE user_id = ? AND tenant_id = ? AND client_instance_id = ? "
            "AND "
            "work_id = ? AND turn_id = ? AND status = 'running'");
        turn.bind(5, turnId);
        int turns = 0;
        while (turn.step())
            ++turns;
        if (turns != 1)
            throw StateError(QStringLiteral("Skill catalog turn is not running"));
        SqliteStatement last = prepare(
            "SELECT COALESCE(MAX(replay_sequence), 0) FROM work_turn_item WHERE user_id = ? AND tenant_id = "
            "? AND "
            "client_instance_id = ? AND work_id = ? AND turn_id = ?");
        last.bind(5, turnId);
        last.step();
        SqliteStatement insert = prepare(
            "INSERT INTO work_turn_item (user_id, tenant_id, client_instance_id, work_id, turn_id, item_id, "
            "replay_sequence, item_json, completed_at) VALUES (?, ?, ?, ?, ?, 'harness-skill-catalog', ?, ?, "
            "?)");
        insert.bind(5, turnId).bind(6, last.integer(0) + 1).bind(7, itemJson).bind(8, now);
        insert.execute();
        SqliteStatement own = prepare(
            "INSERT INTO work_skill_catalog_owner (user_id, tenant_id, client_instance_id, work_id, turn_id) "
            "VALUES "
            "(?, ?, ?, ?, ?)");
        own.bind(5, turnId);
        own.execute();
    };
    co_await transaction.run(std::move(job));
    co_await transaction.commit();
}

QCoro::Task<std::optional<QString>> SqliteWorkRepository::loadSkillCatalogTurnId(QString workId) {
    auto job = [p = _partition, workId](SqliteConnection& c) -> std::optional<QString> {
        SqliteStatement s = c.prepare(
            "SELECT turn_id FROM work_skill_catalog_owner WHERE user_id = ? AND tenant_id = ? AND "
            "client_instance_id "
            "= ? AND work_id = ?");
        s.bind(1, p.userId).bind(2, p.tenantId).bind(3, p.clientInstanceId).bind(4, workId);
        return s.step() ? std::optional<QString>(s.text(0)) : std::nullopt;
    };
    co_return co_await _database->execute(std::move(job));
}

QCoro::Task<> SqliteWorkRepository::saveFactoryContext(QString workId, QString turnId,
                                                       WorkFactoryContext context) {
    SqliteTransaction transaction = co_await _database->begin();
    auto job = [p = _partition, workId, turnId,
                observation = JsonWriter::write(context.toJson())](SqliteConnection& c) {
        SqliteStatement turn = c.prepare(
            "SELECT turn_id FROM work_turn WHERE user_id = ? AND tenant_id = ? AND client_instance_id = ? "
            "AND "
            "work_id = ? AND turn_id = ? AND status = 'running'");
        turn.bind(1, p.userId)
            .bind(2, p.tenantId)
            .bind(3, p.clientInstanceId)
            .bind(4, workId)
            .bind(5, turnId);
        if (!turn.step())
            throw StateError(QStringLiteral("Factory context turn is not running"));
        SqliteStatement write = c.prepare(
            "INSERT OR REPLACE INTO work_factory_context (user_id, tenant_id, client_instance_id, work_id, "
            "observation_json) VALUES (?, ?, ?, ?, ?)");
        write.bind(1, p.userId)
            .bind(2, p.tenantId)
            .bind(3, p.clientInstanceId)
            .bind(4, workId)
            .bind(5, observation);
        write.execute();
    };
    co_await transaction.run(std::move(job));
    co_await transaction.commit();
}

QCoro::Task<std::optional<WorkFactoryContext>> SqliteWorkRepository::loadFactoryContext(QString workId) {
    auto job = [p = _partition, workId](SqliteConnection& c) -> std::optional<QString> {
        SqliteStatement s = c.prepare(
            "SELECT observation_json FROM work_factory_context WHERE user_id = ? AND tenant_id = ? AND "
            "client_instance_id = ? AND work_id = ?");
        s.bind(1, p.userId).bind(2, p.tenantId).bind(3, p.clientInstanceId).bind(4, workId);
        return s.step() ? std::optional<QString>(s.text(0)) : std::nullopt;
    };
    const std::optional<QString> stored = co_await _database->execute(std::move(job));
    co_return stored ? std::optional<WorkFactoryContext>(WorkFactoryContext::fromStorage(*stored))
                     : std::nullopt;
}

// Context compaction: attempts, candidate checkpoints and the one checkpoint in force per work.
// Every write captures the covered history again inside its own transaction and goes on only
// when it is byte for byte the source the summary was made from.

namespace {

QString sqliteWorkCompactionHash(const QString& text) {
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString sqliteWorkCompactionHash(const JsonValue& value) {
    return sqliteWorkCompactionHash(JsonWriter::write(value));
}

JsonValue sqliteWorkCompactionInteger(const SqliteStatement& s, int column) {
    return s.isNull(column) ? JsonValue() : JsonValue(s.integer(column));
}

JsonValue sqliteWorkCompactionText(const SqliteStatement& s, int column) {
    return s.isNull(column) ? JsonValue() : JsonValue(s.text(column));
}

QString sqliteWorkCompactionSourceText(const CompactionSourceSnapshot& source) {
    return JsonWriter::write(source.toJson());
}

CompactionSourceSnapshot sqliteWorkCompactionSourceFromText(const QString& text) {
    return CompactionSourceSnapshot::fromJson(JsonReader::parse(text));
}

// The work's row, as the selection fingerprint's five values; conflict "work_missing".
JsonArray sqliteWorkCompactionSelection(SqliteConnection& c, const WorkStoragePartition& p,
                                        const QString& workId) {
    SqliteStatement s = SqliteWorkRepository::partitionStatement(
        c, p,
        "SELECT selection_offering_id, selection_connection_id, selection_adapter, selection_model, "
        "selection_effort FROM agent_work WHERE user_id = ? AND tenant_id = ? AND client_instance_id = ? AND "
        "work_id = ? LIMIT 1");
    s.bind(4, workId);
    if (!s.step())
        throw CompactionConflict(QStringLiteral("work_missing"));
    JsonArray values;
    for (int column = 0; column < 5; ++column)
        values.append(sqliteWorkCompactionText(s, column));
    return values;
}

QString sqliteWorkCompactionSelectionFingerprint(SqliteConnection& c, const WorkStoragePartition& p,
                                                 const QString& workId) {
    return sqliteWorkCompactionHash(JsonValue(sqliteWorkCompactionSelection(c, p, workId)));
}

qint64 sqliteWorkCompactionActiveGeneration(SqliteConnection& c, const WorkStoragePartition& p,
                                            const QString& workId) {
    SqliteStatement s = SqliteWorkRepository::partitionStatement(
        c, p,
        "SELECT generation FROM work_compaction_active WHERE user_id = ? "
        "AND tenant_id = ? AND client_instance_id = ? AND work_id = ?");
    s.bind(4, workId);
    return s.step() ? s.integer(0) : 0;
}

// The source turn must still be the work's newest turn, and running.
void sqliteWorkCompactionRequireCurrentTurn(SqliteConnection& c, const WorkStoragePartition& p,
                                            const CompactionSourceSnapshot& source) {
    SqliteStatement s = SqliteWorkRepository::partitionStatement(
        c, p,
        "SELECT turn_id, turn_number, status FROM work_turn WHERE user_id = ? AND tenant_id = ? AND "
        "client_instance_id = ? AND work_id = ? ORDER BY turn_number DESC LIMIT 1");
    s.bind(4, source.workId);
    if (!s.step() || s.text(0) != source.turnId || s.integer(1) != source.turnNumber ||
        s.text(2) != u"running")
        throw CompactionConflict(QStringLiteral("turn_attempt_changed"));
}

CompactionSourceSnapshot sqliteWorkCompactionCapture(SqliteConnection& c, const WorkStoragePartition& p,
                                                     const QString& turnId, const QString& workId,
                                                     std::optional<qint64> boundarySequence = std::nullopt) {
    sqliteWorkCompactionSelection(c, p, workId);
    SqliteStatement number =
        SqliteWorkRepository::partitionStatement(c, p,
                                                 "SELECT turn_number FROM work_turn WHERE user_id = "
                                                 "? AND tenant_id = ? AND client_instance_id = ? AND "
                                                 "work_id = ? AND turn_id = ? LIMIT 1");
    number.bind(4, workId).bind(5, turnId);
    if (!number.step())
        throw CompactionConflict(QStringLiteral("turn_missing"));
    const qint64 n = number.integer(0);
    number = {};

    struct Turn {
        QString id;
        qint64 number = 0;
        QString text;
    };
    QList<Turn> turns;
    SqliteStatement turnRows = SqliteWorkRepository::partitionStatement(
        c, p,
        "SELECT turn_id, turn_number, user_input_json, user_message, typeof(user_input_json), "
        "typeof(user_message) FROM work_turn WHERE user_id = ? AND tenant_id = ? AND client_instance_id = ? "
        "AND "
        "work_id = ? AND turn_number <= ? ORDER BY turn_number ASC");
    turnRows.bind(4, workId).bind(5, n);
    while (turnRows.step()) {
        const bool input = !turnRows.isNull(2);
        if (turnRows.text(input ? 4 : 5) != u"text")
            throw FormatException(QStringLiteral("Invalid compaction turn input"));
        turns.append(Turn{turnRows.text(0), turnRows.integer(1), turnRows.text(input ? 2 : 3)});
    }
    turnRows = {};

    QList<CompactionSourceAnchor> anchors;
    qint64 boundary = 0;
    for (const Turn& turn : std::as_const(turns)) {
        anchors.append(CompactionSourceAnchor{turn.id, turn.number, 0, std::nullopt,
                                              sqliteWorkCompactionHash(turn.text)});
        QSet<QString> hidden;
        SqliteStatement running = SqliteWorkRepository::partitionStatement(
            c, p,
            "SELECT input_id FROM work_running_input WHERE user_id = ? AND "
            "tenant_id = ? AND client_instance_id = "
            "? AND work_id = ? AND turn_id = ? AND state <> 'completed'");
        running.bind(4, workId).bind(5, turn.id);
        while (running.step())
            hidden.insert(running.text(0));
        running = {};
        QSet<QString> deliveryCalls;
        SqliteStatement events = SqliteWorkRepository::partitionStatement(
            c, p,
            "SELECT event_id, delivery_call_id FROM work_agent_event WHERE user_id = ? AND tenant_id = ? AND "
            "client_instance_id = ? AND target_work_id = ? AND delivery_turn_id = ? AND response_id IS NULL");
        events.bind(4, workId).bind(5, turn.id);
        while (events.step()) {
            hidden.insert(events.text(0));
            if (!events.isNull(1))
                deliveryCalls.insert(events.text(1));
        }
        events = {};
        const bool sourceTurn = turn.number == n;
        SqliteStatement items = SqliteWorkRepository::partitionStatement(
            c, p,
            sourceTurn && boundarySequence
                ? "SELECT item_id, replay_sequence, item_json FROM work_turn_item WHERE user_id = ? AND "
                  "tenant_id = ? "
                  "AND client_instance_id = ? AND work_id = ? AND turn_id = ? AND replay_sequence <= ? ORDER "
                  "BY "
                  "replay_sequence ASC"
                : "SELECT item_id, replay_sequence, item_json FROM work_turn_item WHERE user_id = ? AND "
                  "tenant_id = ? "
                  "AND client_instance_id = ? AND work_id = ? AND turn_id = ? ORDER BY replay_sequence ASC");
        items.bind(4, workId).bind(5, turn.id);
        if (sourceTurn && boundarySequence)
            items.bind(6, *boundarySequence);
        while (items.step()) {
            const QString itemId = items.text(0);
            const QString itemJson = items.text(2);
            if (hidden.contains(itemId))
                continue;
            if (!deliveryCalls.isEmpty()) {
                try {
                    const JsonValue item = JsonReader::parse(itemJson);
                    const QString* callId =
                        item.isObject() ? item.toObject().value(u"call_id").asString() : nullptr;
                    if (callId && deliveryCalls.contains(*callId))
                        continue;
                } catch (const FormatException&) {
                    // Not an object: it carries no call id.
                }
            }
            anchors.append(CompactionSourceAnchor{turn.id, turn.number, items.integer(1), itemId,
                                                  sqliteWorkCompactionHash(itemJson)});
            if (sourceTurn)
                boundary = items.integer(1);
        }
    }
    if (boundarySequence && boundary != *boundarySequence)
        throw CompactionSourceCorruption();

    SqliteStatement calls = SqliteWorkRepository::partitionStatement(
        c, p,
        "SELECT t.turn_number, i.replay_sequence, k.turn_id, k.call_id, k.capability_id, k.schema_revision, "
        "k.status, k.function_call_item_id, k.function_output_item_id, w.purpose, w.identity_digest, "
        "w.confirmed "
        "FROM work_capability_call AS k JOIN work_turn AS t ON t.user_id = k.user_id AND t.tenant_id = "
        "k.tenant_id AND t.client_instance_id = k.client_instance_id AND t.work_id = k.work_id AND t.turn_id "
        "= "
        "k.turn_id JOIN work_turn_item AS i ON i.user_id = k.user_id AND i.tenant_id = k.tenant_id AND "
        "i.client_instance_id = k.client_instance_id AND i.work_id = k.work_id AND i.turn_id = k.turn_id AND "
        "i.item_id = k.function_call_item_id LEFT JOIN work_capability_write_claim AS w ON w.user_id = "
        "k.user_id "
        "AND w.tenant_id = k.tenant_id AND w.client_instance_id = k.client_instance_id AND w.work_id = "
        "k.work_id "
        "AND w.turn_id = k.turn_id AND w.call_id = k.call_id WHERE k.user_id = ?1 AND k.tenant_id = ?2 AND "
        "k.client_instance_id = ?3 AND k.work_id = ?4 AND (t.turn_number < ?5 OR (t.turn_number = ?5 AND "
        "i.replay_sequence <= ?6)) ORDER BY t.turn_number, i.replay_sequence, k.call_id, w.purpose, "
        "w.identity_digest");
    calls.bind(4, workId).bind(5, n).bind(6, boundary);
    JsonArray rows;
    while (calls.step()) {
        if (calls.text(6) == u"calling")
            throw CompactionConflict(QStringLiteral("source_not_closed"));
        rows.append(JsonArray{sqliteWorkCompactionInteger(calls, 0), sqliteWorkCompactionInteger(calls, 1),
                              sqliteWorkCompactionText(calls, 2), sqliteWorkCompactionText(calls, 3),
                              sqliteWorkCompactionText(calls, 4), sqliteWorkCompactionInteger(calls, 5),
                              sqliteWorkCompactionText(calls, 6), sqliteWorkCompactionText(calls, 7),
                              sqliteWorkCompactionText(calls, 8), sqliteWorkCompactionText(calls, 9),
                              sqliteWorkCompactionText(calls, 10), sqliteWorkCompactionInteger(calls, 11)});
    }
    const JsonObject document{{QStringLiteral("anchors"), compactionAnchorsToJson(anchors)},
                              {QStringLiteral("calls_and_claims"), std::move(rows)}};
    CompactionSourceSnapshot snapshot;
    snapshot.workId = workId;
    snapshot.turnId = turnId;
    snapshot.turnNumber = n;
    snapshot.replaySequence = boundary;
    snapshot.sourceHash = sqliteWorkCompactionHash(JsonValue(document));
    snapshot.anchors = std::move(anchors);
    return snapshot;
}

bool sqliteWorkCompactionSameSource(const CompactionSourceSnapshot& a, const CompactionSourceSnapshot& b) {
    return a.workId == b.workId && a.turnId == b.turnId && a.turnNumber == b.turnNumber &&
           a.replaySequence == b.replaySequence && a.sourceHash == b.sourceHash &&
           sqliteWorkCompactionSourceText(a) == sqliteWorkCompactionSourceText(b);
}

QString sqliteWorkCompactionAnchorKey(const CompactionSourceAnchor& anchor) {
    return JsonWriter::write(anchor.toJson());
}

// One anchored text, checked against its place and hash.
QString sqliteWorkCompactionReadAnchor(SqliteConnection& c, const WorkStoragePartition& p,
                                       const QString& workId, const CompactionSourceAnchor& anchor) {
    QString text;
    if (anchor.replaySequence == 0 && !anchor.itemId) {
        SqliteStatement s = SqliteWorkRepository::partitionStatement(
            c, p,
            "SELECT user_message, user_input_json, turn_number FROM work_turn "
            "WHERE user_id = ? AND tenant_id = ? "
            "AND client_instance_id = ? AND work_id = ? AND turn_id = ?");
        s.bind(4, workId).bind(5, anchor.turnId);
        if (!s.step() || s.integer(2) != anchor.turnNumber)
            throw CompactionSourceCorruption();
        text = s.isNull(1) ? s.text(0) : s.text(1);
        if (s.step())
            throw CompactionSourceCorruption();
    } else {
        SqliteStatement s = SqliteWorkRepository::partitionStatement(
            c, p,
            "SELECT item_json, replay_sequence FROM work_turn_item WHERE user_id = ? AND tenant_id = ? AND "
            "client_instance_id = ? AND work_id = ? AND turn_id = ? AND item_id = ?");
        s.bind(4, workId).bind(5, anchor.turnId).bind(6, anchor.itemId.value_or(QString()));
        if (!s.step() || s.integer(1) != anchor.replaySequence)
            throw CompactionSourceCorruption();
        text = s.text(0);
        if (s.step())
            throw CompactionSourceCorruption();
    }
    if (sqliteWorkCompactionHash(text) != anchor.contentHash)
        throw CompactionSourceCorruption();
    return text;
}

// The checkpoint's selected and protected anchors, each once and each one of its source's.
void sqliteWorkCompactionValidateAnchors(SqliteConnection& c, const WorkStoragePartition& p,
                                         const CompactionCheckpoint& checkpoint) {
    QSet<QString> sourceAnchors;
    for (const CompactionSourceAnchor& anchor : checkpoint.source.anchors)
        sourceAnchors.insert(sqliteWorkCompactionAnchorKey(anchor));
    QSet<QString> seen;
    for (const QList<CompactionSourceAnchor>* list :
         {&checkpoint.selectedAnchors, &checkpoint.protectedAnchors}) {
        for (const CompactionSourceAnchor& anchor : *list) {
            const QString key = sqliteWorkCompactionAnchorKey(anchor);
            if (!sourceAnchors.contains(key) || seen.contains(key))
                throw CompactionConflict(QStringLiteral("candidate_anchor_invalid"));
            seen.insert(key);
            sqliteWorkCompactionReadAnchor(c, p, checkpoint.workId, anchor);
        }
    }
}

// The source must belong to the work and capture the same up to its own boundary.
void sqliteWorkCompactionRequireSource(SqliteConnection& c, const WorkStoragePartition& p,
                                       const CompactionSourceSnapshot& source, const QString& workId) {
    if (source.workId != workId)
        throw CompactionSourceCorruption();
    const CompactionSourceSnapshot fresh =
        sqliteWorkCompactionCapture(c, p, source.turnId, workId, source.replaySequence);
    if (!sqliteWorkCompactionSameSource(fresh, source))
        throw CompactionSourceCorruption();
}

constexpr const char* kSqliteWorkCompactionCheckpointColumns =
    "work_id, attempt_id, generation, parent_generation, source_json, summary_version, summary, "
    "selected_anchors_json, protected_anchors_json, input_base_fingerprint, fixed_prefix_json, "
    "typeof(work_id), "
    "typeof(attempt_id), typeof(generation), typeof(parent_generation), typeof(source_json), "
    "typeof(summary_version), typeof(summary), typeof(selected_anchors_json), "
    "typeof(protected_anchors_json), "
    "typeof(input_base_fingerprint), typeof(fixed_prefix_json)";

CompactionCheckpoint sqliteWorkCompactionCheckpointFromRow(const SqliteStatement& s) {
    static constexpr const char* kTypes[] = {"text",    "text", "integer", "integer", "text",
                                             "integer", "text", "text",    "text",    "text"};
    for (int column = 0; column < 10; ++column) {
        if (s.text(11 + column) != QLatin1StringView(kTypes[column]))
            throw FormatException(QStringLiteral("Invalid compaction checkpoint row"));
    }
    if (!s.isNull(10) && s.text(21) != u"text")
        throw FormatException(QStringLiteral("Invalid compaction checkpoint row"));
    CompactionCheckpoint k;
    k.workId = s.text(0);
    k.attemptId = s.text(1);
    k.generation = s.integer(2);
    k.parentGeneration = s.integer(3);
    k.source = sqliteWorkCompactionSourceFromText(s.text(4));
    k.summaryVersion = s.integer(5);
    k.summary = s.text(6);
    k.selectedAnchors = compactionAnchorsFromJson(JsonReader::parse(s.text(7)));
    k.protectedAnchors = compactionAnchorsFromJson(JsonReader::parse(s.text(8)));
    k.inputBaseFingerprint = s.text(9);
    if (!s.isNull(10))
        k.fixedPrefixJson = s.text(10);
    return k;
}

std::optional<CompactionCheckpoint> sqliteWorkCompactionCheckpoint(SqliteConnection& c,
                                                                   const WorkStoragePartition& p,
                                                                   const QString& workId,
                                                                   const QString& attemptId) {
    const QByteArray sql = QByteArray("SELECT ") + kSqliteWorkCompactionCheckpointColumns +
                           " FROM work_compaction_checkpoint WHERE user_id = ? AND tenant_id = ? AND "
                           "client_instance_id = ? AND work_id = ? AND attempt_id = ?";
    SqliteStatement s = SqliteWorkRepository::partitionStatement(c, p, sql.constData());
    s.bind(4, workId).bind(5, attemptId);
    if (!s.step())
        return std::nullopt;
    return sqliteWorkCompactionCheckpointFromRow(s);
}

struct SqliteWorkCompactionAttemptRow {
    QString turnId;
    qint64 parentGeneration = 0;
    QString sourceJson;
    QString selectionFingerprint;
    QString profileFingerprint;
    QString contractFingerprint;
    QString status;
    qint64 startedAt = 0;
};

std::optional<SqliteWorkCompactionAttemptRow> sqliteWorkCompactionAttempt(SqliteConnection& c,
                                                                          const WorkStoragePartition& p,
                                                                          const QString& workId,
                                                                          const QString& attemptId) {
    SqliteStatement s = SqliteWorkRepository::partitionStatement(
        c, p,
        "SELECT turn_id, parent_generation, source_json, selection_fingerprint, profile_fingerprint, "
        "contract_fingerprint, status, started_at FROM work_compaction_attempt WHERE user_id = ? AND "
        "tenant_id = ? "
        "AND client_instance_id = ? AND work_id = ? AND attempt_id = ?");
    s.bind(4, workId).bind(5, attemptId);
    if (!s.step())
        return std::nullopt;
    return SqliteWorkCompactionAttemptRow{s.text(0), s.integer(1), s.text(2), s.text(3),
                                          s.text(4), s.text(5),    s.text(6), s.integer(7)};
}

void sqliteWorkCompactionRequireSameSource(SqliteConnection& c, const WorkStoragePartition& p,
                                           const CompactionSourceSnapshot& source, const QString& workId) {
    const CompactionSourceSnapshot fresh = sqliteWorkCompactionCapture(c, p, source.turnId, workId);
    if (!sqliteWorkCompactionSameSource(fresh, source))
        throw CompactionConflict(QStringLiteral("source_changed"));
}

// Only what shows that the stored checkpoint no longer proves its summary counts as corruption; a
// busy or failing disk is passed on as it is.
bool sqliteWorkCompactionIsTransient(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const SqliteException& e) {
        const int primary = e.primaryResultCode();
        return primary != 11 /* SQLITE_CORRUPT */ && primary != 26 /* SQLITE_NOTADB */;
    } catch (...) {
        return false;
    }
}

}  // namespace

QCoro::Task<CompactionSourceSnapshot> SqliteWorkRepository::captureCompactionSource(QString turnId,
                                                                                    QString workId) {
    SqliteTransaction transaction = co_await _database->begin();
    auto job = [p = _partition, turnId, workId](SqliteConnection& c) {
        return sqliteWorkCompactionCapture(c, p, turnId, workId);
    };
    CompactionSourceSnapshot snapshot = co_await transaction.run(std::move(job));
    co_await transaction.commit();
    co_return snapshot;
}

QCoro::Task<QString> SqliteWorkRepository::readCompactionSource(CompactionSourceAnchor anchor,
                                                                CompactionSourceSnapshot source,
                                                                QString workId) {
    SqliteTransaction transaction = co_await _database->begin();
    auto job = [p = _partition, anchor, source, workId](SqliteConnection& c) {
        const QString key = sqliteWorkCompactionAnchorKey(anchor);
        const bool listed =
            std::any_of(source.anchors.cbegin(), source.anchors.cend(),
                        [&](const auto& each) { return sqliteWorkCompactionAnchorKey(each) == key; });
        if (source.workId != workId || !listed)
            throw CompactionSourceCorruption();
        sqliteWorkCompactionRequireSource(c, p, source, workId);
        return sqliteWorkCompactionReadAnchor(c, p, workId, anchor);
    };
    QString text = co_await transaction.run(std::move(job));
    co_await transaction.commit();
    co_return text;
}

QCoro::Task<QSet<QPair<QString, QString>>> SqliteWorkRepository::loadCompactionClaimedCalls(
    CompactionSourceSnapshot source, QString workId) {
    SqliteTransaction transaction = co_await _database->begin();
    auto job = [p = _partition, source, workId](SqliteConnection& c) {
        sqliteWorkCompactionRequireSource(c, p, source, workId);
        SqliteStatement s = SqliteWorkRepository::partitionStatement(
            c, p,
            "SELECT DISTINCT w.turn_id, w.call_id FROM work_capability_write_claim AS w JOIN "
            "work_capability_call AS "
            "k ON k.user_id = w.user_id AND k.tenant_id = w.tenant_id AND k.client_instance_id = "
            "w.client_instance_id AND k.work_id = w.work_id AND k.turn_id = w.turn_id AND k.call_id = "
            "w.call_id "
            "JOIN work_turn_item AS i ON i.user_id = k.user_id AND i.tenant_id = k.tenant_id AND "
            "i.client_instance_id = k.client_instance_id AND i.work_id = k.work_id AND i.turn_id = k.turn_id "
            "AND "
            "i.item_id = k.function_call_item_id JOIN work_turn AS t ON t.user_id = i.user_id AND "
            "t.tenant_id = "
            "i.tenant_id AND t.client_instance_id = i.client_instance_id AND t.work_id = i.work_id AND "
            "t.turn_id = "
            "i.turn_id WHERE w.user_id = ?1 AND w.tenant_id = ?2 AND w.client_instance_id = ?3 AND w.work_id "
            "= ?4 "
            "AND (t.turn_number < ?5 OR (t.turn_number = ?5 AND i.replay_sequence <= ?6))");
        s.bind(4, workId).bind(5, source.turnNumber).bind(6, source.replaySequence);
        QSet<QPair<QString, QString>> claimed;
        while (s.step())
            claimed.insert({s.text(0), s.text(1)});
        return claimed;
    };
    QSet<QPair<QString, QString>> claimed = co_await transaction.run(std::move(job));
    co_await transaction.commit();
    co_return claimed;
}

QCoro::Task<> SqliteWorkRepository::beginCompactionAttempt(CompactionAttempt attempt) {
    if (attempt.attemptId.isEmpty() || attempt.source.workId != attempt.workId ||
        attempt.source.turnId != attempt.turnId || attempt.status != u"pending" ||
        attempt.selectionFingerprint.isEmpty() || attempt.profileFingerprint.isEmpty() ||
        attempt.contractFingerprint.isEmpty())
        throw FormatException(QStringLiteral("Invalid compaction attempt"));
    SqliteTransaction transaction = co_await _database->begin();
    auto job = [p = _partition, attempt](SqliteConnection& c) {
        const QString selection = sqliteWorkCompactionSelectionFingerprint(c, p, attempt.workId);
        sqliteWorkCompactionRequireCurrentTurn(c, p, attempt.source);
        if (selection != attempt.selectionFingerprint ||
            sqliteWorkCompactionActiveGeneration(c, p, attempt.workId) != attempt.parentGeneration)
            throw CompactionConflict(QStringLiteral("attempt_state_changed"));
        sqliteWorkCompactionRequireSameSource(c, p, attempt.source, attempt.workId);
        SqliteStatement insert = SqliteWorkRepository::partitionStatement(
            c, p,
            "INSERT INTO work_compaction_attempt (user_id, tenant_id, client_instance_id, work_id, turn_id, "
            "attempt_id, parent_generation, source_json, selection_fingerprint, profile_fingerprint, "
            "contract_fingerprint, status, started_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'pending', "
            "?)");
        insert.bind(4, attempt.workId).bind(5, attempt.turnId).bind(6, attempt.attemptId);
        insert.bind(7, attempt.parentGeneration).bind(8, sqliteWorkCompactionSourceText(attempt.source));
        insert.bind(9, attempt.selectionFingerprint).bind(10, attempt.profileFingerprint);
        insert.bind(11, attempt.contractFingerprint).bind(12, attempt.startedAt.toUTC().toMSecsSinceEpoch());
        insert.execute();
    };
    co_await transaction.run(std::move(job));
    co_await transaction.commit();
}

QCoro::Task<> SqliteWorkRepository::saveCompactionCandidate(CompactionCheckpoint checkpoint) {
    if (checkpoint.summaryVersion <= 0 || checkpoint.summary.isEmpty() ||
        checkpoint.inputBaseFingerprint.isEmpty() ||
        checkpoint.generation != checkpoint.parentGeneration + 1 ||
        checkpoint.source.workId != checkpoint.workId)
        throw FormatException(QStringLiteral("Invalid compaction candidate"));
    SqliteTransaction transaction = co_await _database->begin();
    auto job = [p = _partition, checkpoint](SqliteConnection& c) {
        const std::optional<SqliteWorkCompactionAttemptRow> attempt =
            sqliteWorkCompactionAttempt(c, p, checkpoint.workId, checkpoint.attemptId);
        if (!attempt || attempt->status != u"pending")
            throw CompactionConflict(QStringLiteral("attempt_not_pending"));
        if (attempt->parentGeneration != checkpoint.parentGeneration ||
            attempt->sourceJson != sqliteWorkCompactionSourceText(checkpoint.source))
            throw CompactionConflict(QStringLiteral("candidate_source_changed"));
        sqliteWorkCompactionRequireSameSource(c, p, checkpoint.source, checkpoint.workId);
        sqliteWorkCompactionRequireCurrentTurn(c, p, checkpoint.source);
        sqliteWorkCompactionValidateAnchors(c, p, checkpoint);
        SqliteStatement insert = SqliteWorkRepository::partitionStatement(
            c, p,
            "INSERT INTO work_compaction_checkpoint (user_id, tenant_id, client_instance_id, work_id, "
            "attempt_id, "
            "generation, parent_generation, source_json, summary_version, summary, selected_anchors_json, "
            "protected_anchors_json, input_base_fingerprint, fixed_prefix_json) VALUES (?, ?, ?, ?, ?, ?, ?, "
            "?, ?, "
            "?, ?, ?, ?, ?)");
        insert.bind(4, checkpoint.workId).bind(5, checkpoint.attemptId).bind(6, checkpoint.generation);
        insert.bind(7, checkpoint.parentGeneration)
            .bind(8, sqliteWorkCompactionSourceText(checkpoint.source));
        insert.bind(9, checkpoint.summaryVersion).bind(10, checkpoint.summary);
        insert.bind(11, JsonWriter::write(compactionAnchorsToJson(checkpoint.selectedAnchors)));
        insert.bind(12, JsonWriter::write(compactionAnchorsToJson(checkpoint.protectedAnchors)));
        insert.bind(13, checkpoint.inputBaseFingerprint).bind(14, checkpoint.fixedPrefixJson);
        insert.execute();
        SqliteStatement update = SqliteWorkRepository::partitionStatement(
            c, p,
            "UPDATE work_compaction_attempt SET status = 'candidate' WHERE user_id = ? AND tenant_id = ? AND "
            "client_instance_id = ? AND work_id = ? AND attempt_id = ?");
        update.bind(4, checkpoint.workId).bind(5, checkpoint.attemptId);
        update.execute();
    };
    co_await transaction.run(std::move(job));
    co_await transaction.commit();
}

QCoro::Task<CompactionCheckpoint> SqliteWorkRepository::activateCompactionCandidate(
    QString attemptId, std::function<void()> guard, QString contractFingerprint, QString profileFingerprint,
    QString selectionFingerprint, QString workId) {
    SqliteTransaction transaction = co_await _database->begin();
    auto job = [p = _partition, attemptId, contractFingerprint, profileFingerprint, selectionFingerprint,
                workId, finishedAt = nowMs()](SqliteConnection& c) -> std::pair<CompactionCheckpoint, bool> {
        const std::optional<SqliteWorkCompactionAttemptRow> attempt =
            sqliteWorkCompactionAttempt(c, p, workId, attemptId);
        const std::optional<CompactionCheckpoint> checkpoint =
            attempt ? sqliteWorkCompactionCheckpoint(c, p, workId, attemptId) : std::nullopt;
        if (!attempt || !checkpoint)
            throw CompactionConflict(QStringLiteral("candidate_missing"));
        const qint64 active = sqliteWorkCompactionActiveGeneration(c, p, workId);
        if (attempt->status == u"active" && active == checkpoint->generation)
            return {*checkpoint, false};
        if (attempt->status != u"candidate" || active != checkpoint->parentGeneration)
            throw CompactionConflict(QStringLiteral("generation_changed"));
        const QString current = sqliteWorkCompactionSelectionFingerprint(c, p, workId);
        sqliteWorkCompactionRequireCurrentTurn(c, p, checkpoint->source);
        if (selectionFingerprint != attempt->selectionFingerprint ||
            profileFingerprint != attempt->profileFingerprint ||
            contractFingerprint != attempt->contractFingerprint || selectionFingerprint != current)
            throw CompactionConflict(QStringLiteral("selection_or_contract_changed"));
        sqliteWorkCompactionRequireSameSource(c, p, checkpoint->source, workId);
        sqliteWorkCompactionValidateAnchors(c, p, *checkpoint);
        if (active > 0) {
            SqliteStatement move = SqliteWorkRepository::partitionStatement(
                c, p,
                "UPDATE work_compaction_active SET generation = ?6, attempt_id = ?7 WHERE user_id = ?1 AND "
                "tenant_id = ?2 AND client_instance_id = ?3 AND work_id = ?4 AND generation = ?5");
            move.bind(4, workId).bind(5, active).bind(6, checkpoint->generation).bind(7, attemptId);
            move.execute();
            if (c.changes() != 1)
                throw CompactionConflict(QStringLiteral("generation_changed"));
        } else {
            SqliteStatement insert = SqliteWorkRepository::partitionStatement(
                c, p,
                "INSERT INTO work_compaction_active (user_id, tenant_id, "
                "client_instance_id, work_id, generation, "
                "attempt_id) VALUES (?, ?, ?, ?, ?, ?)");
            insert.bind(4, workId).bind(5, checkpoint->generation).bind(6, attemptId);
            insert.execute();
        }
        SqliteStatement done = SqliteWorkRepository::partitionStatement(
            c, p,
            "UPDATE work_compaction_attempt SET status = 'active', finished_at = ?6 WHERE user_id = ?1 AND "
            "tenant_id = ?2 AND client_instance_id = ?3 AND work_id = ?4 AND attempt_id = ?5");
        done.bind(4, workId).bind(5, attemptId).bind(6, finishedAt);
        done.execute();
        return {*checkpoint, true};
    };
    const auto [checkpoint, written] = co_await transaction.run(std::move(job));
    if (!written)
        co_return checkpoint;
    // The caller's right to write is checked last, on its own thread; a refusal rolls everything back.
    if (guard)
        guard();
    co_await transaction.commit();
    co_return checkpoint;
}

QCoro::Task<> SqliteWorkRepository::failCompactionAttempt(QString attemptId, QString code, QString workId) {
    const bool valid =
        !code.isEmpty() && code.size() <= 120 && std::all_of(code.cbegin(), code.cend(), [](QChar ch) {
            return (ch >= u'a' && ch <= u'z') || (ch >= u'0' && ch <= u'9') || ch == u'_';
        });
    if (!valid)
        throw FormatException(QStringLiteral("Invalid safe compaction error"));
    SqliteTransaction transaction = co_await _database->begin();
    auto job = [p = _partition, attemptId, code, workId, finishedAt = nowMs()](SqliteConnection& c) {
        SqliteStatement s = SqliteWorkRepository::partitionStatement(
            c, p,
            "UPDATE work_compaction_attempt SET status = 'failed', finished_at = "
            "?6, safe_error = ?7 WHERE user_id = "
            "?1 AND tenant_id = ?2 AND client_instance_id = ?3 AND work_id = ?4 "
            "AND attempt_id = ?5 AND status IN "
            "('pending', 'candidate')");
        s.bind(4, workId).bind(5, attemptId).bind(6, finishedAt).bind(7, code);
        s.execute();
        if (c.changes() != 1)
            throw CompactionConflict(QStringLiteral("attempt_not_pending"));
    };
    co_await transaction.run(std::move(job));
    co_await transaction.commit();
}

QCoro::Task<std::optional<CompactionAttempt>> SqliteWorkRepository::loadCompactionAttempt(QString attemptId,
                                                                                          QString workId) {
    auto job = [p = _partition, attemptId, workId](SqliteConnection& c) -> std::optional<CompactionAttempt> {
        const std::optional<SqliteWorkCompactionAttemptRow> row =
            sqliteWorkCompactionAttempt(c, p, workId, attemptId);
        if (!row)
            return std::nullopt;
        CompactionAttempt attempt;
        attempt.workId = workId;
        attempt.turnId = row->turnId;
        attempt.attemptId = attemptId;
        attempt.parentGeneration = row->parentGeneration;
        attempt.source = sqliteWorkCompactionSourceFromText(row->sourceJson);
        attempt.selectionFingerprint = row->selectionFingerprint;
        attempt.profileFingerprint = row->profileFingerprint;
        attempt.contractFingerprint = row->contractFingerprint;
        attempt.status = row->status;
        attempt.startedAt = dateTime(row->startedAt);
        return attempt;
    };
    co_return co_await _database->execute(std::move(job));
}

QCoro::Task<std::optional<CompactionCheckpoint>> SqliteWorkRepository::loadActiveCompactionCheckpoint(
    QString workId) {
    std::exception_ptr failure;
    try {
        SqliteTransaction transaction = co_await _database->begin();
        auto job = [p = _partition, workId](SqliteConnection& c) -> std::optional<CompactionCheckpoint> {
            SqliteStatement active = SqliteWorkRepository::partitionStatement(
                c, p,
                "SELECT generation, attempt_id FROM work_compaction_active WHERE "
                "user_id = ? AND tenant_id = ? AND "
                "client_instance_id = ? AND work_id = ?");
            active.bind(4, workId);
            if (!active.step())
                return std::nullopt;
            const qint64 generation = active.integer(0);
            const QString attemptId = active.text(1);
            active = {};
            const std::optional<CompactionCheckpoint> checkpoint =
                sqliteWorkCompactionCheckpoint(c, p, workId, attemptId);
            if (!checkpoint || checkpoint->generation != generation)
                throw CompactionSourceCorruption();
            const std::optional<SqliteWorkCompactionAttemptRow> attempt =
                sqliteWorkCompactionAttempt(c, p, workId, attemptId);
            if (!attempt || attempt->status != u"active" ||
                attempt->parentGeneration != checkpoint->parentGeneration ||
                checkpoint->generation != checkpoint->parentGeneration + 1)
                throw CompactionSourceCorruption();
            sqliteWorkCompactionRequireSource(c, p, checkpoint->source, workId);
            sqliteWorkCompactionValidateAnchors(c, p, *checkpoint);
            return checkpoint;
        };
        std::optional<CompactionCheckpoint> checkpoint = co_await transaction.run(std::move(job));
        co_await transaction.commit();
        co_return checkpoint;
    } catch (...) {
        failure = std::current_exception();
    }
    if (sqliteWorkCompactionIsTransient(failure))
        std::rethrow_exception(failure);
    throw CompactionSourceCorruption();
}

QCoro::Task<QString> SqliteWorkRepository::loadCompactionSelectionFingerprint(QString workId) {
    auto job = [p = _partition, workId](SqliteConnection& c) {
        return sqliteWorkCompactionSelectionFingerprint(c, p, workId);
    };
    co_return co_await _database->execute(std::move(job));
}

QCoro::Task<QString> SqliteWorkRepository::loadCompactionScopeFingerprint(QString workId) {
    auto job = [p = _partition, workId](SqliteConnection& c) {
        sqliteWorkCompactionSelection(c, p, workId);
        return sqliteWorkCompactionHash(
            JsonValue(JsonArray{p.userId, p.tenantId, p.clientInstanceId, workId}));
    };
    co_return co_await _database->execute(std::move(job));
}

QCoro::Task<bool> SqliteWorkRepository::hasDeferredCompaction(QString workId, QString turnId,
                                                              qint64 parentGeneration) {
    auto job = [p = _partition, workId, turnId, parentGeneration](SqliteConnection& c) {
        SqliteStatement s = SqliteWorkRepository::partitionStatement(
            c, p,
            "SELECT attempt_id FROM work_compaction_attempt WHERE user_id = ? AND tenant_id = ? AND "
            "client_instance_id = ? AND work_id = ? AND turn_id = ? AND parent_generation = ? AND status IN "
            "('pending', 'candidate', 'failed') LIMIT 1");
        s.bind(4, workId).bind(5, turnId).bind(6, parentGeneration);
        return s.step();
    };
    co_return co_await _database->execute(std::move(job));
}
