#pragma once

#include "ai_harness/core/provider_usage.h"
#include "utils/json_value.h"

#include <QList>
#include <QString>
#include <optional>

// Turns a provider's usage report into a record keyed by provider and response. A bad report
// never fails a turn: it becomes a record without counts that says why.
class ProviderUsageReader {
public:
    // `usage` is the report, or none when the response carried none. `provider` is the
    // connection's adapter, "/" and the selection's connection id.
    static CompletedUsageRecord usageRecord(const std::optional<JsonValue>& usage, const QString& provider,
                                            const QString& responseId);
    // The parts of a report that are safe to keep; none when the report is no object.
    static std::optional<JsonObject> safeFailureUsage(const JsonValue& usage);
    // One record per provider and response: equal repeats dropped, differing ones replaced in
    // place by a conflict record.
    static QList<CompletedUsageRecord> deduplicate(const QList<CompletedUsageRecord>& records);
};
