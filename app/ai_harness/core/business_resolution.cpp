#include "ai_harness/core/business_resolution.h"

#include "utils/errors.h"

JsonValue detachedBusinessProjection(const JsonValue& value) {
    return value;
}

BusinessResolutionFailure::BusinessResolutionFailure(const QString& message)
    : std::runtime_error(message.toStdString()), _message(message) {}

BusinessCandidate::BusinessCandidate(QString identity, std::any sourceValue, QSet<QString> exactKeys,
                                     QString searchText, JsonObject projection, JsonObject label)
    : _identity(std::move(identity))
    , _sourceValue(std::move(sourceValue))
    , _exactKeys(std::move(exactKeys))
    , _searchText(std::move(searchText))
    , _projection(std::move(projection))
    , _label(std::move(label)) {
    if (_identity.isEmpty())
        throw StateError(QStringLiteral("Business candidate has no identity"));
}

BusinessResolvedValue BusinessResolvedValue::fromCandidate(const BusinessCandidate& candidate) {
    return {candidate.identity(), candidate.sourceValue(), candidate.projection(),
            JsonValue(candidate.label())};
}

std::optional<BusinessInputSelection> businessInputFor(
    const QList<BusinessInputEntry>& entries, const QString& field,
    const std::optional<BusinessInputSelection>& fallback) {
    for (const auto& entry : entries) {
        if (entry.field != field)
            continue;
        if (const auto* selection = std::get_if<BusinessInputSelection>(&entry.value))
            return *selection;
    }
    return fallback;
}

JsonObject BusinessSelectionIssue::toJson(const QString& field) const {
    JsonArray list;
    for (const JsonObject& candidate : candidates)
        list.append(candidate);
    JsonObject json;
    json.appendUnique(QStringLiteral("field"), field);
    json.appendUnique(QStringLiteral("code"), code);
    json.appendUnique(QStringLiteral("message"), message);
    json.appendUnique(QStringLiteral("candidates"), std::move(list));
    json.appendUnique(QStringLiteral("more"), more);
    return json;
}

BusinessSelectionResult BusinessSelectionResult::resolved(QString identity, JsonObject projection,
                                                          JsonValue label, std::any sourceValue) {
    BusinessSelectionResult result;
    result.status = BusinessSelectionStatus::resolved;
    result.identity = std::move(identity);
    result.projection = std::move(projection);
    result.label = std::move(label);
    result.sourceValue = std::move(sourceValue);
    return result;
}

BusinessSelectionResult BusinessSelectionResult::cleared() {
    BusinessSelectionResult result;
    result.status = BusinessSelectionStatus::cleared;
    return result;
}

BusinessSelectionResult BusinessSelectionResult::unresolved(BusinessSelectionIssue issue) {
    BusinessSelectionResult result;
    result.status = BusinessSelectionStatus::unresolved;
    result.issue = std::move(issue);
    return result;
}
