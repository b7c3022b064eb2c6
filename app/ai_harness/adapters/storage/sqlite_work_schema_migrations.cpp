#include "ai_harness/adapters/storage/sqlite_work_schema_migrations.h"

#include "ai_harness/adapters/storage/sqlite_work_schema.h"
#include "ai_harness/core/work_input.h"
#include "utils/errors.h"
#include "utils/json_reader.h"
#include "utils/json_value.h"
#include "utils/sqlite/sqlite_connection.h"

#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <initializer_list>
#include <vector>

namespace {

void sqliteWorkSchemaMigrationsRun(SqliteConnection& c, std::initializer_list<const char*> names) {
    for (const char* name : names)
        c.exec(sqliteWorkSchemaStatement(name));
}

QSet<QString> sqliteWorkSchemaMigrationsColumns(SqliteConnection& c, const char* table) {
    SqliteStatement info = c.prepare(QStringLiteral("PRAGMA table_info(%1)").arg(QLatin1String(table)));
    QSet<QString> names;
    while (info.step())
        names.insert(info.text(1));
    return names;
}

// Adds a column only when the table does not have it yet.
bool sqliteWorkSchemaMigrationsAddColumn(SqliteConnection& c, const char* table, const char* column,
                                         const char* alter) {
    if (sqliteWorkSchemaMigrationsColumns(c, table).contains(QLatin1String(column)))
        return false;
    c.exec(alter);
    return true;
}

void sqliteWorkSchemaMigrationsRecomputeDraftContent(SqliteConnection& c) {
    struct DraftRow {
        QString userId, tenantId, clientInstanceId, workId;
        bool hasContent;
    };
    std::vector<DraftRow> rows;
    SqliteStatement read =
        c.prepare("SELECT user_id, tenant_id, client_instance_id, work_id, draft_json FROM work_input_draft");
    while (read.step()) {
        bool hasContent = true;
        try {
            const JsonValue draft = JsonReader::parse(read.text(4));
            if (draft.isObject())
                hasContent = workInputDraftHasContent(draft.toObject());
        } catch (const FormatException&) {
            // An unreadable draft is kept as one that still holds something.
        }
        rows.push_back({read.text(0), read.text(1), read.text(2), read.text(3), hasContent});
    }
    SqliteStatement write = c.prepare(
        "UPDATE work_input_draft SET has_content = ? "
        "WHERE user_id = ? AND tenant_id = ? AND client_instance_id = ? AND work_id = ?");
    for (const DraftRow& row : rows) {
        write.bind(1, qint64(row.hasContent ? 1 : 0))
            .bind(2, row.userId)
            .bind(3, row.tenantId)
            .bind(4, row.clientInstanceId)
            .bind(5, row.workId);
        write.execute();
        write.reset();
    }
}

}  // namespace

void SqliteWorkSchemaMigrations::prepare(SqliteConnection& c) {
    const qint64 version = c.userVersion();
    if (version == kSqliteWorkSchemaVersion)
        return;
    if (version > kSqliteWorkSchemaVersion) {
        // Its tables may mean something this app does not know; writing to it could lose
        // what the newer app keeps there.
        throw StateError(QStringLiteral("DU Dodedoz schema version %1 is newer than this app supports (%2)")
                             .arg(version)
                             .arg(kSqliteWorkSchemaVersion));
    }
    c.exec("BEGIN EXCLUSIVE");
    try {
        if (version == 0)
            createSchema(c);
        else
            upgrade(c, version, kSqliteWorkSchemaVersion);
        c.setUserVersion(kSqliteWorkSchemaVersion);
        c.exec("COMMIT");
    } catch (...) {
        if (c.inTransaction())
            c.exec("ROLLBACK");
        throw;
    }
}

void SqliteWorkSchemaMigrations::createSchema(SqliteConnection& c) {
    for (const SqliteWorkSchemaStatement& statement : sqliteWorkSchemaStatements())
        c.exec(statement.sql);
    c.exec("INSERT INTO metadata (key, value) VALUES ('schema_version', '53')");
}

void SqliteWorkSchemaMigrations::upgrade(SqliteConnection& c, qint64 oldVersion, qint64 newVersion) {
    if (!(oldVersion >= 1 && oldVersion < newVersion && newVersion == kSqliteWorkSchemaVersion)) {
        throw StateError(QStringLiteral("Unsupported DU Dodedoz schema upgrade: %1 -> %2")
                             .arg(oldVersion)
                             .arg(newVersion));
    }
    {
        const QRegularExpression oldDepthLimit(QStringLiteral("depth BETWEEN 0 AND 3\\b"));
        SqliteStatement tables =
            c.prepare("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'agent_work'");
        while (tables.step()) {
            if (oldDepthLimit.match(tables.text(0)).hasMatch())
                throw StateError(QStringLiteral(
                    "DU Dodedoz depth policy requires manual baseline reset; history preserved"));
        }
    }
    if (oldVersion == 42) {
        c.exec("ALTER TABLE work_agent_event ADD COLUMN accepted_at INTEGER");
        c.exec("ALTER TABLE work_agent_event ADD COLUMN recipient_turn_id TEXT");
    }
    if (oldVersion < 24) {
        for (const char* table : {"work_composer_draft",
                                  "work_presentation",
                                  "agent_work_current_result",
                                  "work_capability_reference_counter",
                                  "agent_work_row_binding",
                                  "agent_work_result_evidence",
                                  "agent_work_query_evidence",
                                  "agent_work_reference_counter",
                                  "work_provider_response_usage",
                                  "work_capability_call",
                                  "work_turn_item",
                                  "work_turn",
                                  "agent_work",
                                  "surface_projection",
                                  "row_reference",
                                  "result_record",
                                  "work_query_reference",
                                  "query_reference",
                                  "usage_record",
                                  "capability_call",
                                  "work_current_result",
                                  "work_row_binding",
                                  "work_result_evidence",
                                  "work_query_evidence",
                                  "work_reference_counter",
                                  "turn_attempt",
                                  "provider_epoch",
                                  "work_event",
                                  "work_projection"}) {
            c.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(QLatin1String(table)).toUtf8().constData());
        }
        sqliteWorkSchemaMigrationsRun(c, {"agent_work", "work_turn", "work_turn_item", "work_turn_order",
                                          "work_turn_item_replay_order", "agent_work_history_page"});
        sqliteWorkSchemaMigrationsRun(c, {"work_capability_call", "work_capability_call_order"});
        sqliteWorkSchemaMigrationsRun(c,
                                      {"work_provider_response_usage", "work_provider_response_usage_order"});
        sqliteWorkSchemaMigrationsRun(c, {"work_response_sequence_counter", "work_compaction_attempt",
                                          "work_compaction_checkpoint", "work_compaction_active"});
        sqliteWorkSchemaMigrationsRun(c, {"work_capability_reference_counter"});
        sqliteWorkSchemaMigrationsRun(c, {"work_presentation", "work_composer_draft"});
        updateVersion(c, true);
        return;
    }
    if (oldVersion < 30) {
        sqliteWorkSchemaMigrationsAddColumn(c, "work_turn", "user_input_json",
                                            "ALTER TABLE work_turn ADD COLUMN user_input_json TEXT");
    }
    if (oldVersion == 24) {
        c.exec("ALTER TABLE agent_work ADD COLUMN capability_contract_id TEXT");
        c.exec("UPDATE agent_work SET capability_contract_id = 'core-empty-v1'");
    }
    sqliteWorkSchemaMigrationsRun(c, {"work_provider_response_usage", "work_provider_response_usage_order"});
    if (oldVersion < 35) {
        const QSet<QString> usage = sqliteWorkSchemaMigrationsColumns(c, "work_provider_response_usage");
        if (!usage.contains(QStringLiteral("request_purpose"))) {
            c.exec(
                "ALTER TABLE work_provider_response_usage ADD COLUMN request_purpose TEXT NOT NULL DEFAULT "
                "'business' CHECK (request_purpose IN ('business','compaction'))");
        }
        if (!usage.contains(QStringLiteral("context_generation"))) {
            c.exec(
                "ALTER TABLE work_provider_response_usage ADD COLUMN context_generation INTEGER NOT NULL "
                "DEFAULT 0 CHECK (context_generation >= 0)");
        }
    }
    sqliteWorkSchemaMigrationsRun(c, {"work_response_sequence_counter", "work_compaction_attempt",
                                      "work_compaction_checkpoint", "work_compaction_active"});
    if (oldVersion < 36) {
        sqliteWorkSchemaMigrationsAddColumn(
            c, "work_provider_response_usage", "elapsed_milliseconds",
            "ALTER TABLE work_provider_response_usage ADD COLUMN elapsed_milliseconds INTEGER CHECK "
            "(elapsed_milliseconds >= 0)");
        sqliteWorkSchemaMigrationsAddColumn(
            c, "work_compaction_checkpoint", "fixed_prefix_json",
            "ALTER TABLE work_compaction_checkpoint ADD COLUMN fixed_prefix_json TEXT");
    }
    if (oldVersion < 37) {
        sqliteWorkSchemaMigrationsAddColumn(
            c, "work_provider_response_usage", "policy_fingerprint",
            "ALTER TABLE work_provider_response_usage ADD COLUMN policy_fingerprint TEXT");
    }
    sqliteWorkSchemaMigrationsRun(c, {"work_capability_reference_counter"});
    if (oldVersion < 52) {
        sqliteWorkSchemaMigrationsAddColumn(
            c, "work_turn_item", "memory_document_references_json",
            "ALTER TABLE work_turn_item ADD COLUMN memory_document_references_json TEXT");
    }
    updateVersion(c, oldVersion < 31);
}

void SqliteWorkSchemaMigrations::updateVersion(SqliteConnection& c, bool backfillReadFloor) {
    sqliteWorkSchemaMigrationsAddColumn(
        c, "work_turn_item", "reasoning_duration_ms",
        "ALTER TABLE work_turn_item ADD COLUMN reasoning_duration_ms INTEGER");
    const QSet<QString> workColumns = sqliteWorkSchemaMigrationsColumns(c, "agent_work");
    if (!workColumns.contains(QStringLiteral("parent_work_id"))) {
        c.exec("ALTER TABLE agent_work ADD COLUMN parent_work_id TEXT");
        c.exec("ALTER TABLE agent_work ADD COLUMN root_work_id TEXT");
        c.exec(
            "ALTER TABLE agent_work ADD COLUMN depth INTEGER NOT NULL DEFAULT 0 CHECK(depth BETWEEN 0 AND "
            "2147483647)");
        c.exec("UPDATE agent_work SET root_work_id = work_id");
    }
    sqliteWorkSchemaMigrationsRun(
        c, {"work_tree_root", "work_tree_parent", "work_tree_validate_insert", "work_tree_default_root",
            "work_tree_immutable", "work_delegation", "work_delegation_root_turn"});
    if (!workColumns.contains(QStringLiteral("color_key")))
        c.exec("ALTER TABLE agent_work ADD COLUMN color_key TEXT");
    if (!workColumns.contains(QStringLiteral("icon_key")))
        c.exec("ALTER TABLE agent_work ADD COLUMN icon_key TEXT");
    sqliteWorkSchemaMigrationsAddColumn(c, "work_delegation", "run_started_at",
                                        "ALTER TABLE work_delegation ADD COLUMN run_started_at INTEGER");
    sqliteWorkSchemaMigrationsRun(
        c,
        {"work_record_order", "work_record_read", "continuous_workspace_preferences", "work_input_admission",
         "work_running_input", "work_request_recovery", "work_request_attempt", "work_agent_event",
         "agent_mailbox_order", "work_agent_stop", "work_file_result", "work_print_attempt"});
    if (backfillReadFloor) {
        // Answers given before read marks existed must not all show as unread.
        c.exec(
            "INSERT OR IGNORE INTO work_record_read "
            "(user_id, tenant_id, client_instance_id, work_id, notification_floor) "
            "SELECT user_id, tenant_id, client_instance_id, work_id, MAX(turn_number) FROM work_turn "
            "WHERE final_item_id IS NOT NULL GROUP BY user_id, tenant_id, client_instance_id, work_id");
    }
    sqliteWorkSchemaMigrationsRun(c, {"work_input_identity", "work_input_draft"});
    if (sqliteWorkSchemaMigrationsAddColumn(
            c, "work_input_draft", "has_content",
            "ALTER TABLE work_input_draft ADD COLUMN has_content INTEGER NOT NULL DEFAULT 1")) {
        sqliteWorkSchemaMigrationsRecomputeDraftContent(c);
    }
    sqliteWorkSchemaMigrationsRun(
        c, {"work_capability_write_stage", "work_capability_write_claim", "work_provider_exception_log",
            "work_provider_exception_log_order", "work_execution", "work_skill_catalog_owner"});
    c.exec(
        "INSERT OR IGNORE INTO work_skill_catalog_owner (user_id, tenant_id, client_instance_id, work_id, "
        "turn_id) "
        "SELECT user_id, tenant_id, client_instance_id, work_id, turn_id FROM work_turn_item "
        "WHERE CASE WHEN json_valid(item_json) THEN json_extract(item_json, '$.type') END = "
        "'harness_skill_catalog' ORDER BY replay_sequence");
    sqliteWorkSchemaMigrationsRun(c,
                                  {"work_coordinator", "work_coordinator_schedule", "work_factory_context"});
    sqliteWorkSchemaMigrationsAddColumn(
        c, "work_input_admission", "coordinator_sources",
        "ALTER TABLE work_input_admission ADD COLUMN coordinator_sources TEXT");
    c.exec("UPDATE metadata SET value = '53' WHERE key = 'schema_version'");
    if (c.changes() != 1)
        throw StateError(QStringLiteral("DU Dodedoz schema metadata is missing"));
}
