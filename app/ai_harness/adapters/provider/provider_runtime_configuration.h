#pragma once

#include "ai_harness/core/work_model_selection.h"
#include "utils/enum_table.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <exception>
#include <memory>
#include <optional>

// How a connection reaches the provider. Wire names: "direct", "session_relay".
enum class ProviderTransport { direct, sessionRelay };
const EnumTable<ProviderTransport, QString>& providerTransports();

// Wire names: "previous_response_id", "full_context".
enum class ProviderContextSubmissionStrategy { previousResponseId, fullContext };
const EnumTable<ProviderContextSubmissionStrategy, QString>& providerContextSubmissionStrategies();
// FormatException "provider_not_configured" for any other name.
ProviderContextSubmissionStrategy parseProviderContextSubmissionStrategy(const QString& name);

// The provider dialect; the wire name is the value's own name.
enum class ProviderResponsesProfile { openai, deepseek, bailian };
const EnumTable<ProviderResponsesProfile>& providerResponsesProfiles();
ProviderResponsesProfile parseProviderResponsesProfile(const QString& name);

struct ProviderCredential {
    QString type;   // "bearer"
    QString token;  // secret: never logged in the clear
    std::optional<QDateTime> expiresAt = {};

    // An expiry written in UTC with "Z", down to nine fractional digits, naming a real date
    // ("2026-02-30T00:00:00Z" is none); none for any other text.
    static std::optional<QDateTime> strictUtcExpiry(const QString& text);
};

// Why the provider configuration cannot be had: a code and the Chinese text shown.
class ProviderRuntimeConfigurationFailure : public std::exception {
public:
    ProviderRuntimeConfigurationFailure(QString code, QString message);
    const QString& code() const { return _code; }
    const QString& message() const { return _message; }
    const char* what() const noexcept override { return _what.constData(); }
    // "provider_not_configured" "当前企业未配置可用的 AI Provider。"
    static ProviderRuntimeConfigurationFailure notConfigured();

private:
    QString _code;
    QString _message;
    QByteArray _what;
};

struct ProviderConnection {
    QString id;
    QString adapter;  // "openai-responses"
    QUrl endpoint;    // direct: the provider's https URL; relay: the relay path
    std::shared_ptr<const ProviderCredential> credential;  // none for a relay
    ProviderTransport transport = ProviderTransport::direct;
};

// One model offering a user may choose.
struct AllowedProviderModel {
    QString id;
    QString connectionId;
    QString model;
    QString providerDisplayName;
    QString displayName;
    QString tier;
    QString defaultReasoningEffort;
    QStringList allowedReasoningEfforts;
    ProviderContextSubmissionStrategy contextSubmissionStrategy =
        ProviderContextSubmissionStrategy::fullContext;
    bool toolCalling = false;
    bool parallelToolCalling = false;
    bool usage = false;
    qint64 contextBudgetTokens = 0;
    bool contextCompactionEnabled = false;
    ProviderResponsesProfile responsesProfile = ProviderResponsesProfile::openai;
};

// What the model picker offers.
class ProviderSelectionCatalog {
public:
    ProviderSelectionCatalog(WorkModelSelection defaultSelection, QList<AllowedProviderModel> offerings);

    const WorkModelSelection& defaultSelection() const { return _defaultSelection; }
    const QList<AllowedProviderModel>& offerings() const { return _offerings; }
    std::optional<AllowedProviderModel> offering(const QString& id) const;
    // An unknown offering gives the default selection unchanged.
    WorkModelSelection selectionFor(const QString& offeringId, const QString& effort) const;
    // A stored selection repaired against the current offerings.
    WorkModelSelection fallback(const WorkModelSelection& stored) const;

private:
    WorkModelSelection _defaultSelection;
    QList<AllowedProviderModel> _offerings;
};

// The validated provider configuration of one tenant. Only the validating constructor makes
// one; a half-valid configuration is never kept.
class ProviderRuntimeConfigurationSnapshot {
public:
    // "agent/relay/responses.ajax"
    static QString relayResponsesPath();

    // FormatException "provider_not_configured" on the first rule that fails.
    ProviderRuntimeConfigurationSnapshot(QString revision, qint64 maxSubagentDepth, QString defaultOfferingId,
                                         QList<ProviderConnection> connections,
                                         QList<AllowedProviderModel> offerings);

    const QString& revision() const { return _revision; }
    qint64 maxSubagentDepth() const { return _maxSubagentDepth; }
    const QString& defaultOfferingId() const { return _defaultOfferingId; }
    const QList<ProviderConnection>& connections() const { return _connections; }
    const QList<AllowedProviderModel>& offerings() const { return _offerings; }

    std::optional<ProviderConnection> connection(const QString& id) const;
    std::optional<AllowedProviderModel> offering(const QString& id) const;
    bool permits(const WorkModelSelection& selection) const;
    // FormatException "provider_not_configured" when the selection is not permitted.
    ProviderConnection connectionFor(const WorkModelSelection& selection) const;
    std::optional<QString> executionFingerprint(const WorkModelSelection& selection) const;
    bool executionCompatibleWith(const ProviderRuntimeConfigurationSnapshot& other,
                                 const WorkModelSelection& selection) const;
    // FormatException "provider_not_configured" for an unknown offering.
    WorkModelSelection selectionFor(const QString& offeringId,
                                    const std::optional<QString>& effort = std::nullopt) const;
    WorkModelSelection defaultSelection() const;
    ProviderSelectionCatalog selectionCatalog() const;
    // Some credential expires within 60 s of `time` (exactly 60 s counts).
    bool expiresWithin(const QDateTime& time) const;

    // No scheme, authority, query or fragment, and the path is the relay path or "/" + it.
    static bool isRelayEndpoint(const QUrl& uri, const QString& relayPath);

private:
    QString _revision;
    qint64 _maxSubagentDepth;
    QString _defaultOfferingId;
    QList<ProviderConnection> _connections;
    QList<AllowedProviderModel> _offerings;
};
