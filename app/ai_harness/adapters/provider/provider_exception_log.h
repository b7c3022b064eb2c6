#pragma once

#include "utils/json_value.h"

#include <QString>
#include <QStringList>
#include <optional>

class AppClock;

// One diagnostic record of a provider exception, redacted and bounded, as compact JSON.
class ProviderExceptionLog {
public:
    static constexpr int nodeBudget = 256;
    static constexpr int maxDepth = 12;
    static constexpr qsizetype maxEntries = 64;
    static constexpr qsizetype maxItems = 32;
    static constexpr qsizetype maxTextLength = 16384;

    explicit ProviderExceptionLog(QString diagnosticJson) : _diagnosticJson(std::move(diagnosticJson)) {}
    const QString& diagnosticJson() const { return _diagnosticJson; }

    // "schema_version" 1, "recorded_at" (UTC, ISO 8601), then the fields; credentials redacted
    // (every given secret too, also JSON-escaped) and everything cut to bounded size.
    static ProviderExceptionLog capture(const JsonObject& fields, const AppClock& clock,
                                        const QStringList& secrets = {});
    // The provider's own error fields of an error body, directly or inside the relay's envelope.
    static std::optional<JsonObject> upstreamError(const JsonValue& body, bool relayEnvelope = false);
    static std::optional<JsonObject> upstreamError(const QString& body, bool relayEnvelope = false);

    // One text as capture cleans it.
    static QString cleanText(const QString& text, const QStringList& secrets);

private:
    QString _diagnosticJson;
};
