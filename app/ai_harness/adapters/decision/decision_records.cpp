#include "ai_harness/adapters/decision/decision_records.h"

#include "utils/json_writer.h"

#include <QSet>
#include <QStringList>
#include <QTimeZone>
#include <cmath>

namespace {

[[noreturn]] void decisionUnavailable() {
    throw DecisionFailure(DecisionFailureKind::unavailable);
}

void decisionRequireKeys(const JsonObject& json, const QStringList& required, const QStringList& optional) {
    for (const auto& key : required)
        if (!json.contains(key))
            decisionUnavailable();
    for (const auto& [key, value] : json)
        if (!required.contains(key) && !optional.contains(key))
            decisionUnavailable();
}

// A string that is not empty after trimming.
QString decisionText(const JsonValue& value) {
    const QString* text = value.asString();
    if (!text || text->trimmed().isEmpty())
        decisionUnavailable();
    return *text;
}

bool decisionPresent(const JsonObject& json, const QString& key) {
    return json.contains(key) && !json.value(key).isNull();
}

qint64 decisionPositiveInteger(const JsonValue& value) {
    const JsonNumber* number = value.asNumber();
    if (!number || !number->isInteger() || number->toInt() <= 0)
        decisionUnavailable();
    return number->toInt();
}

double decisionUnitReal(const JsonValue& value) {
    const JsonNumber* number = value.asNumber();
    if (!number)
        decisionUnavailable();
    const double real = number->toDouble();
    if (!std::isfinite(real) || real < 0 || real > 1)
        decisionUnavailable();
    return real;
}

QDateTime decisionUtcExpiry(const QString& text) {
    const auto instant = ProviderCredential::strictUtcExpiry(text);
    if (!instant)
        decisionUnavailable();
    return *instant;
}

}  // namespace

const EnumTable<DecisionFailureKind>& decisionFailureKinds() {
    static const EnumTable<DecisionFailureKind> table{
        {DecisionFailureKind::cancelled, QStringLiteral("cancelled"), 0, {}},
        {DecisionFailureKind::staleContext, QStringLiteral("staleContext"), 0, {}},
        {DecisionFailureKind::unavailable, QStringLiteral("unavailable"), 0, {}},
        {DecisionFailureKind::notConfigured, QStringLiteral("notConfigured"), 0, {}},
        {DecisionFailureKind::unauthorized, QStringLiteral("unauthorized"), 0, {}},
        {DecisionFailureKind::forbidden, QStringLiteral("forbidden"), 0, {}},
        {DecisionFailureKind::timeout, QStringLiteral("timeout"), 0, {}},
        {DecisionFailureKind::invalidResponse, QStringLiteral("invalidResponse"), 0, {}},
        {DecisionFailureKind::invalidState, QStringLiteral("invalidState"), 0, {}},
    };
    return table;
}

const EnumTable<DecisionResponseIssue>& decisionResponseIssues() {
    static const EnumTable<DecisionResponseIssue> table{
        {DecisionResponseIssue::incompleteResponse, QStringLiteral("incompleteResponse"), 0, {}},
        {DecisionResponseIssue::invalidEnvelope, QStringLiteral("invalidEnvelope"), 0, {}},
        {DecisionResponseIssue::invalidMessage, QStringLiteral("invalidMessage"), 0, {}},
        {DecisionResponseIssue::invalidProbability, QStringLiteral("invalidProbability"), 0, {}},
        {DecisionResponseIssue::invalidRequestId, QStringLiteral("invalidRequestId"), 0, {}},
        {DecisionResponseIssue::invalidUsage, QStringLiteral("invalidUsage"), 0, {}},
        {DecisionResponseIssue::missingProbability, QStringLiteral("missingProbability"), 0, {}},
        {DecisionResponseIssue::outputLimit, QStringLiteral("outputLimit"), 0, {}},
        {DecisionResponseIssue::providerFailed, QStringLiteral("providerFailed"), 0, {}},
    };
    return table;
}

const EnumTable<DecisionChoice, QString>& decisionChoices() {
    static const EnumTable<DecisionChoice, QString> table{
        {DecisionChoice::continueCurrent, QStringLiteral("continueCurrent"),
         QStringLiteral("continue_current"), QStringLiteral("是")},
        {DecisionChoice::newWork, QStringLiteral("newWork"), QStringLiteral("new_work"),
         QStringLiteral("否")},
    };
    return table;
}

DecisionFailure::DecisionFailure(DecisionFailureKind kind, std::optional<DecisionResponseIssue> issue,
                                 std::optional<qint64> outputTokens, std::optional<qint64> reasoningTokens)
    : _kind(kind)
    , _issue(issue)
    , _outputTokens(outputTokens)
    , _reasoningTokens(reasoningTokens)
    , _what(toString().toUtf8()) {}

QString DecisionFailure::toString() const {
    return QStringLiteral("decision_") + decisionFailureKinds().name(_kind);
}

DecisionRoutingPolicy DecisionRoutingPolicy::fromJson(const JsonObject& json) {
    decisionRequireKeys(json,
                        {QStringLiteral("decisionTimeoutMs"), QStringLiteral("maxHistoryTurns"),
                         QStringLiteral("maxStateCharacters"), QStringLiteral("ambiguityLowerBound"),
                         QStringLiteral("ambiguityUpperBound")},
                        {});
    DecisionRoutingPolicy policy;
    policy.decisionTimeoutMs = decisionPositiveInteger(json.value(QStringLiteral("decisionTimeoutMs")));
    policy.maxHistoryTurns = decisionPositiveInteger(json.value(QStringLiteral("maxHistoryTurns")));
    policy.maxStateCharacters = decisionPositiveInteger(json.value(QStringLiteral("maxStateCharacters")));
    policy.ambiguityLowerBound = decisionUnitReal(json.value(QStringLiteral("ambiguityLowerBound")));
    policy.ambiguityUpperBound = decisionUnitReal(json.value(QStringLiteral("ambiguityUpperBound")));
    if (policy.ambiguityLowerBound > 0.5 || policy.ambiguityUpperBound < 0.5)
        decisionUnavailable();
    return policy;
}

QString DecisionConfiguration::responsesAdapter() {
    return QStringLiteral("openai-responses");
}

QString DecisionConfiguration::choiceAdapter() {
    return QStringLiteral("typesafe-dizidavuv");
}

QString DecisionConfiguration::relayDecisionPath() {
    return QStringLiteral("agent/relay/decision.ajax");
}

DecisionConfiguration DecisionConfiguration::fromJson(const JsonObject& json) {
    try {
        decisionRequireKeys(
            json,
            {QStringLiteral("revision"), QStringLiteral("adapter"), QStringLiteral("endpoint"),
             QStringLiteral("model"), QStringLiteral("routingPolicy"), QStringLiteral("transport"),
             QStringLiteral("configId"), QStringLiteral("connectionId")},
            {QStringLiteral("credential"), QStringLiteral("reasoningEffort"),
             QStringLiteral("responsesProfile"), QStringLiteral("pricingItemId")});
        DecisionConfiguration c;
        const JsonValue& adapter = json.value(QStringLiteral("adapter"));
        if (adapter != JsonValue(responsesAdapter()) && adapter != JsonValue(choiceAdapter()))
            decisionUnavailable();
        c._adapter = adapter.toString();
        if (decisionPresent(json, QStringLiteral("reasoningEffort")))
            c._reasoningEffort = decisionText(json.value(QStringLiteral("reasoningEffort")));
        if (c._adapter == responsesAdapter()) {
            const QString* profile = json.value(QStringLiteral("responsesProfile")).asString();
            if (!profile || !providerResponsesProfiles().fromName(*profile))
                decisionUnavailable();
            c._responsesProfile = *profile;
        } else if (decisionPresent(json, QStringLiteral("reasoningEffort")) ||
                   decisionPresent(json, QStringLiteral("responsesProfile"))) {
            decisionUnavailable();
        }
        const JsonValue& transport = json.value(QStringLiteral("transport"));
        const auto parsedTransport =
            transport.isString() ? providerTransports().fromCode(transport.toString()) : std::nullopt;
        if (!parsedTransport)
            decisionUnavailable();
        c._transport = *parsedTransport;

        c._endpoint = QUrl(decisionText(json.value(QStringLiteral("endpoint"))), QUrl::StrictMode);
        if (!c._endpoint.isValid())
            decisionUnavailable();
        if (c._transport == ProviderTransport::sessionRelay) {
            if (!ProviderRuntimeConfigurationSnapshot::isRelayEndpoint(c._endpoint, relayDecisionPath()) ||
                decisionPresent(json, QStringLiteral("credential")))
                decisionUnavailable();
        } else if (c._endpoint.scheme() != QLatin1StringView("https") || c._endpoint.host().isEmpty()) {
            decisionUnavailable();
        }
        if (!c._endpoint.userInfo().isEmpty() || c._endpoint.hasFragment())
            decisionUnavailable();
        if (c._transport == ProviderTransport::direct) {
            const JsonObject* credential = json.value(QStringLiteral("credential")).asObject();
            if (!credential)
                decisionUnavailable();
            decisionRequireKeys(
                *credential, {},
                {QStringLiteral("type"), QStringLiteral("token"), QStringLiteral("expiresAt")});
            if (credential->value(QStringLiteral("type")) != JsonValue(QStringLiteral("bearer")))
                decisionUnavailable();
            const QString token = decisionText(credential->value(QStringLiteral("token")));
            if (token.contains(u'\r') || token.contains(u'\n'))
                decisionUnavailable();
            std::optional<QDateTime> expiresAt;
            if (decisionPresent(*credential, QStringLiteral("expiresAt")))
                expiresAt = decisionUtcExpiry(decisionText(credential->value(QStringLiteral("expiresAt"))));
            c._credential = std::make_shared<const ProviderCredential>(
                ProviderCredential{QStringLiteral("bearer"), token, expiresAt});
        }
        c._revision = decisionText(json.value(QStringLiteral("revision")));
        c._model = decisionText(json.value(QStringLiteral("model")));
        const JsonObject* policy = json.value(QStringLiteral("routingPolicy")).asObject();
        if (!policy)
            decisionUnavailable();
        c._routingPolicy = DecisionRoutingPolicy::fromJson(*policy);
        decisionText(json.value(QStringLiteral("configId")));
        c._connectionId = decisionText(json.value(QStringLiteral("connectionId")));
        return c;
    } catch (const DecisionFailure&) {
        throw;
    } catch (...) {
        decisionUnavailable();
    }
}

bool DecisionConfiguration::usableAt(const QDateTime& instant) const {
    if (!_credential || !_credential->expiresAt)
        return true;
    return _credential->expiresAt->toUTC() > instant.toUTC();
}

QString DecisionRequest::stateJsonFor(const DecisionRoutingPolicy& policy) const {
    try {
        if (!stateBuilder)
            throw DecisionFailure(DecisionFailureKind::invalidState);
        return JsonWriter::write(stateBuilder(policy));
    } catch (...) {
        throw DecisionFailure(DecisionFailureKind::invalidState);
    }
}
