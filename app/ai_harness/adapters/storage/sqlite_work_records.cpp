#include "ai_harness/adapters/storage/sqlite_work_repository.h"

#include "ai_harness/core/work_tree.h"
#include "utils/errors.h"
#include "utils/json_reader.h"
#include "utils/sqlite/sqlite_database.h"

#include <algorithm>

namespace {

// Every work of the coordinator's tree stays, the coordinator's own work included.
constexpr const char* kSqliteWorkRecordsKeepClause =
    " AND work_id NOT IN (SELECT work_id FROM agent_work WHERE user_id = ? AND tenant_id = ? AND "
    "client_instance_id = ? AND root_work_id = ?)";

SqliteStatement sqliteWorkRecordsPartitionStatement(SqliteConnection& c, const WorkStoragePartition& p,
                                                    QByteArray sql,
                                                    const std::optional<QString>& coordinator) {
    sql += " WHERE user_id = ? AND tenant_id = ? AND client_instance_id = ?";
    if (coordinator)
        sql += kSqliteWorkRecordsKeepClause;
    SqliteStatement s = c.prepare(sql.constData());
    s.bind(1, p.userId).bind(2, p.tenantId).bind(3, p.clientInstanceId);
    if (coordinator)
        s.bind(4, p.userId).bind(5, p.tenantId).bind(6, p.clientInstanceId).bind(7, *coordinator);
    return s;
}

constexpr qsizetype kSqliteWorkRecordsPage = 20;
constexpr qsizetype kSqliteWorkRecordsEntries = 3;
constexpr qsizetype kSqliteWorkRecordsTitle = 160;
constexpr qsizetype kSqliteWorkRecordsPublicText = 600;

// The row of a root work as a record: the fourteen work columns, then created_at (14),
// descendant attention (15), active descendants (16), final turn id (17), number (18) and item
// (19), notification floor (20), read turn number (21), has draft (22), unresolved write (23).
// The tree form looks at the whole tree below the work, the flat form at the work alone.
QByteArray sqliteWorkRecordsSelect(bool tree, const char* where) {
    const QByteArray same =
        "user_id = w.user_id AND %1.tenant_id = w.tenant_id AND %1.client_instance_id = "
        "w.client_instance_id";
    const auto in = [&same](const char* alias) -> QByteArray {
        return QByteArray(alias) + "." + QByteArray(same).replace("%1", alias);
    };
    QByteArray descendants =
        tree ? "EXISTS (SELECT 1 FROM agent_work AS d WHERE " + in("d") +
                   " AND d.root_work_id = w.work_id AND d.work_id <> w.work_id AND d.status IN "
                   "('waitingForUser', 'attentionRequired', 'failed')), EXISTS (SELECT 1 FROM "
                   "agent_work AS d WHERE " +
                   in("d") +
                   " AND d.root_work_id = w.work_id AND d.work_id <> w.work_id AND d.status = "
                   "'running')"
             : QByteArray("0, 0");
    const QByteArray claimOwner = tree ? "EXISTS (SELECT 1 FROM agent_work AS cw WHERE " + in("cw") +
                                             " AND cw.work_id = wc.work_id AND cw.root_work_id = w.work_id)"
                                       : QByteArray("wc.work_id = w.work_id");
    return "SELECT w.work_id, w.objective, w.title, w.status, w.error_code, w.error_message, w.archived, "
           "w.revision, w.provider_epoch, w.selection_offering_id, w.selection_connection_id, "
           "w.selection_adapter, w.selection_model, w.selection_effort, w.created_at, " +
           descendants +
           ", f.turn_id, f.turn_number, f.final_item_id, COALESCE(r.notification_floor, 0), "
           "COALESCE(r.read_turn_number, 0), EXISTS (SELECT 1 FROM work_composer_draft AS cd WHERE " +
           in("cd") + " AND cd.work_id = w.work_id) OR EXISTS (SELECT 1 FROM work_input_draft AS idr WHERE " +
           in("idr") +
           " AND idr.work_id = w.work_id AND idr.has_content = 1), EXISTS (SELECT 1 FROM "
           "work_capability_write_claim AS wc JOIN work_turn AS ct ON ct.user_id = wc.user_id AND "
           "ct.tenant_id = "
           "wc.tenant_id AND ct.client_instance_id = wc.client_instance_id AND ct.work_id = wc.work_id AND "
           "ct.turn_id = wc.turn_id WHERE " +
           in("wc") + " AND wc.confirmed = 0 AND ct.status <> 'running' AND " + claimOwner +
           ") FROM agent_work AS w LEFT JOIN work_turn AS f ON " + in("f") +
           " AND f.work_id = w.work_id AND f.turn_number = (SELECT MAX(m.turn_number) FROM work_turn AS m "
           "WHERE " +
           in("m") +
           " AND m.work_id = w.work_id AND m.final_item_id IS NOT NULL) LEFT JOIN work_record_read AS r ON " +
           in("r") +
           " AND r.work_id = w.work_id WHERE w.user_id = ?1 AND w.tenant_id = ?2 AND w.client_instance_id = "
           "?3 AND "
           "w.parent_work_id IS NULL " +
           where;
}

WorkRecord sqliteWorkRecordsRecord(const SqliteStatement& s) {
    WorkRecord r{SqliteWorkRepository::normalizedWorkFromRow(s),
                 SqliteWorkRepository::dateTime(s.integer(14))};
    r.descendantAttention = s.integer(15) == 1;
    r.activeDescendants = s.integer(16) == 1;
    if (!s.isNull(18)) {
        r.finalLocator = WorkFinalLocator{r.work.id(), s.text(17), s.text(19), s.integer(18)};
        r.unread = s.integer(18) > s.integer(20) && s.integer(18) > s.integer(21);
    }
    r.hasDraft = s.integer(22) == 1;
    r.hasUnresolvedWrite = s.integer(23) == 1;
    return r;
}

bool sqliteWorkRecordsFlagged(const WorkStatus status) {
    return status == WorkStatus::waitingForUser || status == WorkStatus::attentionRequired ||
           status == WorkStatus::failed;
}

// The text of an assistant message item, or none.
std::optional<QString> sqliteWorkRecordsAssistantText(const QString& itemJson) {
    JsonValue item;
    try {
        item = JsonReader::parse(itemJson);
    } catch (const FormatException&) {
        return std::nullopt;
    }
    const JsonObject* o = item.asObject();
    if (!o || o->value(u"type") != JsonValue(QStringLiteral("message")) ||
        o->value(u"role") != JsonValue(QStringLiteral("assistant")))
        return std::nullopt;
    std::optional<QString> text;
    const JsonValue& content = o->value(u"content");
    if (const QString* whole = content.asString()) {
        text = *whole;
    } else if (const JsonArray* parts = content.asArray()) {
        for (const JsonValue& part : *parts) {
            const JsonObject* p = part.asObject();
            const QString* partText = p ? p->value(u"text").asString() : nullptr;
            if (partText && (p->value(u"type") == JsonValue(QStringLiteral("text")) ||
                             p->value(u"type") == JsonValue(QStringLiteral("output_text"))))
                text = text.value_or(QString()) + *partText;
        }
    }
    return text;
}

// The latest turn's last assistant text, its markdown when it is a JSON answer, cut to 600.
std::optional<QString> sqliteWorkRecordsPublicText(SqliteConnection& c, const WorkStoragePartition& p,
                                                   const QString& workId) {
    SqliteStatement items = c.prepare(
        "SELECT i.item_json FROM work_turn_item AS i WHERE i.user_id = ?1 AND i.tenant_id = ?2 AND "
        "i.client_instance_id = ?3 AND i.work_id = ?4 AND i.turn_id = (SELECT t.turn_id FROM work_turn AS t "
        "WHERE "
        "t.user_id = ?1 AND t.tenant_id = ?2 AND t.client_instance_id = ?3 AND t.work_id = ?4 ORDER BY "
        "t.turn_number DESC LIMIT 1) ORDER BY i.replay_sequence DESC");
    items.bind(1, p.userId).bind(2, p.tenantId).bind(3, p.clientInstanceId).bind(4, workId);
    while (items.step()) {
        std::optional<QString> text = sqliteWorkRecordsAssistantText(items.text(0));
        if (!text)
            continue;
        try {
            const JsonValue answer = JsonReader::parse(*text);
            if (const JsonObject* o = answer.asObject(); o && o->value(u"markdown").asString())
                text = *o->value(u"markdown").asString();
        } catch (const FormatException&) {
            // Plain text.
        }
        return text->left(kSqliteWorkRecordsPublicText);
    }
    return std::nullopt;
}

}  // namespace

QCoro::Task<WorkRecordPage> SqliteWorkRepository::loadRecordPage(std::optional<QString> cursor,
                                                                 qint64 pageSize) {
    Q_UNUSED(pageSize);
    const std::optional<WorkRecordCursor> after =
        cursor ? std::optional<WorkRecordCursor>(WorkRecordCursor::decode(*cursor)) : std::nullopt;
    auto job = [p = _partition, after](SqliteConnection& c) {
        SqliteStatement s = c.prepare(
            sqliteWorkRecordsSelect(
                true,
                after ? "AND NOT EXISTS (SELECT 1 FROM work_coordinator AS k WHERE k.user_id = w.user_id AND "
                        "k.tenant_id = w.tenant_id AND k.client_instance_id = w.client_instance_id AND "
                        "k.work_id "
                        "= w.work_id) AND (w.created_at < ?4 OR (w.created_at = ?4 AND w.work_id < ?5)) "
                        "ORDER BY "
                        "w.created_at DESC, w.work_id DESC LIMIT ?6"
                      : "AND NOT EXISTS (SELECT 1 FROM work_coordinator AS k WHERE k.user_id = w.user_id AND "
                        "k.tenant_id = w.tenant_id AND k.client_instance_id = w.client_instance_id AND "
                        "k.work_id "
                        "= w.work_id) ORDER BY w.created_at DESC, w.work_id DESC LIMIT ?6")
                .constData());
        s.bind(1, p.userId).bind(2, p.tenantId).bind(3, p.clientInstanceId);
        if (after)
            s.bind(4, after->position).bind(5, after->workId);
        s.bind(6, qint64(kSqliteWorkRecordsPage + 1));
        WorkRecordPage page;
        while (s.step())
            page.records.append(sqliteWorkRecordsRecord(s));
        if (page.records.size() > kSqliteWorkRecordsPage) {
            page.records.erase(page.records.begin() + kSqliteWorkRecordsPage, page.records.end());
            page.nextCursor = page.records.constLast().cursor();
        }
        return page;
    };
    co_return co_await _database->execute(std::move(job));
}

QCoro::Task<std::optional<WorkRecord>> SqliteWorkRepository::locateRecord(QString workId) {
    auto job = [p = _partition, workId](SqliteConnection& c) -> std::optional<WorkRecord> {
        SqliteStatement s = c.prepare(sqliteWorkRecordsSelect(true, "AND w.work_id = ?4").constData());
        s.bind(1, p.userId).bind(2, p.tenantId).bind(3, p.clientInstanceId).bind(4, workId);
        if (!s.step())
            return std::nullopt;
        return sqliteWorkRecordsRecord(s);
    };
    co_return co_await _database->execute(std::move(job));
}

QCoro::Task<WorkActivitySnapshot> SqliteWorkRepository::loadWorkActivity(bool includeEntries) {
    SqliteTransaction transaction = co_await _database->begin();
    auto job = [p = _partition, includeEntries](SqliteConnection& c) {
        SqliteStatement s = c.prepare(
            sqliteWorkRecordsSelect(false, "ORDER BY w.created_at DESC, w.work_id DESC").constData());
        s.bind(1, p.userId).bind(2, p.tenantId).bind(3, p.clientInstanceId);
        // By group (attention, unread, the rest), newest first within each.
        QList<std::pair<int, WorkRecord>> flagged;
        WorkActivitySnapshot snapshot;
        while (s.step()) {
            WorkRecord r = sqliteWorkRecordsRecord(s);
            const bool attention = sqliteWorkRecordsFlagged(r.work.status()) || r.hasUnresolvedWrite;
            const bool running = r.work.status() == WorkStatus::running;
            snapshot.summary.attention += attention ? 1 : 0;
            snapshot.summary.unread += r.unread ? 1 : 0;
            snapshot.summary.running += running ? 1 : 0;
            if (attention || r.unread || running)
                flagged.append({attention ? 0 : r.unread ? 1 : 2, std::move(r)});
        }
        s = {};
        if (!includeEntries)
            return snapshot;
        std::stable_sort(flagged.begin(), flagged.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        snapshot.hasMore = flagged.size() > kSqliteWorkRecordsEntries;
        for (qsizetype i = 0; i < std::min(flagged.size(), kSqliteWorkRecordsEntries); ++i) {
            const WorkRecord& r = flagged[i].second;
            WorkActivityEntry entry;
            entry.workId = r.work.id();
            entry.title = (r.work.title().isEmpty() ? r.work.objective() : r.work.title())
                              .left(kSqliteWorkRecordsTitle);
            entry.status = r.work.status();
            entry.unread = r.unread;
            entry.hasUnresolvedWrite = r.hasUnresolvedWrite;
            entry.publicText = sqliteWorkRecordsPublicText(c, p, r.work.id());
            snapshot.entries.append(std::move(entry));
        }
        return snapshot;
    };
    WorkActivitySnapshot snapshot = co_await transaction.run(std::move(job));
    co_await transaction.commit();
    co_return snapshot;
}

QCoro::Task<> SqliteWorkRepository::markFinalRead(WorkFinalLocator locator) {
    SqliteTransaction transaction = co_await _database->begin();
    auto job = [p = _partition, locator](SqliteConnection& c) {
        SqliteStatement turn = c.prepare(
            "SELECT 1 FROM work_turn WHERE user_id = ? AND tenant_id = ? AND client_instance_id = ? AND "
            "work_id = ? "
            "AND turn_id = ? AND final_item_id = ? AND turn_number = ?");
        turn.bind(1, p.userId).bind(2, p.tenantId).bind(3, p.clientInstanceId).bind(4, locator.workId);
        turn.bind(5, locator.finalTurnId).bind(6, locator.finalItemId).bind(7, locator.finalTurnNumber);
        if (!turn.step())
            throw StateError(QStringLiteral("Final item is unavailable"));
        turn = {};
        SqliteStatement row = c.prepare(
            "INSERT OR IGNORE INTO work_record_read (user_id, tenant_id, client_instance_id, work_id) VALUES "
            "(?, ?, "
            "?, ?)");
        row.bind(1, p.userId).bind(2, p.tenantId).bind(3, p.clientInstanceId).bind(4, locator.workId);
        row.execute();
        row = {};
        SqliteStatement mark = c.prepare(
            "UPDATE work_record_read SET read_turn_number = MAX(read_turn_number, ?5) WHERE user_id = ?1 AND "
            "tenant_id = ?2 AND client_instance_id = ?3 AND work_id = ?4");
        mark.bind(1, p.userId).bind(2, p.tenantId).bind(3, p.clientInstanceId).bind(4, locator.workId);
        mark.bind(5, locator.finalTurnNumber);
        mark.execute();
    };
    co_await transaction.run(std::move(job));
    co_await transaction.commit();
}

QCoro::Task<ContinuousWorkspacePreferences> SqliteWorkRepository::loadContinuousPreferences() {
    auto job = [p = _partition](SqliteConnection& c) {
        SqliteStatement s = c.prepare(
            "SELECT smart_routing, records_expanded FROM continuous_workspace_preferences WHERE user_id = ? "
            "AND "
            "tenant_id = ? AND client_instance_id = ?");
        s.bind(1, p.userId).bind(2, p.tenantId).bind(3, p.clientInstanceId);
        std::optional<std::pair<qint64, qint64>> row;
        if (s.step())
            row = std::pair<qint64, qint64>(s.integer(0), s.integer(1));
        return ContinuousWorkspacePreferences::fromStored(row);
    };
    co_return co_await _database->execute(std::move(job));
}

QCoro::Task<> SqliteWorkRepository::saveContinuousPreferences(ContinuousWorkspacePreferences preferences) {
    auto job = [p = _partition, preferences](SqliteConnection& c) {
        SqliteStatement s = c.prepare(
            "INSERT OR REPLACE INTO continuous_workspace_preferences (user_id, tenant_id, "
            "client_instance_id, "
            "smart_routing, records_expanded) VALUES (?, ?, ?, ?, ?)");
        s.bind(1, p.userId).bind(2, p.tenantId).bind(3, p.clientInstanceId);
        s.bind(4, qint64(preferences.smartRouting ? 1 : 0))
            .bind(5, qint64(preferences.recordsExpanded ? 1 : 0));
        s.execute();
    };
    co_await _database->execute(std::move(job));
}

QCoro::Task<std::optional<QStringList>> SqliteWorkRepository::clearOrdinaryWork() {
    SqliteTransaction transaction = co_await _database->begin();
    auto job = [p = _partition](SqliteConnection& c) -> std::optional<QStringList> {
        SqliteStatement coordinatorRow = c.prepare(
            "SELECT work_id FROM work_coordinator WHERE user_id = ? AND tenant_id = ? AND client_instance_id "
            "= "
            "?");
        coordinatorRow.bind(1, p.userId).bind(2, p.tenantId).bind(3, p.clientInstanceId);
        const std::optional<QString> coordinator =
            coordinatorRow.step() ? std::optional<QString>(coordinatorRow.text(0)) : std::nullopt;
        coordinatorRow = {};
        std::optional<QStringList> cleared;
        if (coordinator) {
            cleared = QStringList();
            SqliteStatement works =
                sqliteWorkRecordsPartitionStatement(c, p, "SELECT work_id FROM agent_work", coordinator);
            while (works.step())
                cleared->append(works.text(0));
            works = {};
            SqliteStatement files = c.prepare(
                "UPDATE work_file_result SET state = 'cleanupPending' WHERE user_id = ? AND tenant_id = ? "
                "AND "
                "client_instance_id = ? AND work_id = ? AND state <> 'cleaned'");
            for (const QString& workId : *cleared) {
                files.bind(1, p.userId).bind(2, p.tenantId).bind(3, p.clientInstanceId).bind(4, workId);
                files.execute();
                files.reset();
            }
        } else {
            SqliteStatement files = c.prepare(
                "UPDATE work_file_result SET state = 'cleanupPending' WHERE user_id = ? AND tenant_id = ? "
                "AND "
                "client_instance_id = ? AND state <> 'cleaned'");
            files.bind(1, p.userId).bind(2, p.tenantId).bind(3, p.clientInstanceId);
            files.execute();
        }
        sqliteWorkRecordsPartitionStatement(c, p, "DELETE FROM continuous_workspace_preferences",
                                            std::nullopt)
            .execute();
        // Calls go before their works: they restrict the deletion of the turn items they name, and
        // the order in which SQLite cascades a work's deletion is not ours to choose.
        for (const char* table : {"work_input_identity", "work_input_draft", "work_composer_draft",
                                  "work_presentation", "work_capability_call", "agent_work"}) {
            sqliteWorkRecordsPartitionStatement(c, p, QByteArray("DELETE FROM ") + table, coordinator)
                .execute();
        }
        return cleared;
    };
    std::optional<QStringList> cleared = co_await transaction.run(std::move(job));
    co_await transaction.commit();
    co_return cleared;
}
