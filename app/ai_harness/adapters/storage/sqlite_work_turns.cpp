#include "ai_harness/adapters/storage/sqlite_work_repository.h"

#include "ai_harness/core/coordinator_wake_schedule.h"
#include "utils/errors.h"
#include "utils/json_reader.h"
#include "utils/json_writer.h"
#include "utils/sqlite/sqlite_database.h"

#include <QSet>

namespace {

// A statement whose first three parameters are the partition, bound.
std::optional<WorkAdmissionReceipt> sqliteWorkTurnsReceiptIn(SqliteConnection& c,
                                                             const WorkStoragePartition& p,
                                                             const QString& submissionId) {
    SqliteStatement admission = SqliteWorkRepository::partitionStatement(
        c, p,
        "SELECT work_id, turn_id FROM work_input_admission WHERE user_id = ? AND tenant_id = ? AND "
        "client_instance_id = ? AND submission_id = ?");
    admission.bind(4, submissionId);
    if (!admission.step())
        return std::nullopt;
    WorkAdmissionReceipt receipt{submissionId, admission.text(0), admission.text(1), admission.text(1)};
    SqliteStatement running =
        SqliteWorkRepository::partitionStatement(c, p,
                                                 "SELECT input_id FROM work_running_input WHERE user_id "
                                                 "= ? AND tenant_id = ? AND client_instance_id = ? "
                                                 "AND submission_id = ?");
    running.bind(4, submissionId);
    if (running.step())
        receipt.inputId = running.text(0);
    return receipt;
}

}  // namespace

void SqliteWorkRepository::createWorkIn(SqliteConnection& c, const WorkStoragePartition& p,
                                        const WorkAggregate& work, qint64 createdAtMs,
                                        const std::optional<WorkTreeMembership>& membership) {
    SqliteStatement insert = SqliteWorkRepository::partitionStatement(
        c, p,
        "INSERT INTO agent_work (user_id, tenant_id, client_instance_id, work_id, "
        "parent_work_id, root_work_id, "
        "depth, color_key, icon_key, objective, title, status, error_code, "
        "error_message, archived, revision, "
        "selection_offering_id, selection_connection_id, selection_adapter, "
        "selection_model, selection_effort, "
        "provider_epoch, created_at, updated_at, terminal_at) VALUES (?1, ?2, ?3, ?4, "
        "?21, ?5, ?22, ?23, ?24, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, "
        "?16, ?17, ?18, ?19, ?20, NULL)");
    const std::optional<WorkModelSelection>& selection = work.modelSelection();
    insert.bind(4, work.id()).bind(5, work.id()).bind(6, work.objective()).bind(7, work.title());
    insert.bind(8, workStatuses().name(work.status()))
        .bind(9, work.errorCode())
        .bind(10, work.errorMessage());
    insert.bind(11, qint64(work.archived() ? 1 : 0)).bind(12, work.revision());
    insert.bind(13, selection ? std::optional<QString>(selection->offeringId) : std::nullopt);
    insert.bind(14, selection ? std::optional<QString>(selection->connectionId) : std::nullopt);
    insert.bind(15, selection ? std::optional<QString>(selection->adapter) : std::nullopt);
    insert.bind(16, selection ? std::optional<QString>(selection->model) : std::nullopt);
    insert.bind(17, selection ? std::optional<QString>(selection->effort) : std::nullopt);
    insert.bind(18, work.providerEpoch()).bind(19, createdAtMs).bind(20, createdAtMs);
    if (membership) {
        insert.bind(5, membership->rootWorkId)
            .bind(21, membership->parentWorkId)
            .bind(22, membership->depth)
            .bind(23, membership->colorKey)
            .bind(24, membership->iconKey);
    } else {
        insert.bind(21, std::optional<QString>()).bind(22, qint64(0));
        insert.bind(23, std::optional<QString>()).bind(24, std::optional<QString>());
    }
    insert.execute();
}

namespace {

WorkAggregate sqliteWorkTurnsWorkFromRow(const SqliteStatement& s) {
    // Columns: work_id, objective, title, status, error_code, error_message, archived, revision,
    // provider_epoch, selection_offering_id, selection_connection_id, selection_adapter,
    // selection_model, selection_effort.
    WorkAggregate::Fields f;
    f.id = s.text(0);
    f.objective = s.text(1);
    f.title = s.text(2);
    const std::optional<WorkStatus> status = workStatuses().fromName(s.text(3));
    if (!status)
        throw StateError(QStringLiteral("Stored Work status is unknown: ") + s.text(3));
    f.status = *status;
    if (!s.isNull(4))
        f.errorCode = s.text(4);
    if (!s.isNull(5))
        f.errorMessage = s.text(5);
    f.archived = s.integer(6) == 1;
    f.revision = s.integer(7);
    f.providerEpoch = s.integer(8);
    if (!s.isNull(11)) {
        const QString model = s.text(12);
        f.modelSelection = WorkModelSelection{s.isNull(9) ? model : s.text(9),
                                              s.isNull(10) ? QStringLiteral("default") : s.text(10),
                                              s.text(11), model, s.text(13)};
    }
    return WorkAggregate::restore(std::move(f));
}

// Starts the work's next turn: the work must rest, have no running turn and not have changed.
void sqliteWorkTurnsStartTurn(SqliteConnection& c, const WorkStoragePartition& p, qint64 acceptedAtMs,
                              const QString& turnId, const QString& message, const QString& workId,
                              const std::optional<WorkInputMessage>& userInput) {
    SqliteStatement read = SqliteWorkRepository::partitionStatement(
        c, p,
        "SELECT status, archived, revision FROM agent_work WHERE user_id = ? AND tenant_id = ? AND "
        "client_instance_id = ? AND work_id = ? LIMIT 1");
    read.bind(4, workId);
    if (!read.step())
        throw StateError(QStringLiteral("Work does not exist"));
    const std::optional<WorkStatus> status = workStatuses().fromName(read.text(0));
    const bool archived = read.integer(1) == 1;
    const qint64 revision = read.integer(2);
    if (!status || *status == WorkStatus::running || isFinalWorkStatus(*status) || archived)
        throw StateError(QStringLiteral("Work cannot accept another turn"));
    SqliteStatement running = SqliteWorkRepository::partitionStatement(
        c, p,
        "SELECT 1 FROM work_turn WHERE user_id = ? AND tenant_id = ? AND "
        "client_instance_id = ? AND work_id = ? AND "
        "status = 'running' LIMIT 1");
    running.bind(4, workId);
    if (running.step())
        throw StateError(QStringLiteral("Work already has a running turn"));
    SqliteStatement last =
        SqliteWorkRepository::partitionStatement(c, p,
                                                 "SELECT turn_number FROM work_turn WHERE user_id = ? AND "
                                                 "tenant_id = ? AND client_instance_id = ? AND "
                                                 "work_id = ? ORDER BY turn_number DESC LIMIT 1");
    last.bind(4, workId);
    const qint64 number = last.step() ? last.integer(0) + 1 : 1;
    SqliteStatement insert = SqliteWorkRepository::partitionStatement(
        c, p,
        "INSERT INTO work_turn (user_id, tenant_id, client_instance_id, work_id, turn_id, turn_number, "
        "user_message, "
        "user_input_json, status, started_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'running', ?)");
    insert.bind(4, workId).bind(5, turnId).bind(6, number).bind(7, message);
    insert.bind(8, userInput ? std::optional<QString>(JsonWriter::write(userInput->toJson())) : std::nullopt);
    insert.bind(9, acceptedAtMs);
    insert.execute();
    SqliteStatement update = SqliteWorkRepository::partitionStatement(
        c, p,
        "UPDATE agent_work SET status = 'running', error_code = NULL, error_message = NULL, revision = "
        "revision + 1, "
        "updated_at = ? WHERE user_id = ? AND tenant_id = ? AND client_instance_id = ? AND work_id = ? AND "
        "revision = ?");
    // The partition comes second here; rebind in statement order.
    update.bind(1, acceptedAtMs).bind(2, p.userId).bind(3, p.tenantId).bind(4, p.clientInstanceId);
    update.bind(5, workId).bind(6, revision);
    update.execute();
    if (c.changes() != 1)
        throw StateError(QStringLiteral("Work changed before turn start"));
}

}  // namespace

void SqliteWorkRepository::startTurnIn(SqliteConnection& c, const WorkStoragePartition& p,
                                       qint64 acceptedAtMs, const QString& turnId, const QString& message,
                                       const QString& workId) {
    sqliteWorkTurnsStartTurn(c, p, acceptedAtMs, turnId, message, workId, std::nullopt);
}

namespace {

void sqliteWorkTurnsDeleteComposerDrafts(SqliteConnection& c, const WorkStoragePartition& p,
                                         const QString& workId, const std::optional<QString>& text) {
    SqliteStatement remove = SqliteWorkRepository::partitionStatement(
        c, p,
        text ? "DELETE FROM work_composer_draft WHERE user_id = ? AND tenant_id = ? "
               "AND client_instance_id = ? AND "
               "work_id = ? AND draft_text = ?"
             : "DELETE FROM work_composer_draft WHERE user_id = ? AND tenant_id = ? "
               "AND client_instance_id = ? AND "
               "work_id = ?");
    remove.bind(4, workId);
    if (text)
        remove.bind(5, *text);
    remove.execute();
}

JsonArray sqliteWorkTurnsPartsJson(const QList<WorkInputPart>& parts) {
    JsonArray out;
    for (const WorkInputPart& part : parts)
        out.append(part.toJson());
    return out;
}

// Settles the draft a sent input came from: sent parts go, consumed attachments that no
// remaining part mentions go, everything edited or read again since stays.
// True when the draft still held exactly the sent parts.
bool sqliteWorkTurnsSettleDraft(SqliteConnection& c, const WorkStoragePartition& p, const QString& workId,
                                const JsonArray& sentParts, const QMap<QString, qint64>& attachmentVersions) {
    SqliteStatement read =
        SqliteWorkRepository::partitionStatement(c, p,
                                                 "SELECT draft_json FROM work_input_draft WHERE user_id = ? "
                                                 "AND tenant_id = ? AND client_instance_id = ? AND "
                                                 "work_id = ?");
    read.bind(4, workId);
    if (!read.step())
        return false;
    const JsonValue stored = JsonReader::parse(read.text(0));
    if (!stored.isObject())
        throw FormatException(QStringLiteral("Invalid input draft"));
    JsonObject draft = stored.toObject();
    const bool sent = JsonWriter::write(draft.value(u"parts")) == JsonWriter::write(sentParts);
    if (sent)
        draft.insert(QStringLiteral("parts"), JsonArray());
    QSet<QString> mentioned;
    if (draft.value(u"parts").isArray()) {
        for (const JsonValue& part : draft.value(u"parts").toArray()) {
            if (part.isObject() &&
                part.toObject().value(u"type") == JsonValue(QStringLiteral("input_mention"))) {
                const JsonValue& input = part.toObject().value(u"input");
                if (input.isObject() && input.toObject().value(u"reference").isString())
                    mentioned.insert(input.toObject().value(u"reference").toString());
            }
        }
    }
    if (draft.value(u"attachments").isArray()) {
        JsonArray kept;
        for (const JsonValue& attachment : draft.value(u"attachments").toArray()) {
            bool consumed = false;
            if (attachment.isObject()) {
                const JsonObject& a = attachment.toObject();
                const QString reference =
                    a.value(u"reference").isString() ? a.value(u"reference").toString() : QString();
                const auto version = attachmentVersions.constFind(reference);
                consumed = version != attachmentVersions.constEnd() && a.value(u"read_sequence").isNumber() &&
                           a.value(u"read_sequence") == JsonValue(*version) && !mentioned.contains(reference);
            }
            if (!consumed)
                kept.append(attachment);
        }
        draft.insert(QStringLiteral("attachments"), std::move(kept));
    }
    read = {};
    SqliteStatement write = c.prepare(
        "UPDATE work_input_draft SET draft_json = ?, has_content = ? WHERE user_id = ? AND tenant_id = ? AND "
        "client_instance_id = ? AND work_id = ?");
    write.bind(1, JsonWriter::write(draft)).bind(2, qint64(workInputDraftHasContent(draft) ? 1 : 0));
    write.bind(3, p.userId).bind(4, p.tenantId).bind(5, p.clientInstanceId).bind(6, workId);
    write.execute();
    return sent;
}

// Attachments must name identities registered once for the work in the same form.
void sqliteWorkTurnsCheckIdentities(SqliteConnection& c, const WorkStoragePartition& p, const QString& workId,
                                    const WorkInputMessage& message) {
    SqliteStatement read = SqliteWorkRepository::partitionStatement(
        c, p,
        "SELECT reference, kind, public_locator, alias, alias_ordinal FROM "
        "work_input_identity WHERE user_id = ? AND "
        "tenant_id = ? AND client_instance_id = ? AND work_id = ? AND reference = ?");
    for (const WorkInputAttachment& attachment : message.attachments) {
        read.bind(1, p.userId).bind(2, p.tenantId).bind(3, p.clientInstanceId).bind(4, workId);
        read.bind(5, attachment.identity.reference);
        int rows = 0;
        WorkInputIdentity stored;
        while (read.step()) {
            ++rows;
            stored.reference = read.text(0);
            stored.kind = read.text(1);
            stored.publicLocator = read.text(2);
            stored.alias = read.text(3);
            stored.aliasOrdinal = read.integer(4);
        }
        read.reset();
        if (rows != 1 ||
            JsonWriter::write(stored.toJson()) != JsonWriter::write(attachment.identity.toJson()))
            throw StateError(QStringLiteral("Input identity mismatch"));
    }
}

void sqliteWorkTurnsAcceptRunningInput(SqliteConnection& c, const WorkStoragePartition& p,
                                       const WorkInputAdmission& a, qint64 acceptedAtMs) {
    SqliteStatement turn =
        SqliteWorkRepository::partitionStatement(c, p,
                                                 "SELECT turn_id FROM work_turn WHERE user_id = ? AND "
                                                 "tenant_id = ? AND client_instance_id = ? AND work_id = ? "
                                                 "AND turn_id = ? AND status = 'running'");
    turn.bind(4, a.workId).bind(5, a.turnId);
    int turns = 0;
    while (turn.step())
        ++turns;
    if (turns != 1)
        throw StateError(QStringLiteral("Active input turn is stale"));
    if (a.sourceDraftWork) {
        SqliteStatement drafts = SqliteWorkRepository::partitionStatement(
            c, p,
            "SELECT COUNT(*) FROM work_composer_draft WHERE user_id = ? AND tenant_id "
            "= ? AND client_instance_id = ? "
            "AND work_id = ? AND draft_text = ?");
        drafts.bind(4, *a.sourceDraftWork).bind(5, a.userMessage);
        drafts.step();
        if (drafts.integer(0) != 1)
            throw StateError(QStringLiteral("Composer draft changed"));
        sqliteWorkTurnsDeleteComposerDrafts(c, p, *a.sourceDraftWork, std::nullopt);
    }
    if (a.input) {
        sqliteWorkTurnsCheckIdentities(c, p, a.workId, *a.input);
        sqliteWorkTurnsSettleDraft(c, p, a.workId, sqliteWorkTurnsPartsJson(a.input->parts),
                                   a.attachmentVersions);
        sqliteWorkTurnsDeleteComposerDrafts(c, p, a.workId, a.input->text());
    }
    SqliteStatement sequence = SqliteWorkRepository::partitionStatement(
        c, p,
        "SELECT COALESCE(MAX(accept_sequence), 0) FROM work_running_input WHERE "
        "user_id = ? AND tenant_id = ? AND "
        "client_instance_id = ? AND work_id = ? AND turn_id = ?");
    sequence.bind(4, a.workId).bind(5, a.turnId);
    sequence.step();
    const qint64 acceptSequence = sequence.integer(0) + 1;
    const TurnCalendarContext calendar =
        a.calendar ? *a.calendar : TurnCalendarContext::capture(a.admittedAt.toLocalTime());
    JsonObject versions;
    for (auto it = a.attachmentVersions.constBegin(); it != a.attachmentVersions.constEnd(); ++it)
        versions.insert(it.key(), it.value());
    const WorkInputMessage message = a.input ? *a.input : WorkInputMessage::plain(a.userMessage);
    SqliteStatement insert = SqliteWorkRepository::partitionStatement(
        c, p,
        "INSERT INTO work_running_input (user_id, tenant_id, client_instance_id, "
        "input_id, submission_id, work_id, "
        "turn_id, input_json, attachment_versions_json, accepted_at, calendar_utc, "
        "calendar_offset, accept_sequence, "
        "state) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'pending')");
    insert.bind(4, QString(QStringLiteral("input:") + a.submissionId))
        .bind(5, a.submissionId)
        .bind(6, a.workId);
    insert.bind(7, a.turnId)
        .bind(8, JsonWriter::write(message.toJson()))
        .bind(9, JsonWriter::write(versions));
    insert.bind(10, acceptedAtMs).bind(11, calendar.instant).bind(12, qint64(calendar.offset));
    insert.bind(13, acceptSequence);
    insert.execute();
}

// Each due occurrence moves its schedule on, or deletes a one-time one; a schedule changed
// since it was read (revision, due time, deleted) refuses the whole admission.
void sqliteWorkTurnsConsumeOccurrences(SqliteConnection& c, const WorkStoragePartition& p,
                                       const WorkInputAdmission& a) {
    for (const CoordinatorScheduleOccurrence& occurrence : a.coordinatorOccurrences) {
        const CoordinatorWakeSchedule& schedule = occurrence.schedule;
        SqliteStatement s = c.prepare(
            occurrence.nextTime
                ? "UPDATE work_coordinator_schedule SET next_due_at = ?5 WHERE user_id = ?1 AND tenant_id = "
                  "?2 "
                  "AND client_instance_id = ?3 AND work_id = ?4 AND schedule_id = ?6 AND revision = ?7 AND "
                  "next_due_at = ?8"
                : "DELETE FROM work_coordinator_schedule WHERE user_id = ?1 AND tenant_id = ?2 AND "
                  "client_instance_id = ?3 AND work_id = ?4 AND schedule_id = ?6 AND revision = ?7 AND "
                  "next_due_at = ?8");
        s.bind(1, p.userId).bind(2, p.tenantId).bind(3, p.clientInstanceId).bind(4, a.workId);
        if (occurrence.nextTime)
            s.bind(5, occurrence.nextTime->toMSecsSinceEpoch());
        s.bind(6, schedule.scheduleId)
            .bind(7, schedule.revision)
            .bind(8, schedule.nextDueAt.toMSecsSinceEpoch());
        s.execute();
        if (c.changes() != 1)
            throw StateError(QStringLiteral("Coordinator schedule changed before admission"));
    }
}

void sqliteWorkTurnsAdmit(SqliteConnection& c, const WorkStoragePartition& p, const WorkInputAdmission& a) {
    const qint64 acceptedAtMs = a.admittedAt.toMSecsSinceEpoch();
    if (!a.coordinatorSources.isEmpty()) {
        SqliteStatement coordinator = SqliteWorkRepository::partitionStatement(
            c, p,
            "SELECT work_id, enabled FROM work_coordinator WHERE user_id = ? AND tenant_id = ? AND "
            "client_instance_id = ?");
        if (!coordinator.step() || coordinator.text(0) != a.workId || coordinator.integer(1) != 1)
            throw StateError(QStringLiteral("Automatic admission requires the enabled coordinator Work"));
        sqliteWorkTurnsConsumeOccurrences(c, p, a);
    }
    if (a.mode == WorkInputAdmissionMode::currentTurn) {
        sqliteWorkTurnsAcceptRunningInput(c, p, a, acceptedAtMs);
    } else if (!a.input) {
        if (a.newWork)
            SqliteWorkRepository::createWorkIn(c, p, *a.newWork, acceptedAtMs);
        sqliteWorkTurnsStartTurn(c, p, acceptedAtMs, a.turnId, a.userMessage, a.workId, std::nullopt);
    } else {
        if (a.newWork)
            SqliteWorkRepository::createWorkIn(c, p, *a.newWork, acceptedAtMs);
        if (a.pendingWorkId) {
            for (const char* sql :
                 {"UPDATE work_input_identity SET work_id = ? WHERE user_id = ? AND tenant_id = ? AND "
                  "client_instance_id = ? AND work_id = ?",
                  "UPDATE work_input_draft SET work_id = ? WHERE user_id = ? AND tenant_id = ? AND "
                  "client_instance_id = ? AND work_id = ?"}) {
                SqliteStatement move = c.prepare(sql);
                move.bind(1, a.workId).bind(2, p.userId).bind(3, p.tenantId).bind(4, p.clientInstanceId);
                move.bind(5, *a.pendingWorkId);
                move.execute();
            }
        }
        sqliteWorkTurnsCheckIdentities(c, p, a.workId, *a.input);
        sqliteWorkTurnsSettleDraft(c, p, a.workId, sqliteWorkTurnsPartsJson(a.input->parts),
                                   a.attachmentVersions);
        sqliteWorkTurnsStartTurn(c, p, acceptedAtMs, a.turnId, a.input->text(), a.workId, a.input);
        sqliteWorkTurnsDeleteComposerDrafts(c, p, a.workId, a.input->text());
    }
    if (a.sourceDraftWork && a.sourceDraftParts) {
        // Only the parts are compared and cleared here; attachments stay with the draft.
        if (sqliteWorkTurnsSettleDraft(c, p, *a.sourceDraftWork,
                                       sqliteWorkTurnsPartsJson(*a.sourceDraftParts), {}))
            sqliteWorkTurnsDeleteComposerDrafts(c, p, *a.sourceDraftWork, a.userMessage);
    }
    SqliteStatement admission = SqliteWorkRepository::partitionStatement(
        c, p,
        "INSERT INTO work_input_admission (user_id, tenant_id, client_instance_id, "
        "submission_id, work_id, turn_id, "
        "coordinator_sources) VALUES (?, ?, ?, ?, ?, ?, ?)");
    std::optional<QString> sources;
    if (!a.coordinatorSources.isEmpty()) {
        JsonArray names;
        for (const JsonValue& source : a.coordinatorSources)
            names.append(source);
        sources = JsonWriter::write(names);
    }
    admission.bind(4, a.submissionId).bind(5, a.workId).bind(6, a.turnId).bind(7, sources);
    admission.execute();
    if (a.coordinatorBatchReceiptId) {
        admission.reset();
        admission.bind(1, p.userId).bind(2, p.tenantId).bind(3, p.clientInstanceId);
        admission.bind(4, *a.coordinatorBatchReceiptId).bind(5, a.workId).bind(6, a.turnId).bindNull(7);
        admission.execute();
    }
}

}  // namespace

QCoro::Task<WorkAdmissionReceipt> SqliteWorkRepository::admitInput(WorkInputAdmission admission) {
    std::function<void()> guard = std::move(admission.guard);
    admission.guard = {};
    SqliteTransaction transaction = co_await _database->begin();
    auto lookUp = [p = _partition, admission](SqliteConnection& c) -> std::optional<WorkAdmissionReceipt> {
        admission.validateOwnership();
        if (std::optional<WorkAdmissionReceipt> receipt =
                sqliteWorkTurnsReceiptIn(c, p, admission.submissionId))
            return receipt;
        SqliteStatement parent = SqliteWorkRepository::partitionStatement(
            c, p,
            "SELECT parent_work_id FROM agent_work WHERE user_id = ? AND tenant_id = "
            "? AND client_instance_id = ? AND "
            "work_id = ?");
        parent.bind(4, admission.workId);
        if (parent.step() && !parent.isNull(0))
            throw StateError(QStringLiteral("Human input belongs to a root Work"));
        return std::nullopt;
    };
    if (std::optional<WorkAdmissionReceipt> known = co_await transaction.run(std::move(lookUp)))
        co_return *known;
    // The caller's last-moment check runs inside the transaction, before the first write and
    // after the last, so a refusal at either point leaves nothing behind.
    if (guard)
        guard();
    auto write = [p = _partition, admission](SqliteConnection& c) { sqliteWorkTurnsAdmit(c, p, admission); };
    co_await transaction.run(std::move(write));
    if (guard)
        guard();
    co_await transaction.commit();
    co_return WorkAdmissionReceipt::forAdmission(admission);
}

QCoro::Task<std::optional<WorkAdmissionReceipt>> SqliteWorkRepository::loadAdmissionReceipt(
    QString submissionId) {
    auto job = [p = _partition, submissionId](SqliteConnection& c) {
        return sqliteWorkTurnsReceiptIn(c, p, submissionId);
    };
    co_return co_await _database->execute(std::move(job));
}

QCoro::Task<> SqliteWorkRepository::updateWorkMetadata(WorkAggregate work) {
    const qint64 now = nowMs();
    SqliteTransaction transaction = co_await _database->begin();
    auto job = [p = _partition, work, now](SqliteConnection& c) {
        const bool terminal = isFinalWorkStatus(work.status());
        const std::optional<WorkModelSelection>& selection = work.modelSelection();
        SqliteStatement update = c.prepare(
            "UPDATE agent_work SET objective = ?, title = ?, status = ?, error_code = ?, error_message = ?, "
            "archived = ?, revision = ?, selection_offering_id = ?, selection_connection_id = ?, "
            "selection_adapter = "
            "?, selection_model = ?, selection_effort = ?, provider_epoch = ?, updated_at = ?, terminal_at = "
            "? "
            "WHERE user_id = ? AND tenant_id = ? AND client_instance_id = ? AND work_id = ?");
        update.bind(1, work.objective()).bind(2, work.title()).bind(3, workStatuses().name(work.status()));
        update.bind(4, work.errorCode())
            .bind(5, work.errorMessage())
            .bind(6, qint64(work.archived() ? 1 : 0));
        update.bind(7, work.revision());
        update.bind(8, selection ? std::optional<QString>(selection->offeringId) : std::nullopt);
        update.bind(9, selection ? std::optional<QString>(selection->connectionId) : std::nullopt);
        update.bind(10, selection ? std::optional<QString>(selection->adapter) : std::nullopt);
        update.bind(11, selection ? std::optional<QString>(selection->model) : std::nullopt);
        update.bind(12, selection ? std::optional<QString>(selection->effort) : std::nullopt);
        update.bind(13, work.providerEpoch()).bind(14, now);
        update.bind(15, terminal ? std::optional<qint64>(now) : std::nullopt);
        update.bind(16, p.userId).bind(17, p.tenantId).bind(18, p.clientInstanceId).bind(19, work.id());
        update.execute();
        if (c.changes() != 1)
            throw StateError(QStringLiteral("Normalized Work does not exist"));
        if (terminal || work.archived()) {
            sqliteWorkTurnsDeleteComposerDrafts(c, p, work.id(), std::nullopt);
            SqliteStatement placement = SqliteWorkRepository::partitionStatement(
                c, p,
                "DELETE FROM work_presentation WHERE user_id = ? AND tenant_id = ? "
                "AND client_instance_id = ? AND "
                "work_id = ?");
            placement.bind(4, work.id());
            placement.execute();
        }
    };
    co_await transaction.run(std::move(job));
    co_await transaction.commit();
}

QCoro::Task<std::optional<WorkAggregate>> SqliteWorkRepository::loadAgentWork(QString workId) {
    auto job = [p = _partition, workId](SqliteConnection& c) -> std::optional<WorkAggregate> {
        SqliteStatement read = SqliteWorkRepository::partitionStatement(
            c, p,
            "SELECT work_id, objective, title, status, error_code, error_message, archived, revision, "
            "provider_epoch, "
            "selection_offering_id, selection_connection_id, selection_adapter, selection_model, "
            "selection_effort "
            "FROM agent_work WHERE user_id = ? AND tenant_id = ? AND client_instance_id = ? AND work_id = ?");
        read.bind(4, workId);
        if (!read.step())
            return std::nullopt;
        return sqliteWorkTurnsWorkFromRow(read);
    };
    co_return co_await _database->execute(std::move(job));
}

WorkAggregate SqliteWorkRepository::normalizedWorkFromRow(const SqliteStatement& s) {
    return sqliteWorkTurnsWorkFromRow(s);
}
