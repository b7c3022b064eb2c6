#include "ai_harness/core/capability_execution_outcome.h"

CapabilityProjection::CapabilityProjection(JsonObject result,
                                           QList<MemoryDocumentReference> memoryDocumentReferences)
    : _result(std::move(result)), _memoryDocumentReferences(std::move(memoryDocumentReferences)) {}

CapabilityExecutionOutcome CapabilityExecutionOutcome::failure(
    const QString& code, std::optional<CapabilityArgumentIssue> argumentIssue, bool callWasRegistered,
    const std::optional<QString>& safeMessage) {
    CapabilityExecutionOutcome outcome;
    const QString normalized = HarnessFailureTaxonomy::normalizeCapabilityCode(code);
    outcome._code = normalized;
    if (safeMessage) {
        outcome._message = HarnessFailureTaxonomy::safeMessage(*safeMessage);
    } else {
        outcome._message = HarnessFailureTaxonomy::providerMessageFor(
            normalized, argumentIssue ? std::optional<QString>(argumentIssue->reason) : std::nullopt);
    }
    outcome._retryable = HarnessFailureTaxonomy::retryableFor(normalized);
    outcome._suggestedAction = HarnessFailureTaxonomy::actionFor(normalized);
    outcome._argumentIssue = std::move(argumentIssue);
    outcome._callWasRegistered = callWasRegistered;
    return outcome;
}

CapabilityExecutionOutcome CapabilityExecutionOutcome::success(CapabilityProjection projection) {
    CapabilityExecutionOutcome outcome;
    outcome._projection = std::move(projection);
    outcome._callWasRegistered = true;
    return outcome;
}

CapabilityExecutionOutcome CapabilityExecutionOutcome::fromFailure(const CapabilityFailure& failure) {
    return CapabilityExecutionOutcome::failure(failure.code(), failure.argumentIssue(), true,
                                               failure.message());
}

std::optional<CapabilityExecutionOutcome> CapabilityExecutionOutcome::fromStoredFailureOutput(
    const JsonObject& output) {
    if (output.size() != 1)
        return std::nullopt;
    const JsonObject* error = output.value(u"error").asObject();
    if (!error)
        return std::nullopt;
    const QString* code = error->value(u"code").asString();
    if (!code)
        return std::nullopt;
    const QString* message = error->value(u"message").asString();
    return CapabilityExecutionOutcome::failure(
        *code, CapabilityArgumentIssue::fromJson(error->value(u"argument_issue")), true,
        message ? std::optional<QString>(*message) : std::nullopt);
}

CapabilityExecutionOutcome CapabilityExecutionOutcome::published(const JsonObject& storedOutput,
                                                                 qint64 replaySequence) const {
    CapabilityExecutionOutcome copy = *this;
    copy._replaySequence = replaySequence;
    if (_projection)
        copy._projection = CapabilityProjection(storedOutput);
    return copy;
}

JsonObject CapabilityExecutionOutcome::providerOutput() const {
    if (_projection)
        return _projection->result();
    JsonObject error;
    error.appendUnique(QStringLiteral("code"), _code.value_or(QString()));
    error.appendUnique(QStringLiteral("message"), _message.value_or(QString()));
    error.appendUnique(QStringLiteral("retryable"), _retryable);
    error.appendUnique(QStringLiteral("suggested_action"), harnessFailureActionWireValue(_suggestedAction));
    if (_argumentIssue)
        error.appendUnique(QStringLiteral("argument_issue"), _argumentIssue->toJson());
    JsonObject output;
    output.appendUnique(QStringLiteral("error"), std::move(error));
    return output;
}
