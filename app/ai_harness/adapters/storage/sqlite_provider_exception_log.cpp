#include "ai_harness/adapters/storage/sqlite_work_repository.h"

#include "utils/errors.h"
#include "utils/json_reader.h"
#include "utils/json_value.h"
#include "utils/json_writer.h"
#include "utils/secret_redaction.h"
#include "utils/sqlite/sqlite_database.h"

namespace {

// Diagnostics are exported and shared; the store keeps them without any secret even when
// the caller forgot to clean them.
JsonValue sqliteProviderExceptionLogRedacted(const JsonValue& value) {
    if (value.isString())
        return redactSecretsInText(value.toString());
    if (value.isArray()) {
        JsonArray out;
        for (const JsonValue& item : value.toArray())
            out.append(sqliteProviderExceptionLogRedacted(item));
        return out;
    }
    if (value.isObject()) {
        JsonObject out;
        for (const JsonObject::Member& member : value.toObject()) {
            out.insert(member.first, isSecretKeyName(member.first) && !member.second.isNull()
                                         ? JsonValue(redactedSecretText())
                                         : sqliteProviderExceptionLogRedacted(member.second));
        }
        return out;
    }
    return value;
}

}  // namespace

QCoro::Task<> SqliteWorkRepository::appendProviderExceptionLog(QString workId, QString turnId,
                                                               QString diagnosticJson) {
    const JsonValue diagnostic = JsonReader::parse(diagnosticJson);
    if (!diagnostic.isObject())
        throw FormatException(QStringLiteral("Provider exception log must be a JSON object"));
    const QString stored = JsonWriter::write(sqliteProviderExceptionLogRedacted(diagnostic));
    auto job = [p = _partition, workId, turnId, stored](SqliteConnection& c) {
        SqliteStatement insert = c.prepare(
            "INSERT INTO work_provider_exception_log (user_id, tenant_id, client_instance_id, work_id, "
            "turn_id, "
            "diagnostic_json) VALUES (?, ?, ?, ?, ?, ?)");
        insert.bind(1, p.userId)
            .bind(2, p.tenantId)
            .bind(3, p.clientInstanceId)
            .bind(4, workId)
            .bind(5, turnId);
        insert.bind(6, stored);
        insert.execute();
    };
    co_await _database->execute(std::move(job));
}

QCoro::Task<QStringList> SqliteWorkRepository::loadProviderExceptionLogs(QString workId) {
    auto job = [p = _partition, workId](SqliteConnection& c) {
        SqliteStatement read = c.prepare(
            "SELECT diagnostic_json FROM work_provider_exception_log WHERE user_id = ? AND tenant_id = ? AND "
            "client_instance_id = ? AND work_id = ? ORDER BY id ASC");
        read.bind(1, p.userId).bind(2, p.tenantId).bind(3, p.clientInstanceId).bind(4, workId);
        QStringList logs;
        while (read.step())
            logs << read.text(0);
        return logs;
    };
    co_return co_await _database->execute(std::move(job));
}
