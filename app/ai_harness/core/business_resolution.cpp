#include "ai_harness/core/business_resolution.h"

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
