#pragma once

#include "ai_harness/adapters/provider/provider_runtime_configuration.h"
#include "utils/enum_table.h"
#include "utils/json_value.h"

#include <QDateTime>
#include <QString>
#include <QUrl>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

enum class DecisionFailureKind {
    cancelled,
    staleContext,
    unavailable,
    notConfigured,
    unauthorized,
    forbidden,
    timeout,
    invalidResponse,
    invalidState,
};
const EnumTable<DecisionFailureKind>& decisionFailureKinds();

// Why a responses-style decision answer was refused.
enum class DecisionResponseIssue {
    incompleteResponse,
    invalidEnvelope,
    invalidMessage,
    invalidProbability,
    invalidRequestId,
    invalidUsage,
    missingProbability,
    outputLimit,
    providerFailed,
};
const EnumTable<DecisionResponseIssue>& decisionResponseIssues();

// Every failure of a decision operation; its text is "decision_" and the kind's name.
class DecisionFailure : public std::exception {
public:
    explicit DecisionFailure(DecisionFailureKind kind,
                             std::optional<DecisionResponseIssue> issue = std::nullopt,
                             std::optional<qint64> outputTokens = std::nullopt,
                             std::optional<qint64> reasoningTokens = std::nullopt);

    DecisionFailureKind kind() const { return _kind; }
    const std::optional<DecisionResponseIssue>& responseIssue() const { return _issue; }
    const std::optional<qint64>& outputTokens() const { return _outputTokens; }
    const std::optional<qint64>& reasoningTokens() const { return _reasoningTokens; }
    QString toString() const;
    const char* what() const noexcept override { return _what.constData(); }

private:
    DecisionFailureKind _kind;
    std::optional<DecisionResponseIssue> _issue;
    std::optional<qint64> _outputTokens;
    std::optional<qint64> _reasoningTokens;
    QByteArray _what;
};

// Budget, history and ambiguity limits of input routing, as the server configures them.
struct DecisionRoutingPolicy {
    qint64 decisionTimeoutMs = 0;
    qint64 maxHistoryTurns = 0;
    qint64 maxStateCharacters = 0;
    double ambiguityLowerBound = 0;
    double ambiguityUpperBound = 0;

    // DecisionFailure unavailable on any defect; the client supplies no defaults.
    static DecisionRoutingPolicy fromJson(const JsonObject& json);
    bool operator==(const DecisionRoutingPolicy& other) const = default;
};

// The decision service the server configured for the tenant. The credential's token is a
// secret: held in memory only.
class DecisionConfiguration {
public:
    // "openai-responses" or "typesafe-dizidavuv".
    static QString responsesAdapter();
    static QString choiceAdapter();
    // "agent/relay/decision.ajax"
    static QString relayDecisionPath();

    // DecisionFailure unavailable on any defect.
    static DecisionConfiguration fromJson(const JsonObject& json);

    const QString& revision() const { return _revision; }
    const QString& model() const { return _model; }
    const QString& adapter() const { return _adapter; }
    const std::optional<QString>& reasoningEffort() const { return _reasoningEffort; }
    const std::optional<QString>& responsesProfile() const { return _responsesProfile; }
    const QUrl& endpoint() const { return _endpoint; }
    const std::shared_ptr<const ProviderCredential>& credential() const { return _credential; }
    ProviderTransport transport() const { return _transport; }
    const QString& connectionId() const { return _connectionId; }
    const DecisionRoutingPolicy& routingPolicy() const { return _routingPolicy; }

    // No credential, no expiry, or an expiry strictly after `instant`.
    bool usableAt(const QDateTime& instant) const;

private:
    DecisionConfiguration() = default;

    QString _revision;
    QString _model;
    QString _adapter;
    std::optional<QString> _reasoningEffort;
    std::optional<QString> _responsesProfile;
    QUrl _endpoint;
    std::shared_ptr<const ProviderCredential> _credential;
    ProviderTransport _transport = ProviderTransport::direct;
    QString _connectionId;
    DecisionRoutingPolicy _routingPolicy;
};

// code: the route name ("continue_current", "new_work"); label: the answer text ("是", "否").
enum class DecisionChoice { continueCurrent, newWork };
const EnumTable<DecisionChoice, QString>& decisionChoices();

struct DecisionResult {
    DecisionChoice choice = DecisionChoice::newWork;
    double continueProbability = 0;  // probability of continueCurrent
    double newWorkProbability = 0;   // probability of newWork
    double confidence = 0;           // the probability behind the choice
    QString clientInputId;
    QString configurationRevision;
    QString model;
    DecisionRoutingPolicy routingPolicy;

    double probability(DecisionChoice of) const {
        return of == DecisionChoice::continueCurrent ? continueProbability : newWorkProbability;
    }
};

// Who asks: the routing's storage partition and the message being routed.
struct DecisionRequest {
    QString userId;
    QString tenantId;
    QString clientInstanceId;
    QString clientInputId;
    std::optional<QString> currentWorkId;
    std::optional<QString> currentTurnId;
    // The decision state for a policy; built by the input routing.
    std::function<JsonObject(const DecisionRoutingPolicy&)> stateBuilder;

    // The state as JSON text; DecisionFailure invalidState when it cannot be built.
    QString stateJsonFor(const DecisionRoutingPolicy& policy) const;
};
