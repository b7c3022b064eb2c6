#include "ai_harness/adapters/provider/provider_runtime_configuration.h"

#include "utils/anchored_regex.h"
#include "utils/errors.h"
#include "utils/json_value.h"
#include "utils/json_writer.h"

#include <QRegularExpression>
#include <QSet>
#include <QTimeZone>

namespace {

[[noreturn]] void providerRuntimeConfigurationNotConfigured() {
    throw FormatException(QStringLiteral("provider_not_configured"));
}

void providerRuntimeConfigurationRequire(bool condition) {
    if (!condition)
        providerRuntimeConfigurationNotConfigured();
}

bool providerRuntimeConfigurationBlank(const QString& text) {
    return text.trimmed().isEmpty();
}

bool providerRuntimeConfigurationIsUtc(const QDateTime& time) {
    // Qt::UTC, or a zone that is UTC itself (not merely an offset of zero).
    return time.isValid() && (time.timeSpec() == Qt::UTC ||
                              (time.timeSpec() == Qt::TimeZone && time.timeZone() == QTimeZone::utc()));
}

}  // namespace

const EnumTable<ProviderTransport, QString>& providerTransports() {
    static const EnumTable<ProviderTransport, QString> table{
        {ProviderTransport::direct, QStringLiteral("direct"), QStringLiteral("direct"), QString()},
        {ProviderTransport::sessionRelay, QStringLiteral("sessionRelay"), QStringLiteral("session_relay"),
         QString()},
    };
    return table;
}

const EnumTable<ProviderContextSubmissionStrategy, QString>& providerContextSubmissionStrategies() {
    static const EnumTable<ProviderContextSubmissionStrategy, QString> table{
        {ProviderContextSubmissionStrategy::previousResponseId, QStringLiteral("previousResponseId"),
         QStringLiteral("previous_response_id"), QString()},
        {ProviderContextSubmissionStrategy::fullContext, QStringLiteral("fullContext"),
         QStringLiteral("full_context"), QString()},
    };
    return table;
}

ProviderContextSubmissionStrategy parseProviderContextSubmissionStrategy(const QString& name) {
    const auto value = providerContextSubmissionStrategies().fromCode(name);
    if (!value)
        providerRuntimeConfigurationNotConfigured();
    return *value;
}

const EnumTable<ProviderResponsesProfile>& providerResponsesProfiles() {
    static const EnumTable<ProviderResponsesProfile> table{
        {ProviderResponsesProfile::openai, QStringLiteral("openai"), 0, QString()},
        {ProviderResponsesProfile::deepseek, QStringLiteral("deepseek"), 1, QString()},
        {ProviderResponsesProfile::bailian, QStringLiteral("bailian"), 2, QString()},
    };
    return table;
}

ProviderResponsesProfile parseProviderResponsesProfile(const QString& name) {
    const auto value = providerResponsesProfiles().fromName(name);
    if (!value)
        providerRuntimeConfigurationNotConfigured();
    return *value;
}

ProviderSelectionCatalog::ProviderSelectionCatalog(WorkModelSelection defaultSelection,
                                                   QList<AllowedProviderModel> offerings)
    : _defaultSelection(std::move(defaultSelection)), _offerings(std::move(offerings)) {}

std::optional<AllowedProviderModel> ProviderSelectionCatalog::offering(const QString& id) const {
    for (const auto& offering : _offerings) {
        if (offering.id == id)
            return offering;
    }
    return std::nullopt;
}

WorkModelSelection ProviderSelectionCatalog::selectionFor(const QString& offeringId,
                                                          const QString& effort) const {
    const auto found = offering(offeringId);
    if (!found)
        return _defaultSelection;
    return WorkModelSelection{found->id, found->connectionId, _defaultSelection.adapter, found->model,
                              effort};
}

WorkModelSelection ProviderSelectionCatalog::fallback(const WorkModelSelection& stored) const {
    const auto found = offering(stored.offeringId);
    if (!found)
        return stored;
    if (found->allowedReasoningEfforts.isEmpty())
        return selectionFor(found->id, QString());
    if (!found->allowedReasoningEfforts.contains(stored.effort))
        return selectionFor(found->id, found->defaultReasoningEffort);
    return stored;
}

ProviderRuntimeConfigurationSnapshot::ProviderRuntimeConfigurationSnapshot(
    QString revision, qint64 maxSubagentDepth, QString defaultOfferingId,
    QList<ProviderConnection> connections, QList<AllowedProviderModel> offerings)
    : _revision(std::move(revision))
    , _maxSubagentDepth(maxSubagentDepth)
    , _defaultOfferingId(std::move(defaultOfferingId))
    , _connections(std::move(connections))
    , _offerings(std::move(offerings)) {
    providerRuntimeConfigurationRequire(_maxSubagentDepth >= 0);
    providerRuntimeConfigurationRequire(!providerRuntimeConfigurationBlank(_revision));
    providerRuntimeConfigurationRequire(!providerRuntimeConfigurationBlank(_defaultOfferingId));
    providerRuntimeConfigurationRequire(!_connections.isEmpty() && !_offerings.isEmpty());

    QSet<QString> connectionIds;
    for (const auto& connection : std::as_const(_connections)) {
        providerRuntimeConfigurationRequire(!providerRuntimeConfigurationBlank(connection.id));
        providerRuntimeConfigurationRequire(!connectionIds.contains(connection.id));
        connectionIds.insert(connection.id);
        providerRuntimeConfigurationRequire(connection.adapter == u"openai-responses");
        if (connection.transport == ProviderTransport::sessionRelay) {
            providerRuntimeConfigurationRequire(isRelayEndpoint(connection.endpoint, relayResponsesPath()));
            providerRuntimeConfigurationRequire(!connection.credential);
        } else {
            providerRuntimeConfigurationRequire(connection.endpoint.scheme().toLower() == u"https" &&
                                                !connection.endpoint.host().isEmpty());
            providerRuntimeConfigurationRequire(connection.credential != nullptr);
            const ProviderCredential& credential = *connection.credential;
            providerRuntimeConfigurationRequire(credential.type == u"bearer");
            providerRuntimeConfigurationRequire(!providerRuntimeConfigurationBlank(credential.token));
            providerRuntimeConfigurationRequire(!credential.token.contains(QLatin1Char('\r')) &&
                                                !credential.token.contains(QLatin1Char('\n')));
        }
        providerRuntimeConfigurationRequire(connection.endpoint.userInfo().isEmpty() &&
                                            !connection.endpoint.hasFragment());
        if (connection.credential && connection.credential->expiresAt)
            providerRuntimeConfigurationRequire(
                providerRuntimeConfigurationIsUtc(*connection.credential->expiresAt));
    }

    QSet<QString> offeringIds;
    for (const auto& offering : std::as_const(_offerings)) {
        providerRuntimeConfigurationRequire(!providerRuntimeConfigurationBlank(offering.id));
        providerRuntimeConfigurationRequire(!offeringIds.contains(offering.id));
        offeringIds.insert(offering.id);
        providerRuntimeConfigurationRequire(connectionIds.contains(offering.connectionId));
        providerRuntimeConfigurationRequire(
            !providerRuntimeConfigurationBlank(offering.model) &&
            !providerRuntimeConfigurationBlank(offering.displayName) &&
            !providerRuntimeConfigurationBlank(offering.providerDisplayName) &&
            !providerRuntimeConfigurationBlank(offering.tier));
        if (!offering.allowedReasoningEfforts.isEmpty()) {
            providerRuntimeConfigurationRequire(
                !providerRuntimeConfigurationBlank(offering.defaultReasoningEffort));
            QSet<QString> efforts;
            for (const auto& effort : offering.allowedReasoningEfforts) {
                providerRuntimeConfigurationRequire(!providerRuntimeConfigurationBlank(effort));
                providerRuntimeConfigurationRequire(!efforts.contains(effort));
                efforts.insert(effort);
            }
            providerRuntimeConfigurationRequire(efforts.contains(offering.defaultReasoningEffort));
        } else {
            providerRuntimeConfigurationRequire(offering.defaultReasoningEffort.isEmpty());
        }
        providerRuntimeConfigurationRequire(offering.responsesProfile == ProviderResponsesProfile::openai ||
                                            offering.contextSubmissionStrategy ==
                                                ProviderContextSubmissionStrategy::fullContext);
        providerRuntimeConfigurationRequire(offering.contextBudgetTokens > 0);
    }
    providerRuntimeConfigurationRequire(offeringIds.contains(_defaultOfferingId));
}

std::optional<ProviderConnection> ProviderRuntimeConfigurationSnapshot::connection(const QString& id) const {
    for (const auto& connection : _connections) {
        if (connection.id == id)
            return connection;
    }
    return std::nullopt;
}

std::optional<AllowedProviderModel> ProviderRuntimeConfigurationSnapshot::offering(const QString& id) const {
    for (const auto& offering : _offerings) {
        if (offering.id == id)
            return offering;
    }
    return std::nullopt;
}

bool ProviderRuntimeConfigurationSnapshot::permits(const WorkModelSelection& selection) const {
    const auto offering = this->offering(selection.offeringId);
    const auto connection = this->connection(selection.connectionId);
    if (!offering || !connection)
        return false;
    if (offering->connectionId != connection->id || selection.adapter != connection->adapter ||
        selection.model != offering->model)
        return false;
    if (!offering->allowedReasoningEfforts.isEmpty())
        return offering->allowedReasoningEfforts.contains(selection.effort);
    return selection.effort.isEmpty();
}

ProviderConnection ProviderRuntimeConfigurationSnapshot::connectionFor(
    const WorkModelSelection& selection) const {
    const auto found = connection(selection.connectionId);
    if (!found || !permits(selection))
        providerRuntimeConfigurationNotConfigured();
    return *found;
}

std::optional<QString> ProviderRuntimeConfigurationSnapshot::executionFingerprint(
    const WorkModelSelection& selection) const {
    if (!permits(selection))
        return std::nullopt;
    const auto offering = *this->offering(selection.offeringId);
    const auto connection = *this->connection(selection.connectionId);
    const JsonArray parts{
        selection.offeringId,
        selection.connectionId,
        selection.adapter,
        selection.model,
        selection.effort,
        connection.endpoint.toString(QUrl::FullyEncoded),
        providerTransports().name(connection.transport),
        providerContextSubmissionStrategies().code(offering.contextSubmissionStrategy),
        providerResponsesProfiles().name(offering.responsesProfile),
        offering.toolCalling,
        offering.parallelToolCalling,
        offering.usage,
    };
    return JsonWriter::write(parts);
}

bool ProviderRuntimeConfigurationSnapshot::executionCompatibleWith(
    const ProviderRuntimeConfigurationSnapshot& other, const WorkModelSelection& selection) const {
    const auto mine = executionFingerprint(selection);
    return mine && mine == other.executionFingerprint(selection);
}

WorkModelSelection ProviderRuntimeConfigurationSnapshot::selectionFor(
    const QString& offeringId, const std::optional<QString>& effort) const {
    const auto offering = this->offering(offeringId);
    if (!offering)
        providerRuntimeConfigurationNotConfigured();
    const auto connection = *this->connection(offering->connectionId);
    return WorkModelSelection{offering->id, connection.id, connection.adapter, offering->model,
                              effort.value_or(offering->defaultReasoningEffort)};
}

WorkModelSelection ProviderRuntimeConfigurationSnapshot::defaultSelection() const {
    return selectionFor(_defaultOfferingId);
}

ProviderSelectionCatalog ProviderRuntimeConfigurationSnapshot::selectionCatalog() const {
    return ProviderSelectionCatalog(defaultSelection(), _offerings);
}

bool ProviderRuntimeConfigurationSnapshot::expiresWithin(const QDateTime& time) const {
    const QDateTime limit = time.toUTC().addSecs(60);
    for (const auto& connection : _connections) {
        if (connection.credential && connection.credential->expiresAt &&
            *connection.credential->expiresAt <= limit)
            return true;
    }
    return false;
}

QString ProviderRuntimeConfigurationSnapshot::relayResponsesPath() {
    return QStringLiteral("agent/relay/responses.ajax");
}

bool ProviderRuntimeConfigurationSnapshot::isRelayEndpoint(const QUrl& uri, const QString& relayPath) {
    if (!uri.isValid() || !uri.scheme().isEmpty() || !uri.authority().isEmpty() || uri.hasQuery() ||
        uri.hasFragment())
        return false;
    const QString path = uri.path();
    return path == relayPath || path == QStringLiteral("/") + relayPath;
}

std::optional<QDateTime> ProviderCredential::strictUtcExpiry(const QString& text) {
    const QRegularExpression form =
        anchoredRegex(QStringLiteral("\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(?:\\.(\\d{1,9}))?Z"));
    const auto match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    QDateTime instant = QDateTime::fromString(text.left(19) + u'Z', Qt::ISODate);
    if (!instant.isValid() || instant.timeSpec() != Qt::UTC ||
        instant.toString(Qt::ISODate).left(19) != text.left(19))
        return std::nullopt;
    const QString fraction = match.captured(1);
    if (!fraction.isEmpty())
        instant = instant.addMSecs(QString(fraction + QStringLiteral("00")).left(3).toInt());
    return instant;
}

ProviderRuntimeConfigurationFailure::ProviderRuntimeConfigurationFailure(QString code, QString message)
    : _code(std::move(code)), _message(std::move(message)), _what(_code.toUtf8()) {}

ProviderRuntimeConfigurationFailure ProviderRuntimeConfigurationFailure::notConfigured() {
    return ProviderRuntimeConfigurationFailure(QStringLiteral("provider_not_configured"),
                                               QStringLiteral("当前企业未配置可用的 AI Provider。"));
}
