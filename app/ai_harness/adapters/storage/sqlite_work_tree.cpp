#include "ai_harness/adapters/storage/sqlite_work_repository.h"

#include "utils/errors.h"
#include "utils/json_writer.h"
#include "utils/sqlite/sqlite_database.h"

// The shape of agent trees and the delegations that start the turns of child works.

namespace {

constexpr const char* kSqliteWorkTreeDelegationColumns =
    "delegation_id, parent_work_id, parent_turn_id, call_id, work_id, turn_id, root_work_id, root_turn_id, "
    "control_basis, accepted_order, accepted_at";

std::optional<WorkDelegationReceipt> sqliteWorkTreeDelegation(SqliteConnection& c,
                                                              const WorkStoragePartition& p,
                                                              const char* where, const QString& a,
                                                              const QString& b,
                                                              const std::optional<QString>& third = {}) {
    SqliteStatement s = SqliteWorkRepository::partitionStatement(
        c, p,
        QByteArray("SELECT ") + kSqliteWorkTreeDelegationColumns +
            " FROM work_delegation WHERE user_id = ? AND tenant_id = ? AND client_instance_id = ? AND " +
            where);
    s.bind(4, a).bind(5, b);
    if (third)
        s.bind(6, *third);
    if (!s.step())
        return std::nullopt;
    return SqliteWorkRepository::delegationReceiptFromRow(s);
}

std::optional<WorkDelegationReceipt> sqliteWorkTreeReceiptOfCall(SqliteConnection& c,
                                                                 const WorkStoragePartition& p,
                                                                 const QString& parentWorkId,
                                                                 const QString& parentTurnId,
                                                                 const QString& callId) {
    return sqliteWorkTreeDelegation(c, p, "parent_work_id = ? AND parent_turn_id = ? AND call_id = ?",
                                    parentWorkId, parentTurnId, callId);
}

std::optional<WorkDelegationReceipt> sqliteWorkTreeTurnDelegation(SqliteConnection& c,
                                                                  const WorkStoragePartition& p,
                                                                  const QString& workId,
                                                                  const QString& turnId) {
    return sqliteWorkTreeDelegation(c, p, "work_id = ? AND turn_id = ?", workId, turnId);
}

WorkTreeMembership sqliteWorkTreeMembership(const SqliteStatement& s) {
    WorkTreeMembership m;
    m.workId = s.text(0);
    if (!s.isNull(1))
        m.parentWorkId = s.text(1);
    m.rootWorkId = s.text(2);
    m.depth = s.integer(3);
    if (!s.isNull(4))
        m.colorKey = s.text(4);
    if (!s.isNull(5))
        m.iconKey = s.text(5);
    return m;
}

// The execution record of a child turn must be this delegation's, with the same depth limit.
void sqliteWorkTreeCheckExecution(const WorkExecutionRecord& record, const WorkDelegationReceipt& receipt,
                                  qint64 maxDepth) {
    if (record.workId != receipt.workId || record.turnId != receipt.turnId ||
        record.rootWorkId != receipt.rootWorkId || record.rootTurnId != receipt.rootTurnId ||
        record.parentTurnId != receipt.parentTurnId || record.maxSubagentDepth != maxDepth)
        throw StateError(QStringLiteral("Delegation execution ownership mismatch"));
}

}  // namespace

std::optional<WorkTreeMembership> SqliteWorkRepository::membershipIn(SqliteConnection& c,
                                                                     const WorkStoragePartition& p,
                                                                     const QString& workId) {
    SqliteStatement s = SqliteWorkRepository::partitionStatement(
        c, p,
        "SELECT work_id, parent_work_id, root_work_id, depth, color_key, icon_key FROM "
        "agent_work WHERE user_id "
        "= ? AND tenant_id = ? AND client_instance_id = ? AND work_id = ?");
    s.bind(4, workId);
    if (!s.step())
        return std::nullopt;
    return sqliteWorkTreeMembership(s);
}

qint64 SqliteWorkRepository::nextAgentAcceptanceOrderIn(SqliteConnection& c, const WorkStoragePartition& p) {
    SqliteStatement s = SqliteWorkRepository::partitionStatement(
        c, p,
        "SELECT MAX(COALESCE((SELECT MAX(accepted_order) FROM work_delegation WHERE user_id = ?1 AND "
        "tenant_id = ?2 AND client_instance_id = ?3), 0), COALESCE((SELECT MAX(accepted_order) FROM "
        "work_agent_event WHERE user_id = ?1 AND tenant_id = ?2 AND client_instance_id = ?3), 0)) + 1");
    s.step();
    return s.integer(0);
}

void SqliteWorkRepository::requireActiveTreeTurnIn(SqliteConnection& c, const WorkStoragePartition& p,
                                                   const QString& workId, const QString& turnId) {
    SqliteStatement s = SqliteWorkRepository::partitionStatement(
        c, p,
        "SELECT 1 FROM agent_work AS w JOIN work_turn AS t ON t.user_id = w.user_id AND t.tenant_id = "
        "w.tenant_id AND t.client_instance_id = w.client_instance_id AND t.work_id = w.work_id WHERE "
        "w.user_id = ? AND w.tenant_id = ? AND w.client_instance_id = ? AND w.work_id = ? AND t.turn_id = ? "
        "AND w.status = 'running' AND w.archived = 0 AND t.status = 'running' AND NOT EXISTS (SELECT 1 FROM "
        "work_delegation AS d WHERE d.user_id = w.user_id AND d.tenant_id = w.tenant_id AND "
        "d.client_instance_id = w.client_instance_id AND d.work_id = w.work_id AND d.turn_id = t.turn_id AND "
        "d.phase = 'stopping')");
    s.bind(4, workId).bind(5, turnId);
    if (!s.step())
        throw StateError(QStringLiteral("Delegating turn is not active"));
}

QCoro::Task<std::optional<WorkTreeMembership>> SqliteWorkRepository::loadWorkMembership(QString workId) {
    auto job = [p = _partition, workId](SqliteConnection& c) { return membershipIn(c, p, workId); };
    co_return co_await _database->execute(std::move(job));
}

QCoro::Task<WorkDelegationReceipt> SqliteWorkRepository::admitDelegation(WorkDelegationAdmission admission) {
    admission.validateShape();
    SqliteTransaction transaction = co_await _database->begin();
    auto job = [p = _partition, a = std::move(admission)](SqliteConnection& c) {
        if (std::optional<WorkDelegationReceipt> kept =
                sqliteWorkTreeReceiptOfCall(c, p, a.parentWorkId, a.parentTurnId, a.callId))
            return *kept;
        if (a.guard)
            a.guard();
        requireActiveTreeTurnIn(c, p, a.parentWorkId, a.parentTurnId);
        const std::optional<WorkTreeMembership> parent = membershipIn(c, p, a.parentWorkId);
        if (!parent)
            throw StateError(QStringLiteral("Delegating turn is not active"));
        if (parent->depth >= a.maxDepth)
            throw StateError(QStringLiteral("Maximum delegation depth reached"));
        QString rootTurnId = a.parentTurnId;
        if (parent->parentWorkId) {
            const std::optional<WorkDelegationReceipt> scope =
                sqliteWorkTreeTurnDelegation(c, p, a.parentWorkId, a.parentTurnId);
            if (!scope)
                throw StateError(QStringLiteral("Parent turn has no delegation scope"));
            rootTurnId = scope->rootTurnId;
        }
        requireActiveTreeTurnIn(c, p, parent->rootWorkId, rootTurnId);
        const qint64 admittedAtMs = a.admittedAt.toMSecsSinceEpoch();
        if (!a.newWork) {
            const std::optional<WorkTreeMembership> target = membershipIn(c, p, a.target);
            if (!target || target->parentWorkId != a.parentWorkId || target->rootWorkId != parent->rootWorkId)
                throw StateError(QStringLiteral("Followup target is not a direct child"));
        } else {
            SqliteStatement siblings = SqliteWorkRepository::partitionStatement(
                c, p,
                "SELECT work_id, parent_work_id, root_work_id, depth, color_key, icon_key FROM agent_work "
                "WHERE "
                "user_id = ? AND tenant_id = ? AND client_instance_id = ? AND parent_work_id = ?");
            siblings.bind(4, a.parentWorkId);
            QList<WorkTreeMembership> taken;
            while (siblings.step())
                taken.append(sqliteWorkTreeMembership(siblings));
            siblings = {};
            const auto [color, icon] = AgentAppearance::choose(taken);
            createWorkIn(c, p, *a.newWork, admittedAtMs,
                         WorkTreeMembership{a.target, parent->rootWorkId, a.parentWorkId, parent->depth + 1,
                                            color, icon});
        }
        startTurnIn(c, p, admittedAtMs, a.childTurnId, a.message, a.target);

        WorkDelegationReceipt receipt;
        receipt.delegationId = secureIdentifier();
        receipt.parentWorkId = a.parentWorkId;
        receipt.parentTurnId = a.parentTurnId;
        receipt.callId = a.callId;
        receipt.workId = a.target;
        receipt.turnId = a.childTurnId;
        receipt.rootWorkId = parent->rootWorkId;
        receipt.rootTurnId = rootTurnId;
        receipt.controlBasis = a.controlBasis;
        receipt.acceptedOrder = nextAgentAcceptanceOrderIn(c, p);
        receipt.acceptedAt = dateTime(admittedAtMs);
        SqliteStatement insert = SqliteWorkRepository::partitionStatement(
            c, p,
            "INSERT INTO work_delegation (user_id, tenant_id, client_instance_id, delegation_id, "
            "parent_work_id, "
            "parent_turn_id, call_id, work_id, turn_id, root_work_id, root_turn_id, control_basis, "
            "accepted_order, accepted_at, run_started_at, phase) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
            "?, "
            "?, NULL, 'queued')");
        insert.bind(4, receipt.delegationId)
            .bind(5, receipt.parentWorkId)
            .bind(6, receipt.parentTurnId)
            .bind(7, receipt.callId)
            .bind(8, receipt.workId)
            .bind(9, receipt.turnId)
            .bind(10, receipt.rootWorkId)
            .bind(11, receipt.rootTurnId)
            .bind(12, receipt.controlBasis)
            .bind(13, receipt.acceptedOrder)
            .bind(14, admittedAtMs);
        insert.execute();
        if (a.executionRecord) {
            const WorkExecutionRecord& record = *a.executionRecord;
            sqliteWorkTreeCheckExecution(record, receipt, a.maxDepth);
            SqliteStatement execution = SqliteWorkRepository::partitionStatement(
                c, p,
                "INSERT INTO work_execution (user_id, tenant_id, client_instance_id, work_id, turn_id, "
                "generation, "
                "owner, continue_intent, record_json) VALUES (?, ?, ?, ?, ?, ?, ?, 1, ?)");
            execution.bind(4, record.workId).bind(5, record.turnId).bind(6, record.generation);
            execution.bind(7, record.owner).bind(8, JsonWriter::write(record.toJson()));
            execution.execute();
        }
        if (a.guard)
            a.guard();
        return receipt;
    };
    WorkDelegationReceipt receipt = co_await transaction.run(std::move(job));
    co_await transaction.commit();
    co_return receipt;
}

QCoro::Task<> SqliteWorkRepository::setDelegationPhase(QString workId, QString turnId,
                                                       WorkDelegationPhase phase,
                                                       std::optional<QDateTime> startedAt) {
    const qint64 startMs = startedAt ? startedAt->toMSecsSinceEpoch() : nowMs();
    SqliteTransaction transaction = co_await _database->begin();
    auto job = [p = _partition, workId, turnId, phase, startMs](SqliteConnection& c) {
        SqliteStatement read = SqliteWorkRepository::partitionStatement(
            c, p,
            "SELECT d.phase FROM work_delegation AS d JOIN work_turn AS t ON t.user_id = d.user_id AND "
            "t.tenant_id = d.tenant_id AND t.client_instance_id = d.client_instance_id AND t.work_id = "
            "d.work_id "
            "AND t.turn_id = d.turn_id WHERE d.user_id = ? AND d.tenant_id = ? AND d.client_instance_id = ? "
            "AND "
            "d.work_id = ? AND d.turn_id = ? AND t.status = 'running'");
        read.bind(4, workId).bind(5, turnId);
        if (!read.step() || (read.text(0) == u"stopping" && phase != WorkDelegationPhase::stopping))
            throw StateError(QStringLiteral("Delegation is no longer schedulable"));
        read = {};
        SqliteStatement update = SqliteWorkRepository::partitionStatement(
            c, p,
            "UPDATE work_delegation SET phase = ?6, run_started_at = CASE WHEN ?6 = 'runnable' THEN "
            "COALESCE(run_started_at, ?7) ELSE run_started_at END WHERE user_id = ?1 AND tenant_id = ?2 AND "
            "client_instance_id = ?3 AND work_id = ?4 AND turn_id = ?5");
        update.bind(4, workId).bind(5, turnId).bind(6, workDelegationPhases().name(phase)).bind(7, startMs);
        update.execute();
    };
    co_await transaction.run(std::move(job));
    co_await transaction.commit();
}

QCoro::Task<QList<WorkDelegationReceipt>> SqliteWorkRepository::loadActiveDelegations(QString workId,
                                                                                      QString turnId) {
    auto job = [p = _partition, workId, turnId](SqliteConnection& c) {
        // The walk passes through delegations whose turns ended; only running child turns are kept.
        SqliteStatement s = SqliteWorkRepository::partitionStatement(
            c, p,
            QByteArray(
                "WITH RECURSIVE tree(delegation_id, work_id, turn_id) AS (SELECT delegation_id, work_id, "
                "turn_id FROM work_delegation WHERE user_id = ?1 AND tenant_id = ?2 AND "
                "client_instance_id = ?3 AND parent_work_id = ?4 AND parent_turn_id = ?5 UNION SELECT "
                "d.delegation_id, d.work_id, d.turn_id FROM work_delegation AS d JOIN tree ON "
                "d.parent_work_id = tree.work_id AND d.parent_turn_id = tree.turn_id WHERE d.user_id = ?1 "
                "AND d.tenant_id = ?2 AND d.client_instance_id = ?3) SELECT ") +
                "d.delegation_id, d.parent_work_id, d.parent_turn_id, d.call_id, d.work_id, d.turn_id, "
                "d.root_work_id, d.root_turn_id, d.control_basis, d.accepted_order, d.accepted_at FROM "
                "work_delegation AS d JOIN tree ON tree.delegation_id = d.delegation_id JOIN work_turn AS t "
                "ON "
                "t.user_id = d.user_id AND t.tenant_id = d.tenant_id AND t.client_instance_id = "
                "d.client_instance_id AND t.work_id = d.work_id AND t.turn_id = d.turn_id WHERE d.user_id = "
                "?1 "
                "AND d.tenant_id = ?2 AND d.client_instance_id = ?3 AND t.status = 'running' ORDER BY "
                "d.accepted_order");
        s.bind(4, workId).bind(5, turnId);
        QList<WorkDelegationReceipt> active;
        while (s.step())
            active.append(SqliteWorkRepository::delegationReceiptFromRow(s));
        return active;
    };
    co_return co_await _database->execute(std::move(job));
}

QCoro::Task<std::optional<WorkDelegationReceipt>> SqliteWorkRepository::loadTurnDelegation(QString workId,
                                                                                           QString turnId) {
    auto job = [p = _partition, workId, turnId](SqliteConnection& c) {
        return sqliteWorkTreeTurnDelegation(c, p, workId, turnId);
    };
    co_return co_await _database->execute(std::move(job));
}

QCoro::Task<std::optional<WorkDelegationReceipt>> SqliteWorkRepository::loadDelegationReceipt(
    QString parentWorkId, QString parentTurnId, QString callId) {
    auto job = [p = _partition, parentWorkId, parentTurnId, callId](SqliteConnection& c) {
        return sqliteWorkTreeReceiptOfCall(c, p, parentWorkId, parentTurnId, callId);
    };
    co_return co_await _database->execute(std::move(job));
}

namespace {

constexpr qint64 kSqliteWorkTreeChildPage = 50;
constexpr qint64 kSqliteWorkTreePreview = 600;

// The works below ?4 of the partition ?1..?3, as the table "below".
constexpr const char* kSqliteWorkTreeBelow =
    "WITH RECURSIVE below(work_id) AS (SELECT work_id FROM agent_work WHERE user_id = ?1 AND tenant_id = ?2 "
    "AND "
    "client_instance_id = ?3 AND parent_work_id = ?4 UNION SELECT a.work_id FROM agent_work AS a JOIN below "
    "ON "
    "a.parent_work_id = below.work_id WHERE a.user_id = ?1 AND a.tenant_id = ?2 AND a.client_instance_id = "
    "?3) ";

// Node columns: membership (0-5), title (6), status (7), created_at (8), latest turn id (9),
// its status (10), preview (11), completed_at (12), smallest acceptance order (13), the latest
// turn's delegation phase (14) and run start (15).
QByteArray sqliteWorkTreeNodes(const char* with, const char* where) {
    return QByteArray(with) +
           "SELECT * FROM (SELECT a.work_id, a.parent_work_id, a.root_work_id, a.depth, a.color_key, "
           "a.icon_key, "
           "a.title, a.status, a.created_at, lt.turn_id, lt.status, substr(lt.user_message, 1, ?9), "
           "lt.completed_at, COALESCE((SELECT MIN(d.accepted_order) FROM work_delegation AS d WHERE "
           "d.user_id = ?1 "
           "AND d.tenant_id = ?2 AND d.client_instance_id = ?3 AND d.work_id = a.work_id), 0) AS accepted, "
           "ld.phase, ld.run_started_at FROM agent_work AS a LEFT JOIN work_turn AS lt ON lt.user_id = ?1 "
           "AND "
           "lt.tenant_id = ?2 AND lt.client_instance_id = ?3 AND lt.work_id = a.work_id AND lt.turn_number = "
           "(SELECT MAX(m.turn_number) FROM work_turn AS m WHERE m.user_id = ?1 AND m.tenant_id = ?2 AND "
           "m.client_instance_id = ?3 AND m.work_id = a.work_id) LEFT JOIN work_delegation AS ld ON "
           "ld.user_id = ?1 "
           "AND ld.tenant_id = ?2 AND ld.client_instance_id = ?3 AND ld.work_id = a.work_id AND ld.turn_id = "
           "lt.turn_id WHERE a.user_id = ?1 AND a.tenant_id = ?2 AND a.client_instance_id = ?3) AS n WHERE " +
           where;
}

WorkTreeNode sqliteWorkTreeNode(const SqliteStatement& s, bool childPage) {
    WorkTreeNode node;
    node.membership = sqliteWorkTreeMembership(s);
    node.title = s.text(6);
    const std::optional<WorkStatus> status = workStatuses().fromName(s.text(7));
    if (!status)
        throw StateError(QStringLiteral("Stored Work status is unknown: ") + s.text(7));
    node.status = *status;
    node.createdAt = SqliteWorkRepository::dateTime(s.integer(8));
    if (!s.isNull(9)) {
        node.currentTurnId = s.text(9);
        node.currentTurnStatus = workTurnStatuses().fromName(s.text(10));
        if (!node.currentTurnStatus)
            throw StateError(QStringLiteral("Stored turn status is unknown: ") + s.text(10));
        if (!childPage)
            node.taskPreview = s.text(11);
        if (childPage && !s.isNull(12))
            node.completedAt = SqliteWorkRepository::dateTime(s.integer(12));
    }
    node.acceptedOrder = s.integer(13);
    if (!s.isNull(14) && node.currentTurnStatus == WorkTurnStatus::running) {
        node.delegationPhase = workDelegationPhases().fromName(s.text(14));
        if (!node.delegationPhase)
            throw StateError(QStringLiteral("Stored delegation phase is unknown: ") + s.text(14));
    }
    if (childPage && !s.isNull(15))
        node.runStartedAt = SqliteWorkRepository::dateTime(s.integer(15));
    return node;
}

WorkTreeMembership sqliteWorkTreeRequireMember(SqliteConnection& c, const WorkStoragePartition& p,
                                               const QString& workId) {
    std::optional<WorkTreeMembership> m = SqliteWorkRepository::membershipIn(c, p, workId);
    if (!m)
        throw StateError(QStringLiteral("Work tree unavailable"));
    return *m;
}

}  // namespace

QCoro::Task<WorkTreePage> SqliteWorkRepository::loadWorkTree(QString workId, qint64 limit,
                                                             std::optional<QString> cursor, bool entireTree) {
    if (limit < 1 || limit > 100)
        throw ArgumentError(
            QStringLiteral("Invalid argument (limit): Must be between 1 and 100: %1").arg(limit));
    const std::optional<WorkRecordCursor> after =
        cursor ? std::optional<WorkRecordCursor>(WorkRecordCursor::decode(*cursor)) : std::nullopt;
    SqliteTransaction transaction = co_await _database->begin();
    auto job = [p = _partition, workId, limit, after, entireTree](SqliteConnection& c) {
        const WorkTreeMembership member = sqliteWorkTreeRequireMember(c, p, workId);
        WorkTreePage page;
        SqliteStatement summary = SqliteWorkRepository::partitionStatement(
            c, p,
            QByteArray(kSqliteWorkTreeBelow) +
                "SELECT COUNT(*), COALESCE(SUM(a.parent_work_id = ?4), 0), COALESCE(SUM(a.status = 'running' "
                "OR "
                "EXISTS (SELECT 1 FROM work_turn AS t WHERE t.user_id = ?1 AND t.tenant_id = ?2 AND "
                "t.client_instance_id = ?3 AND t.work_id = a.work_id AND t.status = 'running')), 0) FROM "
                "agent_work "
                "AS a JOIN below ON below.work_id = a.work_id WHERE a.user_id = ?1 AND a.tenant_id = ?2 AND "
                "a.client_instance_id = ?3");
        summary.bind(4, workId);
        summary.step();
        page.summary.descendants = summary.integer(0);
        page.summary.directChildren = summary.integer(1);
        page.summary.activeWorks = summary.integer(2);
        summary = {};
        SqliteStatement size = SqliteWorkRepository::partitionStatement(
            c, p,
            "SELECT COUNT(*) FROM agent_work WHERE user_id = ? AND "
            "tenant_id = ? AND client_instance_id = ? AND root_work_id = ?");
        size.bind(4, member.rootWorkId);
        size.step();
        page.summary.totalWorks = size.integer(0);
        size = {};
        QByteArray where = entireTree ? "n.root_work_id = ?5" : "n.work_id IN (SELECT work_id FROM below)";
        if (after)
            where += " AND (n.created_at < ?6 OR (n.created_at = ?6 AND n.work_id < ?7))";
        where += " ORDER BY n.created_at DESC, n.work_id DESC LIMIT ?8";
        SqliteStatement nodes = SqliteWorkRepository::partitionStatement(
            c, p, sqliteWorkTreeNodes(entireTree ? "" : kSqliteWorkTreeBelow, where.constData()));
        if (!entireTree)
            nodes.bind(4, workId);
        else
            nodes.bind(5, member.rootWorkId);
        if (after)
            nodes.bind(6, after->position).bind(7, after->workId);
        nodes.bind(8, limit + 1).bind(9, kSqliteWorkTreePreview);
        while (nodes.step())
            page.nodes.append(sqliteWorkTreeNode(nodes, false));
        if (page.nodes.size() > limit) {
            page.nodes.resize(limit);
            page.nextCursor = page.nodes.constLast().cursor();
        }
        return page;
    };
    WorkTreePage page = co_await transaction.run(std::move(job));
    co_await transaction.commit();
    co_return page;
}

QCoro::Task<WorkChildPage> SqliteWorkRepository::loadWorkChildren(QString workId, qint64 pageSize,
                                                                  std::optional<QString> cursor) {
    Q_UNUSED(pageSize);
    const std::optional<WorkRecordCursor> after =
        cursor ? std::optional<WorkRecordCursor>(WorkRecordCursor::decode(*cursor)) : std::nullopt;
    SqliteTransaction transaction = co_await _database->begin();
    auto job = [p = _partition, workId, after](SqliteConnection& c) {
        sqliteWorkTreeRequireMember(c, p, workId);
        SqliteStatement nodes = SqliteWorkRepository::partitionStatement(
            c, p,
            sqliteWorkTreeNodes("",
                                "n.parent_work_id = ?4 AND n.accepted > ?5 ORDER BY n.accepted LIMIT ?8"));
        nodes.bind(4, workId).bind(5, after ? after->position : qint64(0));
        nodes.bind(8, kSqliteWorkTreeChildPage + 1).bind(9, kSqliteWorkTreePreview);
        WorkChildPage page;
        while (nodes.step())
            page.nodes.append(sqliteWorkTreeNode(nodes, true));
        if (page.nodes.size() > kSqliteWorkTreeChildPage) {
            page.nodes.resize(kSqliteWorkTreeChildPage);
            page.nextCursor = page.nodes.constLast().childCursor();
        }
        return page;
    };
    WorkChildPage page = co_await transaction.run(std::move(job));
    co_await transaction.commit();
    co_return page;
}

QCoro::Task<QStringList> SqliteWorkRepository::deleteWorkTree(QString workId) {
    SqliteTransaction transaction = co_await _database->begin();
    auto job = [p = _partition, workId](SqliteConnection& c) {
        const std::optional<WorkTreeMembership> member = membershipIn(c, p, workId);
        if (!member || member->parentWorkId)
            throw StateError(QStringLiteral("Only a root Work tree can be deleted"));
        SqliteStatement works = SqliteWorkRepository::partitionStatement(
            c, p,
            "SELECT w.work_id, w.status = 'running' OR EXISTS (SELECT 1 FROM work_turn AS t WHERE t.user_id "
            "= "
            "w.user_id AND t.tenant_id = w.tenant_id AND t.client_instance_id = w.client_instance_id AND "
            "t.work_id "
            "= w.work_id AND t.status = 'running') FROM agent_work AS w WHERE w.user_id = ? AND w.tenant_id "
            "= ? AND "
            "w.client_instance_id = ? AND w.root_work_id = ? ORDER BY w.depth, w.created_at, w.work_id");
        works.bind(4, workId);
        QStringList ids;
        bool active = false;
        while (works.step()) {
            ids.append(works.text(0));
            active = active || works.integer(1) == 1;
        }
        works = {};
        if (active)
            throw StateError(QStringLiteral("An active Work tree cannot be deleted"));
        SqliteStatement files = SqliteWorkRepository::partitionStatement(
            c, p,
            "UPDATE work_file_result SET state = 'cleanupPending' WHERE user_id = ? AND tenant_id = ? AND "
            "client_instance_id = ? AND work_id = ? AND state <> 'cleaned'");
        for (const QString& id : ids) {
            files.bind(1, p.userId).bind(2, p.tenantId).bind(3, p.clientInstanceId).bind(4, id);
            files.execute();
            files.reset();
        }
        files = {};
        // Calls go before their works: they restrict the deletion of the turn items they name, and
        // the order in which SQLite cascades a work's deletion is not ours to choose.
        for (const char* table : {"work_composer_draft", "work_input_identity", "work_input_draft",
                                  "work_presentation", "work_capability_call", "agent_work"}) {
            const QByteArray sql =
                QByteArray("DELETE FROM ") + table +
                " WHERE user_id = ? AND tenant_id = ? AND client_instance_id = ? AND work_id IN "
                "(SELECT work_id FROM agent_work WHERE user_id = ?1 AND tenant_id = ?2 AND "
                "client_instance_id = ?3 AND root_work_id = ?4)";
            SqliteStatement remove = SqliteWorkRepository::partitionStatement(c, p, sql);
            remove.bind(4, workId);
            remove.execute();
        }
        return ids;
    };
    QStringList ids = co_await transaction.run(std::move(job));
    co_await transaction.commit();
    co_return ids;
}

WorkDelegationReceipt SqliteWorkRepository::delegationReceiptFromRow(const SqliteStatement& s) {
    WorkDelegationReceipt r;
    r.delegationId = s.text(0);
    r.parentWorkId = s.text(1);
    r.parentTurnId = s.text(2);
    r.callId = s.text(3);
    r.workId = s.text(4);
    r.turnId = s.text(5);
    r.rootWorkId = s.text(6);
    r.rootTurnId = s.text(7);
    r.controlBasis = s.text(8);
    r.acceptedOrder = s.integer(9);
    r.acceptedAt = SqliteWorkRepository::dateTime(s.integer(10));
    return r;
}
