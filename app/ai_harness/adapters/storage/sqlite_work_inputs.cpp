#include "ai_harness/adapters/storage/sqlite_work_repository.h"

#include "utils/errors.h"
#include "utils/json_reader.h"
#include "utils/json_writer.h"
#include "utils/sqlite/sqlite_database.h"

// Input drafts, input identities and the delivery of running inputs to model requests.

namespace {

constexpr qint64 kSqliteWorkInputsPageSize = 20;
const QString kSqliteWorkInputsNewOwner = QStringLiteral("@new");

// A finished or archived work takes no more input; "@new" stands for a work still to come.
void sqliteWorkInputsEnsureOwner(SqliteConnection& c, const WorkStoragePartition& p, const QString& workId) {
    if (workId == kSqliteWorkInputsNewOwner)
        return;
    SqliteStatement read =
        SqliteWorkRepository::partitionStatement(c, p,
                                                 "SELECT status, archived FROM agent_work WHERE user_id = ? "
                                                 "AND tenant_id = ? AND client_instance_id = ? AND "
                                                 "work_id = ?");
    read.bind(4, workId);
    int rows = 0;
    bool editable = false;
    while (read.step()) {
        ++rows;
        const std::optional<WorkStatus> status = workStatuses().fromName(read.text(0));
        editable = read.integer(1) != 1 && !(status && isFinalWorkStatus(*status));
    }
    if (rows != 1 || !editable)
        throw StateError(QStringLiteral("Input Work is no longer editable"));
}

// Columns: reference, kind, public_locator, alias, alias_ordinal.
WorkInputIdentity sqliteWorkInputsIdentity(const SqliteStatement& s) {
    WorkInputIdentity identity;
    identity.reference = s.text(0);
    identity.kind = s.text(1);
    identity.publicLocator = s.text(2);
    identity.alias = s.text(3);
    identity.aliasOrdinal = s.integer(4);
    return identity;
}

QMap<QString, qint64> sqliteWorkInputsVersions(const QString& text) {
    const JsonValue decoded = JsonReader::parse(text);
    if (!decoded.isObject())
        throw FormatException(QStringLiteral("Invalid attachment versions"));
    QMap<QString, qint64> versions;
    for (const JsonObject::Member& member : decoded.toObject()) {
        if (!member.second.isNumber() || !member.second.toNumber().isInteger())
            throw FormatException(QStringLiteral("Invalid attachment versions"));
        versions.insert(member.first, member.second.toNumber().toInt());
    }
    return versions;
}

constexpr const char* kSqliteWorkInputsColumns =
    "SELECT input_id, submission_id, work_id, turn_id, input_json, attachment_versions_json, accepted_at, "
    "calendar_utc, calendar_offset, accept_sequence, state, request_id, response_id, replay_sequence, "
    "interruption_reason FROM work_running_input WHERE user_id = ? AND tenant_id = ? AND "
    "client_instance_id = ? AND work_id = ? AND turn_id = ?";

AcceptedWorkInput sqliteWorkInputsAccepted(const SqliteStatement& s) {
    AcceptedWorkInput input;
    input.inputId = s.text(0);
    input.submissionId = s.text(1);
    input.workId = s.text(2);
    input.turnId = s.text(3);
    input.input = WorkInputMessage::fromJson(JsonReader::parse(s.text(4)));
    input.attachmentVersions = sqliteWorkInputsVersions(s.text(5));
    input.acceptedAt = SqliteWorkRepository::dateTime(s.integer(6));
    input.calendar.instant = s.text(7);
    input.calendar.offset = static_cast<int>(s.integer(8));
    input.acceptSequence = s.integer(9);
    const std::optional<WorkInputDeliveryState> state = workInputDeliveryStates().fromName(s.text(10));
    if (!state)
        throw StateError(QStringLiteral("Stored input state is unknown: ") + s.text(10));
    input.state = *state;
    if (!s.isNull(11))
        input.requestId = s.text(11);
    if (!s.isNull(12))
        input.responseId = s.text(12);
    if (!s.isNull(13))
        input.replaySequence = s.integer(13);
    return input;
}

QList<AcceptedWorkInput> sqliteWorkInputsLoad(SqliteConnection& c, const WorkStoragePartition& p,
                                              const QString& workId, const QString& turnId,
                                              bool pendingOnly) {
    const QByteArray sql = QByteArray(kSqliteWorkInputsColumns) +
                           (pendingOnly ? " AND state = 'pending'" : "") + " ORDER BY accept_sequence";
    SqliteStatement read = SqliteWorkRepository::partitionStatement(c, p, sql.constData());
    read.bind(4, workId).bind(5, turnId);
    QList<AcceptedWorkInput> inputs;
    while (read.step())
        inputs.append(sqliteWorkInputsAccepted(read));
    return inputs;
}

}  // namespace

QCoro::Task<> SqliteWorkRepository::saveWorkInputDraft(QString workId, JsonObject draft) {
    SqliteTransaction transaction = co_await _database->begin();
    auto job = [p = _partition, workId, draft](SqliteConnection& c) {
        sqliteWorkInputsEnsureOwner(c, p, workId);
        SqliteStatement write = SqliteWorkRepository::partitionStatement(
            c, p,
            "INSERT OR REPLACE INTO work_input_draft (user_id, tenant_id, "
            "client_instance_id, work_id, draft_json, has_content) VALUES (?, ?, ?, "
            "?, ?, ?)");
        write.bind(4, workId).bind(5, JsonWriter::write(draft));
        write.bind(6, qint64(workInputDraftHasContent(draft) ? 1 : 0));
        write.execute();
    };
    co_await transaction.run(std::move(job));
    co_await transaction.commit();
}

QCoro::Task<std::optional<JsonObject>> SqliteWorkRepository::loadWorkInputDraft(QString workId) {
    auto job = [p = _partition, workId](SqliteConnection& c) -> std::optional<JsonObject> {
        SqliteStatement read = SqliteWorkRepository::partitionStatement(
            c, p,
            "SELECT draft_json FROM work_input_draft WHERE user_id = ? AND tenant_id "
            "= ? AND client_instance_id = ? AND work_id = ?");
        read.bind(4, workId);
        if (!read.step())
            return std::nullopt;
        const JsonValue draft = JsonReader::parse(read.text(0));
        if (!draft.isObject())
            throw FormatException(QStringLiteral("Invalid input draft"));
        return draft.toObject();
    };
    co_return co_await _database->execute(std::move(job));
}

QCoro::Task<WorkInputIdentity> SqliteWorkRepository::introduceWorkInput(QString alias, QString kind,
                                                                        QString publicLocator,
                                                                        QString workId) {
    SqliteTransaction transaction = co_await _database->begin();
    auto job = [p = _partition, alias, kind, publicLocator, workId](SqliteConnection& c) {
        sqliteWorkInputsEnsureOwner(c, p, workId);
        SqliteStatement known = SqliteWorkRepository::partitionStatement(
            c, p,
            "SELECT reference, kind, public_locator, alias, alias_ordinal FROM "
            "work_input_identity WHERE user_id = ? AND tenant_id = ? AND "
            "client_instance_id = ? AND work_id = ? AND kind = ? AND "
            "public_locator = ?");
        known.bind(4, workId).bind(5, kind).bind(6, publicLocator);
        if (known.step())
            return sqliteWorkInputsIdentity(known);
        SqliteStatement ordinal = SqliteWorkRepository::partitionStatement(
            c, p,
            "SELECT COALESCE(MAX(ordinal), 0) + 1, (SELECT COALESCE(MAX(alias_ordinal), "
            "0) + 1 FROM work_input_identity WHERE user_id = ?1 AND tenant_id = ?2 AND "
            "client_instance_id = ?3 AND work_id = ?4 AND kind = ?5) FROM "
            "work_input_identity WHERE user_id = ?1 AND tenant_id = ?2 AND "
            "client_instance_id = ?3 AND work_id = ?4");
        ordinal.bind(4, workId).bind(5, kind);
        ordinal.step();
        WorkInputIdentity identity;
        identity.reference = QStringLiteral("I") + QString::number(ordinal.integer(0));
        identity.kind = kind;
        identity.publicLocator = publicLocator;
        identity.alias = alias;
        identity.aliasOrdinal = ordinal.integer(1);
        SqliteStatement insert = SqliteWorkRepository::partitionStatement(
            c, p,
            "INSERT INTO work_input_identity (user_id, tenant_id, client_instance_id, "
            "work_id, kind, public_locator, reference, alias, alias_ordinal, ordinal) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        insert.bind(4, workId).bind(5, kind).bind(6, publicLocator).bind(7, identity.reference);
        insert.bind(8, alias).bind(9, identity.aliasOrdinal).bind(10, ordinal.integer(0));
        insert.execute();
        return identity;
    };
    WorkInputIdentity identity = co_await transaction.run(std::move(job));
    co_await transaction.commit();
    co_return identity;
}

QCoro::Task<QList<WorkInputIdentity>> SqliteWorkRepository::searchWorkInputs(qint64 page, QString search,
                                                                             QString workId) {
    if (page < 0)
        throw ArgumentError(QStringLiteral("Invalid input page"));
    auto job = [p = _partition, page, search, workId](SqliteConnection& c) {
        // instr keeps the search text literal: no LIKE wildcards to escape.
        SqliteStatement read = SqliteWorkRepository::partitionStatement(
            c, p,
            "SELECT reference, kind, public_locator, alias, alias_ordinal FROM "
            "work_input_identity WHERE user_id = ? AND tenant_id = ? AND "
            "client_instance_id = ? AND work_id = ? AND (instr(lower(public_locator), "
            "lower(?)) > 0 OR instr(alias || alias_ordinal, ?) > 0) ORDER BY ordinal "
            "LIMIT 20 OFFSET ?");
        read.bind(4, workId).bind(5, search).bind(6, search).bind(7, page * kSqliteWorkInputsPageSize);
        QList<WorkInputIdentity> found;
        while (read.step())
            found.append(sqliteWorkInputsIdentity(read));
        return found;
    };
    co_return co_await _database->execute(std::move(job));
}

QCoro::Task<QList<AcceptedWorkInput>> SqliteWorkRepository::bindPendingInputs(QDateTime boundAt,
                                                                              QString requestId,
                                                                              QString turnId,
                                                                              QString workId) {
    const qint64 boundAtMs = boundAt.toMSecsSinceEpoch();
    SqliteTransaction transaction = co_await _database->begin();
    auto job = [p = _partition, boundAtMs, requestId, turnId, workId](SqliteConnection& c) {
        SqliteStatement turn = SqliteWorkRepository::partitionStatement(
            c, p,
            "SELECT turn_id FROM work_turn WHERE user_id = ? AND tenant_id = ? AND "
            "client_instance_id = ? AND work_id = ? AND turn_id = ? AND status = "
            "'running'");
        turn.bind(4, workId).bind(5, turnId);
        int turns = 0;
        while (turn.step())
            ++turns;
        if (turns != 1)
            throw StateError(QStringLiteral("Active input turn is stale"));
        const QList<AcceptedWorkInput> pending = sqliteWorkInputsLoad(c, p, workId, turnId, true);
        QList<AcceptedWorkInput> bound;
        if (pending.isEmpty())
            return bound;
        SqliteStatement last = SqliteWorkRepository::partitionStatement(
            c, p,
            "SELECT COALESCE(MAX(replay_sequence), 0) FROM work_turn_item WHERE "
            "user_id = ? AND tenant_id = ? AND client_instance_id = ? AND work_id = ? "
            "AND turn_id = ?");
        last.bind(4, workId).bind(5, turnId);
        last.step();
        qint64 sequence = last.integer(0) + 1;
        SqliteStatement item = c.prepare(
            "INSERT INTO work_turn_item (user_id, tenant_id, client_instance_id, work_id, turn_id, "
            "item_id, replay_sequence, item_json, completed_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
        SqliteStatement mark = c.prepare(
            "UPDATE work_running_input SET state = 'bound', request_id = ?, replay_sequence = ? WHERE "
            "user_id = ? AND tenant_id = ? AND client_instance_id = ? AND input_id = ?");
        for (const AcceptedWorkInput& input : pending) {
            item.bind(1, p.userId).bind(2, p.tenantId).bind(3, p.clientInstanceId).bind(4, workId);
            item.bind(5, turnId).bind(6, input.inputId).bind(7, sequence);
            item.bind(8, JsonWriter::write(input.providerItem())).bind(9, boundAtMs);
            item.execute();
            item.reset();
            mark.bind(1, requestId).bind(2, sequence).bind(3, p.userId).bind(4, p.tenantId);
            mark.bind(5, p.clientInstanceId).bind(6, input.inputId);
            mark.execute();
            mark.reset();
            bound.append(input.delivered(WorkInputDeliveryState::bound, requestId, std::nullopt, sequence));
            ++sequence;
        }
        return bound;
    };
    QList<AcceptedWorkInput> bound = co_await transaction.run(std::move(job));
    co_await transaction.commit();
    co_return bound;
}

QCoro::Task<> SqliteWorkRepository::completeInputRequest(QString requestId, QString responseId,
                                                         QString turnId, QString workId) {
    auto job = [p = _partition, requestId, responseId, turnId, workId](SqliteConnection& c) {
        SqliteStatement update = c.prepare(
            "UPDATE work_running_input SET state = 'completed', response_id = ? WHERE user_id = ? AND "
            "tenant_id = ? AND client_instance_id = ? AND work_id = ? AND turn_id = ? AND request_id = ? AND "
            "state = 'bound'");
        update.bind(1, responseId).bind(2, p.userId).bind(3, p.tenantId).bind(4, p.clientInstanceId);
        update.bind(5, workId).bind(6, turnId).bind(7, requestId);
        update.execute();
    };
    co_await _database->execute(std::move(job));
}

QCoro::Task<QList<AcceptedWorkInput>> SqliteWorkRepository::loadAcceptedInputs(QString turnId,
                                                                               QString workId) {
    auto job = [p = _partition, turnId, workId](SqliteConnection& c) {
        return sqliteWorkInputsLoad(c, p, workId, turnId, false);
    };
    co_return co_await _database->execute(std::move(job));
}

QList<AcceptedWorkInput> SqliteWorkRepository::acceptedInputsIn(SqliteConnection& c,
                                                                const WorkStoragePartition& p,
                                                                const QString& workId,
                                                                const QString& turnId) {
    return sqliteWorkInputsLoad(c, p, workId, turnId, false);
}
