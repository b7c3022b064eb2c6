#pragma once

#include "ai_harness/core/capability_failure.h"
#include "ai_harness/core/harness_failure_taxonomy.h"
#include "ai_harness/core/memory_document_reference.h"
#include "utils/json_value.h"

#include <QList>
#include <optional>

// The JSON result the model reads after a successful call.
class CapabilityProjection {
public:
    explicit CapabilityProjection(JsonObject result,
                                  QList<MemoryDocumentReference> memoryDocumentReferences = {});

    const JsonObject& result() const { return _result; }
    const QList<MemoryDocumentReference>& memoryDocumentReferences() const {
        return _memoryDocumentReferences;
    }

private:
    JsonObject _result;
    QList<MemoryDocumentReference> _memoryDocumentReferences;
};

// How one capability call ended: a projection on success, else a failure whose message,
// retry flag and suggested action come from the taxonomy.
class CapabilityExecutionOutcome {
public:
    // The code is normalised; the message is the safe form of `safeMessage` when given,
    // else the taxonomy's message for the code and the issue's reason.
    static CapabilityExecutionOutcome failure(
        const QString& code, std::optional<CapabilityArgumentIssue> argumentIssue = std::nullopt,
        bool callWasRegistered = false, const std::optional<QString>& safeMessage = std::nullopt);
    static CapabilityExecutionOutcome success(CapabilityProjection projection);
    // A thrown failure of a registered call: its code, issue and own message.
    static CapabilityExecutionOutcome fromFailure(const CapabilityFailure& failure);
    // Rebuilds a stored failure output {"error": {...}}; nullopt when the object is no failure
    // output. Retry flag and action come from the current table, never from the stored text.
    static std::optional<CapabilityExecutionOutcome> fromStoredFailureOutput(const JsonObject& output);

    bool isSuccess() const { return _projection.has_value(); }
    const std::optional<CapabilityProjection>& projection() const { return _projection; }
    std::optional<qint64> replaySequence() const { return _replaySequence; }
    const std::optional<QString>& code() const { return _code; }
    const std::optional<QString>& message() const { return _message; }
    const std::optional<CapabilityArgumentIssue>& argumentIssue() const { return _argumentIssue; }
    bool retryable() const { return _retryable; }
    HarnessFailureAction suggestedAction() const { return _suggestedAction; }
    bool callWasRegistered() const { return _callWasRegistered; }

    // A copy carrying the store's replay sequence; a success then holds the stored object
    // (without memory-document references), a failure keeps its fields.
    CapabilityExecutionOutcome published(const JsonObject& storedOutput, qint64 replaySequence) const;
    // The projection's result, or {"error": {"code", "message", "retryable", "suggested_action"
    // [, "argument_issue"]}}.
    JsonObject providerOutput() const;

private:
    CapabilityExecutionOutcome() = default;

    std::optional<CapabilityProjection> _projection;
    std::optional<qint64> _replaySequence;
    std::optional<QString> _code;
    std::optional<QString> _message;
    std::optional<CapabilityArgumentIssue> _argumentIssue;
    bool _retryable = false;
    HarnessFailureAction _suggestedAction = HarnessFailureAction::none;
    bool _callWasRegistered = false;
};
