#include "ai_harness/adapters/storage/sqlite_work_repository.h"
#include "ai_harness/adapters/storage/sqlite_work_schema.h"
#include "utils/errors.h"

#include "agent_store_test_support.h"
#include "test_wait.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

// Files written by older versions of the app, built from their DDL, and what opening
// them must make of them.

namespace {

const char* const kMigrationPartition =
    "user_id TEXT NOT NULL, tenant_id TEXT NOT NULL, client_instance_id TEXT NOT NULL, ";

// agent_work before the work tree and before capability contracts (version 24).
QString migrationAgentWork24() {
    return QStringLiteral(
               "CREATE TABLE agent_work (%1work_id TEXT NOT NULL, objective TEXT NOT NULL, title TEXT NOT "
               "NULL, "
               "status TEXT NOT NULL, error_code TEXT, error_message TEXT, archived INTEGER NOT NULL, "
               "revision INTEGER "
               "NOT NULL, selection_offering_id TEXT, selection_connection_id TEXT, selection_adapter TEXT, "
               "selection_model TEXT, selection_effort TEXT, provider_epoch INTEGER NOT NULL DEFAULT 0, "
               "created_at "
               "INTEGER NOT NULL, updated_at INTEGER NOT NULL, terminal_at INTEGER, PRIMARY KEY (user_id, "
               "tenant_id, "
               "client_instance_id, work_id))")
        .arg(QLatin1String(kMigrationPartition));
}

QString migrationWorkTurn24() {
    return QStringLiteral(
               "CREATE TABLE work_turn (%1work_id TEXT NOT NULL, turn_id TEXT NOT NULL, turn_number INTEGER "
               "NOT NULL, "
               "user_message TEXT NOT NULL, status TEXT NOT NULL, started_at INTEGER NOT NULL, completed_at "
               "INTEGER, "
               "final_item_id TEXT, error_code TEXT, error_message TEXT, response_count INTEGER, "
               "input_tokens INTEGER, "
               "output_tokens INTEGER, provider_checkpoint_json TEXT, PRIMARY KEY (user_id, tenant_id, "
               "client_instance_id, work_id, turn_id), FOREIGN KEY (user_id, tenant_id, client_instance_id, "
               "work_id) "
               "REFERENCES agent_work (user_id, tenant_id, client_instance_id, work_id) ON DELETE CASCADE)")
        .arg(QLatin1String(kMigrationPartition));
}

QString migrationWorkTurnItem(bool memoryReferences) {
    return QStringLiteral(
               "CREATE TABLE work_turn_item (%1work_id TEXT NOT NULL, turn_id TEXT NOT NULL, item_id TEXT "
               "NOT NULL, "
               "replay_sequence INTEGER NOT NULL, item_json TEXT NOT NULL, %2completed_at INTEGER NOT NULL, "
               "PRIMARY KEY "
               "(user_id, tenant_id, client_instance_id, work_id, turn_id, item_id), UNIQUE (user_id, "
               "tenant_id, "
               "client_instance_id, work_id, turn_id, replay_sequence), FOREIGN KEY (user_id, tenant_id, "
               "client_instance_id, work_id, turn_id) REFERENCES work_turn (user_id, tenant_id, "
               "client_instance_id, "
               "work_id, turn_id) ON DELETE CASCADE)")
        .arg(QLatin1String(kMigrationPartition),
             memoryReferences ? QStringLiteral("memory_document_references_json TEXT, ") : QString());
}

// Usage before request purposes, elapsed times and policy fingerprints.
QString migrationUsage24() {
    return QStringLiteral(
               "CREATE TABLE work_provider_response_usage (%1work_id TEXT NOT NULL, turn_id TEXT NOT NULL, "
               "provider "
               "TEXT NOT NULL, response_id TEXT NOT NULL, response_sequence INTEGER NOT NULL, offering_id "
               "TEXT NOT "
               "NULL, connection_id TEXT NOT NULL, adapter TEXT NOT NULL, model TEXT NOT NULL, "
               "provider_epoch INTEGER "
               "NOT NULL, input_tokens INTEGER, output_tokens INTEGER, total_tokens INTEGER, "
               "cached_input_tokens "
               "INTEGER, cache_write_input_tokens INTEGER, reasoning_output_tokens INTEGER, PRIMARY KEY "
               "(user_id, "
               "tenant_id, client_instance_id, work_id, turn_id, provider, response_id))")
        .arg(QLatin1String(kMigrationPartition));
}

QString migrationAgentEvent42() {
    return QStringLiteral(
               "CREATE TABLE work_agent_event (%1event_id TEXT NOT NULL, kind TEXT NOT NULL, sender_work_id "
               "TEXT NOT "
               "NULL, sender_turn_id TEXT NOT NULL, target_work_id TEXT NOT NULL, target_turn_id TEXT, "
               "source_call_id "
               "TEXT, source_item_id TEXT, root_turn_id TEXT NOT NULL, control_basis TEXT NOT NULL, "
               "projection_json "
               "TEXT NOT NULL, accepted_order INTEGER NOT NULL, delivery_turn_id TEXT, delivery_call_id "
               "TEXT, "
               "request_id TEXT, response_id TEXT, PRIMARY KEY (user_id, tenant_id, client_instance_id, "
               "event_id))")
        .arg(QLatin1String(kMigrationPartition));
}

QString migrationInputDraftWithoutContentFlag() {
    return QStringLiteral(
               "CREATE TABLE work_input_draft (%1work_id TEXT NOT NULL, draft_json TEXT NOT NULL, PRIMARY "
               "KEY "
               "(user_id, tenant_id, client_instance_id, work_id))")
        .arg(QLatin1String(kMigrationPartition));
}

QString migrationAdmissionWithoutSources() {
    return QStringLiteral(
               "CREATE TABLE work_input_admission (%1submission_id TEXT NOT NULL, work_id TEXT NOT NULL, "
               "turn_id TEXT "
               "NOT NULL, PRIMARY KEY (user_id, tenant_id, client_instance_id, submission_id))")
        .arg(QLatin1String(kMigrationPartition));
}

void migrationRun(AgentStoreRawFile& raw, std::initializer_list<const char*> names) {
    for (const char* name : names)
        raw.exec(QString::fromUtf8(sqliteWorkSchemaStatement(name)));
}

// The tables of a file at the given version, without rows.
void migrationCreateFixture(AgentStoreRawFile& raw, int version) {
    raw.exec(QString::fromUtf8(sqliteWorkSchemaStatement("metadata")));
    raw.exec(QStringLiteral("INSERT INTO metadata VALUES ('schema_version', '%1'), ('client_instance_id', "
                            "'0123456789abcdef0123456789abcdef')")
                 .arg(version));
    if (version == 23) {
        raw.exec(QStringLiteral("CREATE TABLE agent_work (%1work_id TEXT NOT NULL, objective TEXT NOT NULL, "
                                "PRIMARY KEY (user_id, tenant_id, client_instance_id, work_id))")
                     .arg(QLatin1String(kMigrationPartition)));
        raw.exec(QStringLiteral("CREATE TABLE work_event (event_id TEXT PRIMARY KEY, body TEXT)"));
        raw.exec(QStringLiteral("CREATE TABLE turn_attempt (attempt_id TEXT PRIMARY KEY)"));
    } else if (version == 24 || version == 30) {
        QString work = migrationAgentWork24();
        QString turn = migrationWorkTurn24();
        if (version == 30) {
            work.replace(QStringLiteral("terminal_at INTEGER, "),
                         QStringLiteral("terminal_at INTEGER, capability_contract_id TEXT, "));
            turn.replace(QStringLiteral("user_message TEXT NOT NULL, "),
                         QStringLiteral("user_message TEXT NOT NULL, user_input_json TEXT, "));
        }
        raw.exec(work);
        raw.exec(turn);
        raw.exec(migrationWorkTurnItem(false));
        migrationRun(raw, {"work_turn_order", "work_turn_item_replay_order", "agent_work_history_page",
                           "work_capability_call", "work_capability_call_order"});
        raw.exec(migrationUsage24());
        migrationRun(raw, {"work_presentation", "work_composer_draft"});
    } else if (version == 42 || version == 52) {
        migrationRun(raw, {"agent_work", "work_turn"});
        raw.exec(migrationWorkTurnItem(version == 52));
        migrationRun(raw, {"work_turn_order",
                           "work_turn_item_replay_order",
                           "agent_work_history_page",
                           "work_capability_call",
                           "work_capability_call_order",
                           "work_provider_response_usage",
                           "work_response_sequence_counter",
                           "work_compaction_attempt",
                           "work_compaction_checkpoint",
                           "work_compaction_active",
                           "work_capability_reference_counter",
                           "work_presentation",
                           "work_composer_draft",
                           "work_tree_root",
                           "work_tree_parent",
                           "work_tree_validate_insert",
                           "work_tree_default_root",
                           "work_tree_immutable",
                           "work_delegation",
                           "work_record_read",
                           "continuous_workspace_preferences",
                           "work_running_input",
                           "work_agent_stop",
                           "work_input_identity"});
        raw.exec(migrationAdmissionWithoutSources());
        if (version == 42) {
            raw.exec(migrationAgentEvent42());
            raw.exec(migrationInputDraftWithoutContentFlag());
        } else {
            migrationRun(raw, {"work_agent_event", "work_input_draft", "work_capability_write_stage",
                               "work_capability_write_claim", "work_provider_exception_log", "work_execution",
                               "work_skill_catalog_owner"});
        }
    }
    raw.connection().setUserVersion(version);
}

const QString kMigrationP = QStringLiteral("'u', 't', '0123456789abcdef0123456789abcdef', ");

// Two works: w1 with an answered turn 1, a skill catalogue in turn 2 and a running turn 3;
// w2 without turns.
void migrationInsertHistory(AgentStoreRawFile& raw) {
    for (const char* work : {"w1", "w2"}) {
        raw.exec(
            "INSERT INTO agent_work (user_id, tenant_id, client_instance_id, work_id, objective, title, "
            "status, "
            "archived, revision, created_at, updated_at) VALUES (" +
            kMigrationP + "'" + work + "', 'o', 'x', 'idle', 0, 0, 1, 1)");
    }
    struct Turn {
        const char* id;
        int number;
        const char* finalItem;
    };
    for (const Turn& turn : {Turn{"t1", 1, "'a1'"}, Turn{"t2", 2, "'a2'"}, Turn{"t3", 3, "NULL"}}) {
        raw.exec(
            "INSERT INTO work_turn (user_id, tenant_id, client_instance_id, work_id, turn_id, turn_number, "
            "user_message, status, started_at, final_item_id) VALUES (" +
            kMigrationP + "'w1', '" + turn.id + "', " + QString::number(turn.number) +
            ", 'hi', 'succeeded', 1, " + turn.finalItem + ")");
    }
    struct Item {
        const char* turn;
        const char* id;
        int sequence;
        const char* json;
    };
    for (const Item& item :
         {Item{"t1", "a1", 4, R"({"type":"message"})"},
          Item{"t1", "s1", 3, R"({"type":"harness_skill_catalog"})"},
          Item{"t2", "s2", 1, R"({"type":"harness_skill_catalog"})"}, Item{"t2", "a2", 2, "not json"}}) {
        raw.exec(
            "INSERT INTO work_turn_item (user_id, tenant_id, client_instance_id, work_id, turn_id, item_id, "
            "replay_sequence, item_json, completed_at) VALUES (" +
            kMigrationP + "'w1', '" + item.turn + "', '" + item.id + "', " + QString::number(item.sequence) +
            ", '" + item.json + "', 1)");
    }
}

class SqliteWorkSchemaMigrationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(_dir.isValid());
        _path = _dir.filePath(QStringLiteral("ai-harness.sqlite"));
    }

    void openAndClose() {
        auto repository = awaitTask(SqliteWorkRepository::openApplicationPartition(_path, "u", "t"));
        EXPECT_EQ(repository->partition().clientInstanceId, u"0123456789abcdef0123456789abcdef");
        awaitTask(repository->close());
    }

    // The columns and objects of a migrated file must be those of a new file.
    void expectCurrentSchema(AgentStoreRawFile& raw) {
        EXPECT_EQ(raw.connection().userVersion(), 53);
        EXPECT_EQ(raw.scalar(QStringLiteral("SELECT value FROM metadata WHERE key = 'schema_version'")),
                  u"53");
        const QString objects = QStringLiteral(
            "SELECT type, name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY type, name");
        const QStringList migrated = raw.rows(objects);
        QTemporaryDir freshDir;
        const QString freshPath = freshDir.filePath(QStringLiteral("fresh.sqlite"));
        awaitTask(awaitTask(SqliteWorkRepository::openApplicationPartition(freshPath, "u", "t"))->close());
        AgentStoreRawFile fresh(freshPath);
        ASSERT_EQ(migrated.join(u'\n').toStdString(), fresh.rows(objects).join(u'\n').toStdString());
        for (const QString& row : migrated) {
            const QStringList parts = row.split(u'|');
            if (parts[0] != u"table")
                continue;
            const QStringList migratedColumns = raw.columns(parts[1]);
            const QStringList freshColumns = fresh.columns(parts[1]);
            EXPECT_EQ(QSet<QString>(migratedColumns.begin(), migratedColumns.end()),
                      QSet<QString>(freshColumns.begin(), freshColumns.end()))
                << parts[1].toStdString();
        }
    }

    QTemporaryDir _dir;
    QString _path;
};

}  // namespace

TEST_F(SqliteWorkSchemaMigrationsTest, Version23IsRebuiltEmptyButKeepsItsIdentity) {
    {
        AgentStoreRawFile raw(_path);
        migrationCreateFixture(raw, 23);
        raw.exec("INSERT INTO agent_work VALUES (" + kMigrationP + "'old', 'o')");
    }
    openAndClose();
    AgentStoreRawFile raw(_path);
    expectCurrentSchema(raw);
    EXPECT_EQ(raw.scalar(QStringLiteral("SELECT COUNT(*) FROM agent_work")), u"0");
    EXPECT_EQ(raw.scalar(QStringLiteral(
                  "SELECT COUNT(*) FROM sqlite_master WHERE name IN ('work_event', 'turn_attempt')")),
              u"0");
}

TEST_F(SqliteWorkSchemaMigrationsTest, OlderHistoryIsKeptAndBackfilled) {
    struct Case {
        int version;
        const char* contractOfW1;  // after the upgrade
        QStringList readMarks;     // work|notification_floor|read_turn_number
    };
    const Case cases[] = {
        {24, "core-empty-v1", {"w1|2|0"}},
        {30, "NULL", {"w1|2|0"}},
        {42, "NULL", {}},
        {52, "NULL", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        QFile::remove(_path);
        {
            AgentStoreRawFile raw(_path);
            migrationCreateFixture(raw, c.version);
            migrationInsertHistory(raw);
        }
        openAndClose();
        AgentStoreRawFile raw(_path);
        expectCurrentSchema(raw);
        EXPECT_EQ(raw.rows(QStringLiteral(
                      "SELECT work_id, root_work_id, depth, capability_contract_id FROM agent_work "
                      "ORDER BY work_id")),
                  (QStringList{QStringLiteral("w1|w1|0|") + c.contractOfW1,
                               QStringLiteral("w2|w2|0|") + c.contractOfW1}));
        EXPECT_EQ(raw.scalar(QStringLiteral("SELECT COUNT(*) FROM work_turn_item")), u"4");
        EXPECT_EQ(raw.rows(QStringLiteral(
                      "SELECT work_id, notification_floor, read_turn_number FROM work_record_read")),
                  c.readMarks);
        // The catalogue item with the lowest replay sequence of the work names the owner,
        // whichever turn it is in.
        EXPECT_EQ(raw.rows(QStringLiteral("SELECT work_id, turn_id FROM work_skill_catalog_owner")),
                  QStringList{QStringLiteral("w1|t2")});
    }
}

TEST_F(SqliteWorkSchemaMigrationsTest, Version42GetsTheEventColumnsAndDraftFlags) {
    {
        AgentStoreRawFile raw(_path);
        migrationCreateFixture(raw, 42);
        migrationInsertHistory(raw);
        raw.exec(
            "INSERT INTO work_agent_event (user_id, tenant_id, client_instance_id, event_id, kind, "
            "sender_work_id, "
            "sender_turn_id, target_work_id, root_turn_id, control_basis, projection_json, accepted_order) "
            "VALUES (" +
            kMigrationP + "'e1', 'message', 'w1', 't1', 'w2', 't1', 'b', '{}', 1)");
        struct Draft {
            const char* work;
            const char* json;
        };
        for (const Draft& draft :
             {Draft{"w1", R"({"parts":[],"attachments":[]})"}, Draft{"w2", "{broken"},
              Draft{"w3", R"({"parts":[{"type":"text","text":"hello"}],"attachments":[]})"}}) {
            raw.exec(
                "INSERT INTO work_input_draft (user_id, tenant_id, client_instance_id, work_id, draft_json) "
                "VALUES (" +
                kMigrationP + "'" + draft.work + "', '" + draft.json + "')");
        }
    }
    openAndClose();
    AgentStoreRawFile raw(_path);
    expectCurrentSchema(raw);
    EXPECT_EQ(
        raw.rows(QStringLiteral("SELECT event_id, accepted_at, recipient_turn_id FROM work_agent_event")),
        QStringList{QStringLiteral("e1|NULL|NULL")});
    // An empty draft has nothing; one that cannot be read counts as holding something.
    EXPECT_EQ(raw.rows(QStringLiteral("SELECT work_id, has_content FROM work_input_draft ORDER BY work_id")),
              (QStringList{"w1|0", "w2|1", "w3|1"}));
}

TEST_F(SqliteWorkSchemaMigrationsTest, RefusedUpgradesLeaveTheFileAsItWas) {
    struct Case {
        const char* name;
        int version;
        bool oldDepthLimit;
        bool dropSchemaVersionRow;
        const char* message;
    };
    const Case cases[] = {
        {"old depth limit", 42, true, false,
         "DU Dodedoz depth policy requires manual baseline reset; history preserved"},
        {"metadata row missing", 52, false, true, "DU Dodedoz schema metadata is missing"},
        {"negative version", -1, false, false, "Unsupported DU Dodedoz schema upgrade: -1 -> 53"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(_path);
        {
            AgentStoreRawFile raw(_path);
            migrationCreateFixture(raw, c.version < 0 ? 52 : c.version);
            if (c.oldDepthLimit) {
                raw.exec(QStringLiteral("DROP TABLE agent_work"));
                QString work = QString::fromUtf8(sqliteWorkSchemaStatement("agent_work"));
                work.replace(QStringLiteral("BETWEEN 0 AND 2147483647"), QStringLiteral("BETWEEN 0 AND 3"));
                raw.exec(work);
            }
            migrationInsertHistory(raw);
            if (c.dropSchemaVersionRow)
                raw.exec(QStringLiteral("DELETE FROM metadata WHERE key = 'schema_version'"));
            raw.connection().setUserVersion(c.version);
        }
        try {
            awaitTask(SqliteWorkRepository::openApplicationPartition(_path, "u", "t"));
            ADD_FAILURE() << "opened";
        } catch (const StateError& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
        }
        AgentStoreRawFile raw(_path);
        EXPECT_EQ(raw.connection().userVersion(), c.version);
        EXPECT_EQ(raw.scalar(QStringLiteral("SELECT COUNT(*) FROM work_turn_item")), u"4");
        EXPECT_EQ(
            raw.scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'work_coordinator'")),
            u"0");
    }
}
