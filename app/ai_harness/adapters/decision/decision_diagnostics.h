#pragma once

#include "ai_harness/adapters/decision/decision_ports.h"
#include "utils/json_value.h"

#include <exception>
#include <memory>
#include <optional>

class AppClock;

// Measures configuration loads and assembles a record of each (no credential, no user text).
// The records go to no sink; results and failures pass through unchanged.
class DiagnosticDecisionConfigurationPort : public DecisionConfigurationPort {
public:
    DiagnosticDecisionConfigurationPort(std::shared_ptr<DecisionConfigurationPort> inner, AppClock& clock);
    QCoro::Task<DecisionConfiguration> load(const TurnCancellationToken& token) override;

    // The record of the last load: "model", "adapter", "responsesProfile", "reasoningEffort",
    // "budgetMs", "ambiguityLowerBound", "ambiguityUpperBound", "elapsedMs"; or "reason" and
    // "elapsedMs" after a failure.
    const std::optional<JsonObject>& lastRecord() const { return _lastRecord; }

    static JsonObject successRecord(const DecisionConfiguration& configuration, qint64 elapsedMs);

private:
    std::shared_ptr<DecisionConfigurationPort> _inner;
    AppClock& _clock;
    std::optional<JsonObject> _lastRecord;
};

// The same around decisions.
class DiagnosticDecisionPort : public DecisionPort {
public:
    DiagnosticDecisionPort(std::shared_ptr<DecisionPort> inner, AppClock& clock);
    QCoro::Task<DecisionResult> decide(DecisionRequest request, const TurnCancellationToken& token) override;

    // "model", "choice", "route", "confidence", "ambiguityLowerBound", "ambiguityUpperBound",
    // "probabilities", "elapsedMs"; or "reason" [, "responseIssue", "outputTokens",
    // "reasoningTokens"] and "elapsedMs".
    const std::optional<JsonObject>& lastRecord() const { return _lastRecord; }

    static JsonObject successRecord(const DecisionResult& result, qint64 elapsedMs);
    // The kind's name of a DecisionFailure, else the error's type name.
    static JsonObject failureRecord(const std::exception_ptr& failure, qint64 elapsedMs);

private:
    std::shared_ptr<DecisionPort> _inner;
    AppClock& _clock;
    std::optional<JsonObject> _lastRecord;
};
