#include "ai_harness/adapters/storage/execution_lock_file.h"
#include "ai_harness/adapters/storage/sqlite_work_repository.h"
#include "ai_harness/core/harness_failure_taxonomy.h"
#include "ai_harness/core/request_recovery_record.h"
#include "ai_harness/core/work_tree.h"
#include "utils/app_scope.h"
#include "utils/errors.h"
#include "utils/json_reader.h"
#include "utils/json_writer.h"
#include "utils/sqlite/sqlite_database.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <algorithm>

// The execution lease, the ownership of running turns, their takeover, and the recovery of
// what an ended run of the app left open.

namespace {

const QString kSqliteExecutionRecoveryInterrupted = QStringLiteral("应用在回合完成前退出，请决定是否重试。");
const QString kSqliteExecutionRecoveryPreserved =
    QStringLiteral("原任务已中断，输入和已完成步骤已保留，等待恢复。");

// A turn with a continuing execution, from the alias t of work_turn.
constexpr const char* kSqliteExecutionRecoveryContinuing =
    "EXISTS (SELECT 1 FROM work_execution AS x WHERE x.user_id = t.user_id AND x.tenant_id = t.tenant_id AND "
    "x.client_instance_id = t.client_instance_id AND x.work_id = t.work_id AND x.turn_id = t.turn_id AND "
    "x.continue_intent = 1)";

// The output of a call whose outcome nobody can tell any more.
QString sqliteExecutionRecoveryUnknownOutput() {
    const QString code = QStringLiteral("outcome_unknown");
    JsonObject error;
    error.insert(QStringLiteral("code"), code);
    error.insert(QStringLiteral("message"), HarnessFailureTaxonomy::providerMessageFor(code));
    error.insert(QStringLiteral("retryable"), HarnessFailureTaxonomy::retryableFor(code));
    error.insert(QStringLiteral("suggested_action"),
                 harnessFailureActionWireValue(HarnessFailureTaxonomy::actionFor(code)));
    JsonObject output;
    output.insert(QStringLiteral("error"), std::move(error));
    return JsonWriter::write(output);
}

// Calls that wrote stages but got no output: their output names the stages and says the
// outcome is unknown. Without a work id only turns nobody continues are touched.
void sqliteExecutionRecoveryWriteStages(SqliteConnection& c, const WorkStoragePartition& p, qint64 nowMs,
                                        const std::optional<QString>& workId,
                                        const std::optional<QString>& turnId) {
    QByteArray sql =
        "SELECT DISTINCT k.work_id, k.turn_id, k.call_id, k.started_at FROM work_capability_call AS k JOIN "
        "work_turn AS t ON t.user_id = k.user_id AND t.tenant_id = k.tenant_id AND t.client_instance_id = "
        "k.client_instance_id AND t.work_id = k.work_id AND t.turn_id = k.turn_id WHERE k.user_id = ? AND "
        "k.tenant_id = ? AND k.client_instance_id = ? AND k.status IN ('calling', 'outcomeUnknown') AND "
        "k.function_output_item_id IS NULL AND EXISTS (SELECT 1 FROM work_capability_write_stage AS s WHERE "
        "s.user_id = k.user_id AND s.tenant_id = k.tenant_id AND s.client_instance_id = k.client_instance_id "
        "AND s.work_id = k.work_id AND s.turn_id = k.turn_id AND s.call_id = k.call_id)";
    sql += workId ? QByteArray(" AND k.work_id = ? AND k.turn_id = ?")
                  : QByteArray(" AND NOT ") + kSqliteExecutionRecoveryContinuing;
    SqliteStatement read = SqliteWorkRepository::partitionStatement(c, p, sql);
    if (workId)
        read.bind(4, *workId).bind(5, *turnId);
    struct Call {
        QString workId, turnId, callId;
        qint64 startedAt;
    };
    QList<Call> calls;
    while (read.step())
        calls.append({read.text(0), read.text(1), read.text(2), read.integer(3)});
    read = {};
    const QString output = sqliteExecutionRecoveryUnknownOutput();
    for (const Call& call : calls) {
        SqliteStatement reopen = SqliteWorkRepository::partitionStatement(
            c, p,
            "UPDATE work_capability_call SET status = 'calling' WHERE user_id = ? AND tenant_id = ? AND "
            "client_instance_id = ? AND work_id = ? AND turn_id = ? AND call_id = ?");
        reopen.bind(4, call.workId).bind(5, call.turnId).bind(6, call.callId);
        reopen.execute();
        SqliteWorkRepository::commitCapabilityOutputIn(c, p, call.callId, std::max(nowMs, call.startedAt),
                                                       output, WorkCapabilityCallStatus::outcomeUnknown,
                                                       call.turnId, call.workId);
    }
}

// A stored execution record, checked against its row; FormatException "Execution owner mismatch".
WorkExecutionRecord sqliteExecutionRecoveryRecord(const SqliteStatement& s, int first) {
    // Columns from `first`: work_id, turn_id, owner, generation, record_json.
    const WorkExecutionRecord record = WorkExecutionRecord::fromJson(JsonReader::parse(s.text(first + 4)));
    if (record.workId != s.text(first) || record.turnId != s.text(first + 1) ||
        record.owner != s.text(first + 2) || record.generation != s.integer(first + 3) ||
        record.generation < 0 || record.maxSubagentDepth < 0 || record.maxSubagentDepth > 2147483647LL)
        throw FormatException(QStringLiteral("Execution owner mismatch"));
    return record;
}

void sqliteExecutionRecoveryCheckCalendar(const TurnCalendarContext& calendar) {
    const QRegularExpression zoned(QRegularExpression::anchoredPattern(
        u"\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}(:\\d{2}(\\.\\d+)?)?(Z|[+-]\\d{2}:?\\d{2})"));
    if (!zoned.match(calendar.instant).hasMatch() ||
        !QDateTime::fromString(calendar.instant, Qt::ISODateWithMs).isValid())
        throw FormatException(QStringLiteral("invalid turn calendar instant"));
    if (calendar.offset < -840 || calendar.offset > 840)
        throw FormatException(QStringLiteral("invalid turn calendar time zone"));
}

}  // namespace

QString SqliteWorkRepository::executionLockPath() const {
    JsonArray partition;
    partition.append(_partition.userId);
    partition.append(_partition.tenantId);
    partition.append(_partition.clientInstanceId);
    const QByteArray digest =
        QCryptographicHash::hash(JsonWriter::write(partition).toUtf8(), QCryptographicHash::Sha256).toHex();
    return _databasePath + QStringLiteral(".execution-") + QString::fromLatin1(digest) +
           QStringLiteral(".lock");
}

bool SqliteWorkRepository::holdExecutionLease() {
    if (_leaseKey || _databasePath == u":memory:")
        return true;
    const QString path = executionLockPath();
    ExecutionLockTable& table = AppScope::require().service<ExecutionLockTable>();
    if (!table.acquire(path))
        return false;
    _leaseKey = path;
    _leaseTable = &table;
    return true;
}

void SqliteWorkRepository::releaseExecutionLease() {
    if (!_leaseKey)
        return;
    _leaseTable->release(*_leaseKey);
    _leaseKey.reset();
    _leaseTable = nullptr;
}

QCoro::Task<bool> SqliteWorkRepository::beginExecution(WorkExecutionRecord record) {
    if (!holdExecutionLease())
        co_return false;
    SqliteTransaction transaction = co_await _database->begin();
    auto job = [p = _partition, record](SqliteConnection& c) {
        SqliteStatement turn = SqliteWorkRepository::partitionStatement(
            c, p,
            "SELECT turn_id FROM work_turn WHERE user_id = ? AND tenant_id = "
            "? AND client_instance_id = ? AND "
            "work_id = ? AND turn_id = ? AND status = 'running'");
        turn.bind(4, record.workId).bind(5, record.turnId);
        int turns = 0;
        while (turn.step())
            ++turns;
        if (turns != 1)
            return false;
        SqliteStatement existing = SqliteWorkRepository::partitionStatement(
            c, p,
            "SELECT owner FROM work_execution WHERE user_id = ? AND tenant_id "
            "= ? AND client_instance_id = ? AND "
            "work_id = ? AND turn_id = ?");
        existing.bind(4, record.workId).bind(5, record.turnId);
        if (existing.step())
            return false;
        SqliteStatement insert = SqliteWorkRepository::partitionStatement(
            c, p,
            "INSERT INTO work_execution (user_id, tenant_id, client_instance_id, work_id, turn_id, "
            "generation, "
            "owner, continue_intent, record_json) VALUES (?, ?, ?, ?, ?, ?, ?, 1, ?)");
        insert.bind(4, record.workId).bind(5, record.turnId).bind(6, record.generation).bind(7, record.owner);
        insert.bind(8, JsonWriter::write(record.toJson()));
        insert.execute();
        return true;
    };
    const bool begun = co_await transaction.run(std::move(job));
    co_await transaction.commit();
    co_return begun;
}

QCoro::Task<bool> SqliteWorkRepository::ownsExecution(WorkExecutionRecord record) {
    auto job = [p = _partition, record](SqliteConnection& c) {
        SqliteStatement s = SqliteWorkRepository::partitionStatement(
            c, p,
            "SELECT 1 FROM work_execution AS x JOIN work_turn AS t ON t.user_id = x.user_id AND t.tenant_id "
            "= "
            "x.tenant_id AND t.client_instance_id = x.client_instance_id AND t.work_id = x.work_id AND "
            "t.turn_id = x.turn_id JOIN agent_work AS w ON w.user_id = x.user_id AND w.tenant_id = "
            "x.tenant_id "
            "AND w.client_instance_id = x.client_instance_id AND w.work_id = x.work_id WHERE x.user_id = ? "
            "AND "
            "x.tenant_id = ? AND x.client_instance_id = ? AND x.work_id = ? AND x.turn_id = ? AND x.owner = "
            "? "
            "AND x.generation = ? AND x.continue_intent = 1 AND t.status = 'running' AND w.status = "
            "'running' "
            "AND w.archived = 0");
        s.bind(4, record.workId).bind(5, record.turnId).bind(6, record.owner).bind(7, record.generation);
        return s.step();
    };
    co_return co_await _database->execute(std::move(job));
}

QCoro::Task<std::optional<WorkExecutionRecord>> SqliteWorkRepository::loadExecution(QString workId,
                                                                                    QString turnId) {
    auto job = [p = _partition, workId, turnId](SqliteConnection& c) -> std::optional<WorkExecutionRecord> {
        SqliteStatement row = SqliteWorkRepository::partitionStatement(
            c, p,
            "SELECT work_id, turn_id, owner, generation, record_json FROM work_execution WHERE user_id = ? "
            "AND "
            "tenant_id = ? AND client_instance_id = ? AND work_id = ? AND turn_id = ?");
        row.bind(4, workId).bind(5, turnId);
        if (!row.step())
            return std::nullopt;
        WorkExecutionRecord record;
        try {
            record = sqliteExecutionRecoveryRecord(row, 0);
        } catch (const FormatException&) {
            throw WorkProjectionCorruption(workId);
        }
        // What the whole tree under this root turn spent is charged, even where the stored
        // budget lagged behind.
        const auto spent = [&](const char* table) {
            SqliteStatement count = SqliteWorkRepository::partitionStatement(
                c, p,
                QByteArray("SELECT COUNT(*) FROM ") + table +
                    " AS r WHERE r.user_id = ?1 AND r.tenant_id = ?2 AND r.client_instance_id = ?3 AND "
                    "((r.work_id "
                    "= ?4 AND r.turn_id = ?5) OR EXISTS (SELECT 1 FROM work_delegation AS d WHERE d.user_id "
                    "= ?1 "
                    "AND d.tenant_id = ?2 AND d.client_instance_id = ?3 AND d.root_work_id = ?4 AND "
                    "d.root_turn_id = ?5 AND d.work_id = r.work_id AND d.turn_id = r.turn_id))");
            count.bind(4, workId).bind(5, turnId);
            count.step();
            return count.integer(0);
        };
        record.budget.responses = std::max(record.budget.responses, spent("work_provider_response_usage"));
        record.budget.calls = std::max(record.budget.calls, spent("work_capability_call"));
        return record;
    };
    co_return co_await _database->execute(std::move(job));
}

QCoro::Task<QList<WorkExecutionRecord>> SqliteWorkRepository::loadContinuingExecutions() {
    struct Found {
        QList<WorkExecutionRecord> records;
        QStringList damagedWorks;
    };
    auto job = [p = _partition](SqliteConnection& c) {
        SqliteStatement rows = SqliteWorkRepository::partitionStatement(
            c, p,
            "SELECT x.work_id, x.turn_id, x.owner, x.generation, x.record_json FROM work_execution AS x JOIN "
            "work_turn AS t ON t.user_id = x.user_id AND t.tenant_id = x.tenant_id AND t.client_instance_id "
            "= "
            "x.client_instance_id AND t.work_id = x.work_id AND t.turn_id = x.turn_id JOIN agent_work AS w "
            "ON "
            "w.user_id = x.user_id AND w.tenant_id = x.tenant_id AND w.client_instance_id = "
            "x.client_instance_id "
            "AND w.work_id = x.work_id WHERE x.user_id = ? AND x.tenant_id = ? AND x.client_instance_id = ? "
            "AND "
            "x.continue_intent = 1 AND t.status = 'running' AND w.status = 'running' AND w.archived = 0 "
            "ORDER BY "
            "w.depth, x.rowid");
        Found found;
        while (rows.step()) {
            try {
                const WorkExecutionRecord record = sqliteExecutionRecoveryRecord(rows, 0);
                sqliteExecutionRecoveryCheckCalendar(record.calendar);
                found.records.append(record);
            } catch (const FormatException&) {
                found.damagedWorks.append(rows.text(0));
            }
        }
        return found;
    };
    const Found found = co_await _database->execute(std::move(job));
    for (const QString& workId : found.damagedWorks)
        co_await quarantineExecution(workId);
    co_return found.records;
}

QCoro::Task<> SqliteWorkRepository::quarantineExecution(QString workId) {
    // A work whose continuing execution cannot be trusted leaves the running state for good.
    if (const std::optional<WorkAggregate> work = co_await loadAgentWork(workId))
        co_await updateWorkMetadata(work->localStateCorrupt());
}

QCoro::Task<std::optional<WorkExecutionRecord>> SqliteWorkRepository::acquireExecution(
    WorkExecutionRecord record, QString owner) {
    if (!holdExecutionLease())
        co_return std::nullopt;
    const qint64 now = nowMs();
    SqliteTransaction transaction = co_await _database->begin();
    auto job = [p = _partition, record, owner,
                now](SqliteConnection& c) -> std::optional<WorkExecutionRecord> {
        const WorkExecutionRecord next = record.acquired(owner);
        SqliteStatement take = c.prepare(
            "UPDATE work_execution AS x SET owner = ?, generation = ?, record_json = ? WHERE x.user_id = ? "
            "AND "
            "x.tenant_id = ? AND x.client_instance_id = ? AND x.work_id = ? AND x.turn_id = ? AND x.owner = "
            "? AND "
            "x.generation = ? AND x.continue_intent = 1 AND EXISTS (SELECT 1 FROM work_turn AS t WHERE "
            "t.user_id "
            "= x.user_id AND t.tenant_id = x.tenant_id AND t.client_instance_id = x.client_instance_id AND "
            "t.work_id = x.work_id AND t.turn_id = x.turn_id AND t.status = 'running') AND EXISTS (SELECT 1 "
            "FROM "
            "agent_work AS w WHERE w.user_id = x.user_id AND w.tenant_id = x.tenant_id AND "
            "w.client_instance_id "
            "= x.client_instance_id AND w.work_id = x.work_id AND w.status = 'running' AND w.archived = 0)");
        take.bind(1, next.owner).bind(2, next.generation).bind(3, JsonWriter::write(next.toJson()));
        take.bind(4, p.userId).bind(5, p.tenantId).bind(6, p.clientInstanceId).bind(7, record.workId);
        take.bind(8, record.turnId).bind(9, record.owner).bind(10, record.generation);
        take.execute();
        if (c.changes() != 1)
            return std::nullopt;

        sqliteExecutionRecoveryWriteStages(c, p, now, record.workId, record.turnId);

        SqliteStatement calling = SqliteWorkRepository::partitionStatement(
            c, p,
            "SELECT call_id, capability_id, started_at FROM work_capability_call WHERE user_id = ? AND "
            "tenant_id = ? AND client_instance_id = ? AND work_id = ? AND turn_id = ? AND status = "
            "'calling'");
        calling.bind(4, record.workId).bind(5, record.turnId);
        struct Call {
            QString callId, capabilityId;
            qint64 startedAt;
        };
        QList<Call> calls;
        while (calling.step())
            calls.append({calling.text(0), calling.text(1), calling.integer(2)});
        calling = {};
        for (const Call& call : calls) {
            std::optional<QString> output;
            if (call.capabilityId == u"agent.spawn" || call.capabilityId == u"agent.followup") {
                // The delegation the call made and its child's place in the tree: when both are
                // stored, the call did what it was asked.
                SqliteStatement delegation = SqliteWorkRepository::partitionStatement(
                    c, p,
                    "SELECT d.delegation_id, d.work_id, d.turn_id, d.root_work_id, d.root_turn_id, "
                    "w.parent_work_id, "
                    "w.root_work_id, w.depth, w.color_key, w.icon_key FROM work_delegation AS d JOIN "
                    "agent_work AS w "
                    "ON w.user_id = d.user_id AND w.tenant_id = d.tenant_id AND w.client_instance_id = "
                    "d.client_instance_id AND w.work_id = d.work_id WHERE d.user_id = ? AND d.tenant_id = ? "
                    "AND "
                    "d.client_instance_id = ? AND d.parent_work_id = ? AND d.parent_turn_id = ? AND "
                    "d.call_id = ?");
                delegation.bind(4, record.workId).bind(5, record.turnId).bind(6, call.callId);
                if (delegation.step()) {
                    WorkDelegationReceipt receipt;
                    receipt.delegationId = delegation.text(0);
                    receipt.workId = delegation.text(1);
                    receipt.turnId = delegation.text(2);
                    receipt.rootWorkId = delegation.text(3);
                    receipt.rootTurnId = delegation.text(4);
                    receipt.parentWorkId = record.workId;
                    receipt.parentTurnId = record.turnId;
                    receipt.callId = call.callId;
                    WorkTreeMembership child;
                    child.workId = receipt.workId;
                    if (!delegation.isNull(5))
                        child.parentWorkId = delegation.text(5);
                    child.rootWorkId = delegation.text(6);
                    child.depth = delegation.integer(7);
                    if (!delegation.isNull(8))
                        child.colorKey = delegation.text(8);
                    if (!delegation.isNull(9))
                        child.iconKey = delegation.text(9);
                    output = JsonWriter::write(
                        delegationAcceptanceOutput(receipt, child,
                                                   call.capabilityId == u"agent.followup"
                                                       ? std::optional<QString>(QStringLiteral("new_turn"))
                                                       : std::nullopt));
                }
            }
            SqliteWorkRepository::commitCapabilityOutputIn(
                c, p, call.callId, std::max(now, call.startedAt),
                output ? *output : sqliteExecutionRecoveryUnknownOutput(),
                output ? WorkCapabilityCallStatus::succeeded : WorkCapabilityCallStatus::outcomeUnknown,
                record.turnId, record.workId);
        }

        // A former owner's next save of a request record fails on the raised revision.
        SqliteStatement requests = SqliteWorkRepository::partitionStatement(
            c, p,
            "SELECT request_id, record_json FROM work_request_recovery WHERE "
            "user_id = ? AND tenant_id = ? AND "
            "client_instance_id = ? AND work_id = ? AND turn_id = ?");
        requests.bind(4, record.workId).bind(5, record.turnId);
        QList<RequestRecoveryRecord> advanced;
        try {
            while (requests.step()) {
                const RequestRecoveryRecord stored =
                    RequestRecoveryRecord::fromJson(JsonReader::parse(requests.text(1)));
                RequestRecoveryRecord::Advance changes;
                changes.newGeneration = true;
                changes.reason = stored.reason;
                changes.nextAttemptAt = stored.nextAttemptAt;
                advanced.append(stored.advance(stored.phase, changes));
            }
        } catch (const TarnoError&) {
            throw WorkProjectionCorruption(record.workId);
        }
        requests = {};
        SqliteStatement update = c.prepare(
            "UPDATE work_request_recovery SET revision = ?, record_json = ? WHERE user_id = ? AND tenant_id "
            "= ? "
            "AND client_instance_id = ? AND work_id = ? AND turn_id = ? AND request_id = ?");
        for (const RequestRecoveryRecord& r : advanced) {
            update.bind(1, r.revision)
                .bind(2, JsonWriter::write(r.toJson()))
                .bind(3, p.userId)
                .bind(4, p.tenantId);
            update.bind(5, p.clientInstanceId)
                .bind(6, record.workId)
                .bind(7, record.turnId)
                .bind(8, r.requestId);
            update.execute();
            update.reset();
        }
        return next;
    };
    std::optional<WorkExecutionRecord> taken = co_await transaction.run(std::move(job));
    co_await transaction.commit();
    co_return taken;
}

QCoro::Task<QList<WorkTurnItemProjection>> SqliteWorkRepository::loadExecutionItems(QString workId,
                                                                                    QString turnId) {
    auto job = [p = _partition, workId, turnId](SqliteConnection& c) {
        SqliteStatement read = SqliteWorkRepository::partitionStatement(
            c, p,
            "SELECT item_id, replay_sequence, item_json, memory_document_references_json, completed_at, "
            "reasoning_duration_ms FROM work_turn_item WHERE user_id = ? AND tenant_id = ? AND "
            "client_instance_id "
            "= ? AND work_id = ? AND turn_id = ? ORDER BY replay_sequence");
        read.bind(4, workId).bind(5, turnId);
        QList<WorkTurnItemProjection> items;
        while (read.step())
            items.append(SqliteWorkRepository::turnItemFromRow(read));
        return items;
    };
    co_return co_await _database->execute(std::move(job));
}

QCoro::Task<> SqliteWorkRepository::recoverInterruptedRecords() {
    const qint64 now = nowMs();
    SqliteTransaction transaction = co_await _database->begin();
    auto job = [p = _partition, now](SqliteConnection& c) {
        const QByteArray notContinuing = QByteArray(" AND NOT ") + kSqliteExecutionRecoveryContinuing;
        SqliteStatement interrupted = SqliteWorkRepository::partitionStatement(
            c, p,
            "SELECT t.work_id, t.turn_id FROM work_turn AS t WHERE t.user_id = ? AND t.tenant_id = ? AND "
            "t.client_instance_id = ? AND t.status = 'running'" +
                notContinuing);
        QList<std::pair<QString, QString>> turns;
        while (interrupted.step())
            turns.append({interrupted.text(0), interrupted.text(1)});
        interrupted = {};
        for (const auto& [workId, turnId] : turns)
            SqliteWorkRepository::finishRequestRecoveriesIn(c, p, workId, turnId, true, false);

        sqliteExecutionRecoveryWriteStages(c, p, now, std::nullopt, std::nullopt);

        SqliteStatement calls = SqliteWorkRepository::partitionStatement(
            c, p,
            "UPDATE work_capability_call AS k SET status = 'outcomeUnknown', "
            "completed_at = MAX(k.started_at, ?4) "
            "WHERE k.user_id = ?1 AND k.tenant_id = ?2 AND "
            "k.client_instance_id = ?3 AND k.status = 'calling' AND "
            "EXISTS (SELECT 1 FROM work_turn AS t WHERE t.user_id = k.user_id "
            "AND t.tenant_id = k.tenant_id AND "
            "t.client_instance_id = k.client_instance_id AND t.work_id = "
            "k.work_id AND t.turn_id = k.turn_id AND "
            "t.status = 'running'" +
                notContinuing + ")");
        calls.bind(4, now);
        calls.execute();

        SqliteStatement works = SqliteWorkRepository::partitionStatement(
            c, p,
            "UPDATE agent_work AS w SET status = 'attentionRequired', error_code = 'app_interrupted', "
            "error_message = ?4, revision = revision + 1, updated_at = ?5 WHERE w.user_id = ?1 AND "
            "w.tenant_id = "
            "?2 AND w.client_instance_id = ?3 AND w.archived = 0 AND w.status NOT IN ('completed', "
            "'cancelled', "
            "'failed') AND NOT EXISTS (SELECT 1 FROM work_execution AS x WHERE x.user_id = w.user_id AND "
            "x.tenant_id = w.tenant_id AND x.client_instance_id = w.client_instance_id AND x.work_id = "
            "w.work_id "
            "AND x.continue_intent = 1) AND (w.status = 'running' OR EXISTS (SELECT 1 FROM work_turn AS t "
            "WHERE "
            "t.user_id = w.user_id AND t.tenant_id = w.tenant_id AND t.client_instance_id = "
            "w.client_instance_id "
            "AND t.work_id = w.work_id AND t.status = 'running'))");
        works.bind(4, kSqliteExecutionRecoveryInterrupted).bind(5, now);
        works.execute();

        SqliteStatement inputs = SqliteWorkRepository::partitionStatement(
            c, p,
            "UPDATE work_running_input AS t SET state = 'interrupted', interruption_reason = "
            "'app_interrupted' "
            "WHERE t.user_id = ? AND t.tenant_id = ? AND t.client_instance_id = ? AND t.state IN ('pending', "
            "'bound')" +
                notContinuing);
        inputs.execute();

        SqliteStatement ended = SqliteWorkRepository::partitionStatement(
            c, p,
            "UPDATE work_turn AS t SET status = 'failed', completed_at = MAX(t.started_at, ?4), error_code = "
            "'app_interrupted', error_message = ?5 WHERE t.user_id = ?1 AND t.tenant_id = ?2 AND "
            "t.client_instance_id = ?3 AND t.status = 'running'" +
                notContinuing);
        ended.bind(4, now).bind(5, kSqliteExecutionRecoveryInterrupted);
        ended.execute();

        for (const auto& [workId, turnId] : turns) {
            SqliteStatement kept = SqliteWorkRepository::partitionStatement(
                c, p,
                "SELECT request_id FROM work_request_recovery WHERE user_id = ? AND tenant_id = ? AND "
                "client_instance_id = ? AND work_id = ? AND turn_id = ? LIMIT 1");
            kept.bind(4, workId).bind(5, turnId);
            if (!kept.step())
                continue;
            for (const char* sql :
                 {"UPDATE work_turn SET error_message = ?4 WHERE user_id = ?1 AND tenant_id = ?2 "
                  "AND client_instance_id = ?3 AND work_id = ?5 AND turn_id = ?6",
                  "UPDATE agent_work SET error_message = ?4 WHERE user_id = ?1 AND tenant_id = ?2 "
                  "AND client_instance_id = ?3 AND work_id = ?5"}) {
                SqliteStatement note = SqliteWorkRepository::partitionStatement(c, p, sql);
                note.bind(4, kSqliteExecutionRecoveryPreserved).bind(5, workId);
                if (QByteArray(sql).contains("?6"))
                    note.bind(6, turnId);
                note.execute();
            }
        }
    };
    co_await transaction.run(std::move(job));
    co_await transaction.commit();
}
