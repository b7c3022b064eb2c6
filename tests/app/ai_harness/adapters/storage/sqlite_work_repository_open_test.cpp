#include "ai_harness/adapters/storage/sqlite_work_repository.h"
#include "ai_harness/adapters/storage/sqlite_work_schema.h"
#include "utils/errors.h"

#include "agent_store_test_support.h"
#include "test_wait.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

class SqliteWorkRepositoryOpenTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(_dir.isValid());
        _path = _dir.filePath(QStringLiteral("ai-harness.sqlite"));
    }

    std::unique_ptr<SqliteWorkRepository> open(const QString& user = QStringLiteral("u1"),
                                               const QString& tenant = QStringLiteral("t1")) {
        return awaitTask(SqliteWorkRepository::openApplicationPartition(_path, user, tenant));
    }

    QTemporaryDir _dir;
    QString _path;
};

// Inserts a root work row of the partition (user, tenant, client).
QString sqliteWorkRepositoryOpenInsertWork(const QString& work, const QString& extraColumns = {},
                                           const QString& extraValues = {}) {
    return QStringLiteral(
               "INSERT INTO agent_work (user_id, tenant_id, client_instance_id, work_id, objective, title, "
               "status, "
               "archived, revision, created_at, updated_at%2) VALUES ('u', 't', 'c', '%1', 'o', 'x', 'idle', "
               "0, 0, "
               "1, 1%3)")
        .arg(work, extraColumns, extraValues);
}

}  // namespace

TEST_F(SqliteWorkRepositoryOpenTest, NewFileGetsTheWholeSchemaVersionAndAClientInstanceId) {
    auto repository = open();
    const QString id = repository->partition().clientInstanceId;
    EXPECT_TRUE(QRegularExpression(QRegularExpression::anchoredPattern(QStringLiteral("[0-9a-f]{32}")))
                    .match(id)
                    .hasMatch())
        << id.toStdString();
    EXPECT_EQ(repository->partition().userId, QStringLiteral("u1"));
    EXPECT_EQ(repository->partition().tenantId, QStringLiteral("t1"));
    awaitTask(repository->close());

    AgentStoreRawFile raw(_path);
    EXPECT_EQ(raw.connection().userVersion(), 53);
    EXPECT_EQ(raw.scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table'")), u"34");
    EXPECT_EQ(raw.scalar(QStringLiteral(
                  "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL")),
              u"11");
    EXPECT_EQ(raw.scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger'")), u"3");
    EXPECT_EQ(raw.rows(QStringLiteral("SELECT key, value FROM metadata ORDER BY key")),
              (QStringList{QStringLiteral("client_instance_id|") + id, QStringLiteral("schema_version|53")}));
    EXPECT_EQ(sqliteWorkSchemaStatements().size(), 48u);
    // Every table but metadata leads with the partition columns (after "id" in the two log tables).
    for (const QString& table : raw.rows(QStringLiteral(
             "SELECT name FROM sqlite_master WHERE type = 'table' AND name != 'metadata' ORDER BY name"))) {
        QStringList columns = raw.columns(table);
        if (columns.first() == u"id")
            columns.removeFirst();
        EXPECT_EQ(columns.mid(0, 3), (QStringList{"user_id", "tenant_id", "client_instance_id"}))
            << table.toStdString();
    }
}

TEST_F(SqliteWorkRepositoryOpenTest, ReopeningKeepsTheClientInstanceIdForEveryPartition) {
    auto first = open(QStringLiteral("u1"), QStringLiteral("t1"));
    const QString id = first->partition().clientInstanceId;
    awaitTask(first->close());
    auto second = open(QStringLiteral("u2"), QStringLiteral("t9"));
    EXPECT_EQ(second->partition().clientInstanceId, id);
    awaitTask(second->close());

    // A new file is a new partition even for the same user and tenant.
    ASSERT_TRUE(QFile::remove(_path));
    auto fresh = open(QStringLiteral("u1"), QStringLiteral("t1"));
    EXPECT_NE(fresh->partition().clientInstanceId, id);
    awaitTask(fresh->close());
}

TEST_F(SqliteWorkRepositoryOpenTest, AFileFromANewerAppIsRefusedUntouched) {
    {
        AgentStoreRawFile raw(_path);
        raw.exec(QStringLiteral("CREATE TABLE future_table (x INTEGER)"));
        raw.connection().setUserVersion(54);
    }
    try {
        open();
        FAIL() << "a newer file was opened";
    } catch (const StateError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("54"))) << e.message().toStdString();
    }
    AgentStoreRawFile raw(_path);
    EXPECT_EQ(raw.connection().userVersion(), 54);
    EXPECT_EQ(raw.scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'metadata'")), u"0");
}

TEST_F(SqliteWorkRepositoryOpenTest, TreeTriggersRefuseBrokenMembership) {
    awaitTask(open()->close());
    AgentStoreRawFile raw(_path);
    struct Case {
        const char* name;
        QString sql;
        const char* message;  // empty: must succeed
    };
    const Case cases[] = {
        {"root with depth 1", sqliteWorkRepositoryOpenInsertWork("r0", ", depth", ", 1"),
         "Invalid root Work"},
        {"root naming another root", sqliteWorkRepositoryOpenInsertWork("r1", ", root_work_id", ", 'other'"),
         "Invalid root Work"},
        {"root naming itself", sqliteWorkRepositoryOpenInsertWork("r2", ", root_work_id", ", 'r2'"), ""},
        {"root without root id", sqliteWorkRepositoryOpenInsertWork("r3"), ""},
        {"child of r3",
         sqliteWorkRepositoryOpenInsertWork("c1", ", parent_work_id, root_work_id, depth", ", 'r3', 'r3', 1"),
         ""},
        {"child with a wrong root",
         sqliteWorkRepositoryOpenInsertWork("c2", ", parent_work_id, root_work_id, depth", ", 'r3', 'r2', 1"),
         "Invalid child Work"},
        {"child with a wrong depth",
         sqliteWorkRepositoryOpenInsertWork("c3", ", parent_work_id, root_work_id, depth", ", 'r3', 'r3', 2"),
         "Invalid child Work"},
        {"child of a missing parent",
         sqliteWorkRepositoryOpenInsertWork("c4", ", parent_work_id, root_work_id, depth",
                                            ", 'nope', 'nope', 1"),
         "Invalid child Work"},
        {"grandchild",
         sqliteWorkRepositoryOpenInsertWork("g1", ", parent_work_id, root_work_id, depth", ", 'c1', 'r3', 2"),
         ""},
        {"moving a child", QStringLiteral("UPDATE agent_work SET parent_work_id = 'r2' WHERE work_id = 'g1'"),
         "Work tree membership is immutable"},
        {"deepening a root", QStringLiteral("UPDATE agent_work SET depth = 1 WHERE work_id = 'r3'"),
         "Work tree membership is immutable"},
        {"clearing a root id",
         QStringLiteral("UPDATE agent_work SET root_work_id = NULL WHERE work_id = 'r2'"),
         "Work tree membership is immutable"},
        {"renaming keeps membership",
         QStringLiteral("UPDATE agent_work SET title = 'y' WHERE work_id = 'g1'"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (QString::fromUtf8(c.message).isEmpty()) {
            EXPECT_NO_THROW(raw.exec(c.sql));
            continue;
        }
        try {
            raw.exec(c.sql);
            ADD_FAILURE() << "accepted";
        } catch (const SqliteException& e) {
            EXPECT_EQ(e.primaryResultCode(), 19 /* SQLITE_CONSTRAINT */);
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
        }
    }
    EXPECT_EQ(raw.scalar(QStringLiteral("SELECT root_work_id FROM agent_work WHERE work_id = 'r3'")), u"r3");

    // Filling a parentless row's own root is the one allowed change; the trigger on insert does it.
    raw.exec(QStringLiteral("DROP TRIGGER work_tree_default_root"));
    raw.exec(sqliteWorkRepositoryOpenInsertWork("r4"));
    EXPECT_EQ(raw.scalar(QStringLiteral("SELECT root_work_id FROM agent_work WHERE work_id = 'r4'")),
              u"NULL");
    EXPECT_NO_THROW(
        raw.exec(QStringLiteral("UPDATE agent_work SET root_work_id = 'r4' WHERE work_id = 'r4'")));
}

TEST_F(SqliteWorkRepositoryOpenTest, DeletingAWorkCascadesButKeepsUnlinkedRows) {
    awaitTask(open()->close());
    AgentStoreRawFile raw(_path);
    raw.exec(sqliteWorkRepositoryOpenInsertWork("w"));
    const QString p = QStringLiteral("'u', 't', 'c', ");
    raw.exec(
        "INSERT INTO work_turn (user_id, tenant_id, client_instance_id, work_id, turn_id, turn_number, "
        "user_message, status, started_at) VALUES (" +
        p + "'w', 'w1', 1, 'hi', 'running', 1)");
    for (const char* item : {"fc", "fo"}) {
        raw.exec(
            "INSERT INTO work_turn_item (user_id, tenant_id, client_instance_id, work_id, turn_id, item_id, "
            "replay_sequence, item_json, completed_at) VALUES (" +
            p + "'w', 'w1', '" + item + "', " + (item[1] == 'c' ? "1" : "2") + ", '{\"type\":\"x\"}', 1)");
    }
    raw.exec(
        "INSERT INTO work_capability_call (user_id, tenant_id, client_instance_id, work_id, turn_id, "
        "call_id, "
        "capability_id, schema_revision, status, started_at, function_call_item_id, function_output_item_id) "
        "VALUES (" +
        p + "'w', 'w1', 'call', 'cap', 1, 'succeeded', 1, 'fc', 'fo')");
    raw.exec(
        "INSERT INTO work_capability_write_stage (user_id, tenant_id, client_instance_id, work_id, turn_id, "
        "call_id, stage, status) VALUES (" +
        p + "'w', 'w1', 'call', 's', 'succeeded')");
    raw.exec(
        "INSERT INTO work_input_draft (user_id, tenant_id, client_instance_id, work_id, draft_json) VALUES "
        "(" +
        p + "'w', '{}')");
    raw.exec(
        "INSERT INTO work_presentation (user_id, tenant_id, client_instance_id, work_id, placement, "
        "position, "
        "updated_at) VALUES (" +
        p + "'w', 'rail', 0, 1)");

    // The item a call points at cannot go while the call exists.
    EXPECT_THROW(raw.exec(QStringLiteral("DELETE FROM work_turn_item WHERE item_id = 'fc'")),
                 SqliteException);
    // A second call on the same function-call item is refused.
    EXPECT_THROW(
        raw.exec("INSERT INTO work_capability_call (user_id, tenant_id, client_instance_id, work_id, "
                 "turn_id, call_id, capability_id, schema_revision, status, started_at, "
                 "function_call_item_id) VALUES (" +
                 p + "'w', 'w1', 'call2', 'cap', 1, 'calling', 1, 'fc')"),
        SqliteException);

    raw.exec(QStringLiteral("DELETE FROM agent_work WHERE work_id = 'w'"));
    for (const char* table :
         {"work_turn", "work_turn_item", "work_capability_call", "work_capability_write_stage"})
        EXPECT_EQ(raw.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))), u"0")
            << table;
    for (const char* table : {"work_input_draft", "work_presentation"})
        EXPECT_EQ(raw.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))), u"1")
            << table;
}

TEST(SqliteWorkRepositoryDateTime, ConvertsStoredMillisecondsWithinRange) {
    EXPECT_EQ(SqliteWorkRepository::dateTime(0).toString(Qt::ISODateWithMs), u"1970-01-01T00:00:00.000Z");
    EXPECT_EQ(SqliteWorkRepository::dateTime(-1).toMSecsSinceEpoch(), -1);
    EXPECT_THROW(SqliteWorkRepository::dateTime(100'000'001LL * 86'400'000LL), StateError);
}
