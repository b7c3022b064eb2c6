#include "ai_harness/adapters/storage/sqlite_work_repository.h"
#include "ai_harness/core/context_compaction.h"
#include "utils/errors.h"
#include "utils/json_reader.h"
#include "utils/json_writer.h"
#include "utils/sqlite/sqlite_database.h"

#include <algorithm>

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
