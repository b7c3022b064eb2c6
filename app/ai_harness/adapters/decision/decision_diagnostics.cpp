#include "ai_harness/adapters/decision/decision_diagnostics.h"

#include "utils/app_clock.h"

#include <typeinfo>

namespace {

QString decisionDiagnosticsReason(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const DecisionFailure& e) {
        return decisionFailureKinds().name(e.kind());
    } catch (const std::exception& e) {
        return QString::fromLatin1(typeid(e).name());
    } catch (...) {
        return QStringLiteral("unknown");
    }
}

JsonValue decisionDiagnosticsOptional(const std::optional<QString>& text) {
    return text ? JsonValue(*text) : JsonValue(nullptr);
}

}  // namespace

DiagnosticDecisionConfigurationPort::DiagnosticDecisionConfigurationPort(
    std::shared_ptr<DecisionConfigurationPort> inner, AppClock& clock)
    : _inner(std::move(inner)), _clock(clock) {}

JsonObject DiagnosticDecisionConfigurationPort::successRecord(const DecisionConfiguration& configuration,
                                                              qint64 elapsedMs) {
    const auto& profile = configuration.responsesProfile();
    const bool effortless = profile && (*profile == u"deepseek" || *profile == u"bailian");
    const DecisionRoutingPolicy& policy = configuration.routingPolicy();
    JsonObject record;
    record.appendUnique(QStringLiteral("model"), configuration.model());
    record.appendUnique(QStringLiteral("adapter"), configuration.adapter());
    record.appendUnique(QStringLiteral("responsesProfile"), decisionDiagnosticsOptional(profile));
    record.appendUnique(
        QStringLiteral("reasoningEffort"),
        effortless ? JsonValue("none") : decisionDiagnosticsOptional(configuration.reasoningEffort()));
    record.appendUnique(QStringLiteral("budgetMs"), policy.decisionTimeoutMs);
    record.appendUnique(QStringLiteral("ambiguityLowerBound"), policy.ambiguityLowerBound);
    record.appendUnique(QStringLiteral("ambiguityUpperBound"), policy.ambiguityUpperBound);
    record.appendUnique(QStringLiteral("elapsedMs"), elapsedMs);
    return record;
}

QCoro::Task<DecisionConfiguration> DiagnosticDecisionConfigurationPort::load(
    const TurnCancellationToken& token) {
    const qint64 startedMs = _clock.elapsedMs();
    std::exception_ptr failure;
    try {
        auto loading = _inner->load(token);
        DecisionConfiguration configuration = co_await std::move(loading);
        _lastRecord = successRecord(configuration, _clock.elapsedMs() - startedMs);
        co_return configuration;
    } catch (...) {
        failure = std::current_exception();
    }
    _lastRecord = JsonObject{{QStringLiteral("reason"), decisionDiagnosticsReason(failure)},
                             {QStringLiteral("elapsedMs"), _clock.elapsedMs() - startedMs}};
    std::rethrow_exception(failure);
}

DiagnosticDecisionPort::DiagnosticDecisionPort(std::shared_ptr<DecisionPort> inner, AppClock& clock)
    : _inner(std::move(inner)), _clock(clock) {}

JsonObject DiagnosticDecisionPort::successRecord(const DecisionResult& result, qint64 elapsedMs) {
    JsonObject probabilities;
    for (const DecisionChoice choice : {DecisionChoice::continueCurrent, DecisionChoice::newWork})
        probabilities.appendUnique(decisionChoices().label(choice), result.probability(choice));
    JsonObject record;
    record.appendUnique(QStringLiteral("model"), result.model);
    record.appendUnique(QStringLiteral("choice"), decisionChoices().label(result.choice));
    record.appendUnique(QStringLiteral("route"), decisionChoices().code(result.choice));
    record.appendUnique(QStringLiteral("confidence"), result.confidence);
    record.appendUnique(QStringLiteral("ambiguityLowerBound"), result.routingPolicy.ambiguityLowerBound);
    record.appendUnique(QStringLiteral("ambiguityUpperBound"), result.routingPolicy.ambiguityUpperBound);
    record.appendUnique(QStringLiteral("probabilities"), std::move(probabilities));
    record.appendUnique(QStringLiteral("elapsedMs"), elapsedMs);
    return record;
}

JsonObject DiagnosticDecisionPort::failureRecord(const std::exception_ptr& failure, qint64 elapsedMs) {
    JsonObject record;
    record.appendUnique(QStringLiteral("reason"), decisionDiagnosticsReason(failure));
    try {
        std::rethrow_exception(failure);
    } catch (const DecisionFailure& e) {
        if (e.responseIssue()) {
            record.appendUnique(QStringLiteral("responseIssue"),
                                decisionResponseIssues().name(*e.responseIssue()));
            record.appendUnique(QStringLiteral("outputTokens"),
                                e.outputTokens() ? JsonValue(*e.outputTokens()) : JsonValue(nullptr));
            record.appendUnique(QStringLiteral("reasoningTokens"),
                                e.reasoningTokens() ? JsonValue(*e.reasoningTokens()) : JsonValue(nullptr));
        }
    } catch (...) {
    }
    record.appendUnique(QStringLiteral("elapsedMs"), elapsedMs);
    return record;
}

QCoro::Task<DecisionResult> DiagnosticDecisionPort::decide(DecisionRequest request,
                                                           const TurnCancellationToken& token) {
    const qint64 startedMs = _clock.elapsedMs();
    std::exception_ptr failure;
    try {
        auto deciding = _inner->decide(std::move(request), token);
        DecisionResult result = co_await std::move(deciding);
        _lastRecord = successRecord(result, _clock.elapsedMs() - startedMs);
        co_return result;
    } catch (...) {
        failure = std::current_exception();
    }
    _lastRecord = failureRecord(failure, _clock.elapsedMs() - startedMs);
    std::rethrow_exception(failure);
}
