#include "ai_harness/adapters/storage/sqlite_work_repository.h"

#include "utils/app_clock.h"
#include "utils/errors.h"
#include "utils/json_writer.h"
#include "utils/log_util.h"
#include "utils/sqlite/sqlite_database.h"

#include <QDateTime>

namespace {

constexpr const char* kSqliteProviderUsageColumns =
    "provider, response_id, response_sequence, offering_id, connection_id, adapter, model, provider_epoch, "
    "policy_fingerprint, request_purpose, context_generation, elapsed_milliseconds, input_tokens, "
    "output_tokens, total_tokens, cached_input_tokens, cache_write_input_tokens, reasoning_output_tokens";

std::optional<qint64> sqliteProviderUsageOptional(const SqliteStatement& s, int column) {
    return s.isNull(column) ? std::nullopt : std::optional<qint64>(s.integer(column));
}

void sqliteProviderUsageValidate(const ProviderResponseUsageProjection& u) {
    const auto blank = [](const QString& text) { return text.trimmed().isEmpty(); };
    const auto negative = [](const std::optional<qint64>& count) { return count && *count < 0; };
    const bool valid =
        !blank(u.provider) && !blank(u.responseId) && !blank(u.offeringId) && !blank(u.connectionId) &&
        !blank(u.adapter) && !blank(u.model) && u.responseSequence > 0 && u.providerEpoch >= 0 &&
        u.contextGeneration >= 0 &&
        (!u.policyFingerprint || (!u.policyFingerprint->isEmpty() && u.policyFingerprint->size() <= 128)) &&
        !negative(u.inputTokens) && !negative(u.outputTokens) && !negative(u.totalTokens) &&
        !negative(u.cachedInputTokens) && !negative(u.cacheWriteInputTokens) &&
        !negative(u.reasoningOutputTokens);
    if (!valid)
        throw FormatException(QStringLiteral("Invalid completed Provider response usage"));
}

// The repeat agreed on everything but its counts: which ones to trust is unknown.
ProviderResponseUsageProjection sqliteProviderUsageVoided(const ProviderResponseUsageProjection& report,
                                                          qint64 storedSequence) {
    ProviderResponseUsageProjection voided = report;
    voided.responseSequence = storedSequence;
    voided.elapsedMilliseconds = std::nullopt;
    voided.inputTokens = voided.outputTokens = voided.totalTokens = std::nullopt;
    voided.cachedInputTokens = voided.cacheWriteInputTokens = voided.reasoningOutputTokens = std::nullopt;
    return voided;
}

JsonValue sqliteProviderUsageCount(const std::optional<qint64>& count) {
    return count ? JsonValue(*count) : JsonValue();
}

}  // namespace

ProviderResponseUsageProjection SqliteWorkRepository::providerResponseUsageFromRow(const SqliteStatement& s,
                                                                                   int first) {
    ProviderResponseUsageProjection u;
    u.provider = s.text(first);
    u.responseId = s.text(first + 1);
    u.responseSequence = s.integer(first + 2);
    u.offeringId = s.text(first + 3);
    u.connectionId = s.text(first + 4);
    u.adapter = s.text(first + 5);
    u.model = s.text(first + 6);
    u.providerEpoch = s.integer(first + 7);
    if (!s.isNull(first + 8))
        u.policyFingerprint = s.text(first + 8);
    const std::optional<ModelTurnPurpose> purpose = modelTurnPurposes().fromName(s.text(first + 9));
    if (!purpose)
        throw StateError(QStringLiteral("Stored request purpose is unknown: ") + s.text(first + 9));
    u.requestPurpose = *purpose;
    u.contextGeneration = s.integer(first + 10);
    u.elapsedMilliseconds = sqliteProviderUsageOptional(s, first + 11);
    u.inputTokens = sqliteProviderUsageOptional(s, first + 12);
    u.outputTokens = sqliteProviderUsageOptional(s, first + 13);
    u.totalTokens = sqliteProviderUsageOptional(s, first + 14);
    u.cachedInputTokens = sqliteProviderUsageOptional(s, first + 15);
    u.cacheWriteInputTokens = sqliteProviderUsageOptional(s, first + 16);
    u.reasoningOutputTokens = sqliteProviderUsageOptional(s, first + 17);
    return u;
}

const char* SqliteWorkRepository::providerResponseUsageColumns() {
    return kSqliteProviderUsageColumns;
}

QCoro::Task<ProviderResponseUsageProjection> SqliteWorkRepository::recordCompletedProviderResponseUsage(
    QString workId, QString turnId, ProviderResponseUsageProjection usage) {
    sqliteProviderUsageValidate(usage);
    const QString recordedAt = _clock.now().toUTC().toString(Qt::ISODateWithMs);
    SqliteTransaction transaction = co_await _database->begin();
    auto job = [p = _partition, workId, turnId, usage, recordedAt](SqliteConnection& c) {
        const QByteArray select =
            QByteArray("SELECT ") + kSqliteProviderUsageColumns +
            " FROM work_provider_response_usage WHERE user_id = ? AND tenant_id = ? AND "
            "client_instance_id = ? AND work_id = ? AND turn_id = ? AND ((provider = ? "
            "AND response_id = ?) OR response_sequence = ?) ORDER BY response_sequence";
        SqliteStatement read = c.prepare(select.constData());
        read.bind(1, p.userId)
            .bind(2, p.tenantId)
            .bind(3, p.clientInstanceId)
            .bind(4, workId)
            .bind(5, turnId);
        read.bind(6, usage.provider).bind(7, usage.responseId).bind(8, usage.responseSequence);
        QList<ProviderResponseUsageProjection> stored;
        while (read.step())
            stored.append(providerResponseUsageFromRow(read, 0));
        read = {};
        const auto sameResponse = [&]() {
            for (const ProviderResponseUsageProjection& record : stored) {
                if (record.provider == usage.provider && record.responseId == usage.responseId)
                    return record;
            }
            throw StateError(QStringLiteral("Stored usage record vanished"));
        };
        switch (classifyProviderResponseUsage(stored, usage)) {
            case ProviderResponseUsageDisposition::insert: {
                SqliteStatement turn = c.prepare(
                    "SELECT turn_id FROM work_turn WHERE user_id = ? AND tenant_id = ? AND "
                    "client_instance_id "
                    "= ? AND work_id = ? AND turn_id = ? AND status = 'running' LIMIT 1");
                turn.bind(1, p.userId).bind(2, p.tenantId).bind(3, p.clientInstanceId);
                turn.bind(4, workId).bind(5, turnId);
                if (!turn.step())
                    throw StateError(QStringLiteral("Provider response usage requires a running turn"));
                const QByteArray insertSql =
                    QByteArray(
                        "INSERT INTO work_provider_response_usage (user_id, tenant_id, "
                        "client_instance_id, work_id, turn_id, ") +
                    kSqliteProviderUsageColumns +
                    ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
                SqliteStatement insert = c.prepare(insertSql.constData());
                insert.bind(1, p.userId).bind(2, p.tenantId).bind(3, p.clientInstanceId);
                insert.bind(4, workId).bind(5, turnId).bind(6, usage.provider).bind(7, usage.responseId);
                insert.bind(8, usage.responseSequence).bind(9, usage.offeringId).bind(10, usage.connectionId);
                insert.bind(11, usage.adapter).bind(12, usage.model).bind(13, usage.providerEpoch);
                insert.bind(14, usage.policyFingerprint)
                    .bind(15, modelTurnPurposes().name(usage.requestPurpose));
                insert.bind(16, usage.contextGeneration).bind(17, usage.elapsedMilliseconds);
                insert.bind(18, usage.inputTokens).bind(19, usage.outputTokens).bind(20, usage.totalTokens);
                insert.bind(21, usage.cachedInputTokens).bind(22, usage.cacheWriteInputTokens);
                insert.bind(23, usage.reasoningOutputTokens);
                insert.execute();
                return usage;
            }
            case ProviderResponseUsageDisposition::idempotent:
                return sameResponse();
            case ProviderResponseUsageDisposition::usageConflict: {
                const ProviderResponseUsageProjection first = sameResponse();
                try {
                    JsonObject diagnostic;
                    diagnostic.insert(QStringLiteral("schema_version"), 1);
                    diagnostic.insert(QStringLiteral("recorded_at"), recordedAt);
                    diagnostic.insert(QStringLiteral("stage"), QStringLiteral("provider_usage_conflict"));
                    diagnostic.insert(QStringLiteral("response_id"), usage.responseId);
                    diagnostic.insert(QStringLiteral("first_input_tokens"),
                                      sqliteProviderUsageCount(first.inputTokens));
                    diagnostic.insert(QStringLiteral("first_output_tokens"),
                                      sqliteProviderUsageCount(first.outputTokens));
                    diagnostic.insert(QStringLiteral("second_input_tokens"),
                                      sqliteProviderUsageCount(usage.inputTokens));
                    diagnostic.insert(QStringLiteral("second_output_tokens"),
                                      sqliteProviderUsageCount(usage.outputTokens));
                    SqliteStatement log = c.prepare(
                        "INSERT INTO work_provider_exception_log (user_id, tenant_id, client_instance_id, "
                        "work_id, turn_id, diagnostic_json) VALUES (?, ?, ?, ?, ?, ?)");
                    log.bind(1, p.userId).bind(2, p.tenantId).bind(3, p.clientInstanceId);
                    log.bind(4, workId).bind(5, turnId).bind(6, JsonWriter::write(diagnostic));
                    log.execute();
                } catch (...) {
                    // The log is only a diagnostic; the counts are voided all the same.
                    LogUtil::e(QStringLiteral("Provider usage conflict log failed: ") +
                               describeError(std::current_exception()));
                }
                SqliteStatement voidCounts = c.prepare(
                    "UPDATE work_provider_response_usage SET input_tokens = NULL, output_tokens = NULL, "
                    "total_tokens = NULL, cached_input_tokens = NULL, cache_write_input_tokens = NULL, "
                    "reasoning_output_tokens = NULL WHERE user_id = ? AND tenant_id = ? AND "
                    "client_instance_id = ? AND work_id = ? AND turn_id = ? AND provider = ? AND response_id "
                    "= ? AND response_sequence = ?");
                voidCounts.bind(1, p.userId).bind(2, p.tenantId).bind(3, p.clientInstanceId);
                voidCounts.bind(4, workId).bind(5, turnId).bind(6, usage.provider).bind(7, usage.responseId);
                voidCounts.bind(8, first.responseSequence);
                voidCounts.execute();
                return sqliteProviderUsageVoided(usage, first.responseSequence);
            }
            case ProviderResponseUsageDisposition::conflict:
                break;
        }
        throw ProviderResponseUsageConflict(usage.provider, usage.responseId);
    };
    ProviderResponseUsageProjection result = co_await transaction.run(std::move(job));
    co_await transaction.commit();
    co_return result;
}
