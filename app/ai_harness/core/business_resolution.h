#pragma once

#include "utils/json_value.h"

#include <QList>
#include <QSet>
#include <QString>
#include <any>
#include <functional>
#include <optional>
#include <variant>

// The values that pass between input parsing and the business resolution service, which turns
// a business name, code or reference into one current object of the tenant.

// Names a kind of business object ("product", "customer", "factory-area", ...).
struct BusinessResolverKey {
    QString name;

    bool operator==(const BusinessResolverKey& other) const = default;
};
inline size_t qHash(const BusinessResolverKey& key, size_t seed = 0) {
    return qHash(key.name, seed);
}

// What a business field hands to the resolution session when the model gave a published
// reference: the reference text and the operand the reference store holds for it.
struct BusinessInputSelection {
    QString reference;
    JsonValue target;
};

// Why a field is not resolved; sent to the model.
struct BusinessSelectionIssue {
    QString code;  // "not_found", "ambiguous" or "cache_unavailable"
    QString message;
    QList<JsonObject> candidates;
    bool more = false;

    // {"field", "code", "message", "candidates", "more"}.
    JsonObject toJson(const QString& field) const;
};

enum class BusinessSelectionStatus { resolved, cleared, unresolved };

// The outcome of resolving one field. Identity, projection, label and source value are set only
// when resolved; the issue only when unresolved.
struct BusinessSelectionResult {
    BusinessSelectionStatus status = BusinessSelectionStatus::unresolved;
    QString identity;
    JsonObject projection;
    JsonValue label;
    std::any sourceValue;  // the record the resolver read; opaque here
    std::optional<BusinessSelectionIssue> issue;

    static BusinessSelectionResult resolved(QString identity, JsonObject projection, JsonValue label,
                                            std::any sourceValue);
    static BusinessSelectionResult cleared();
    static BusinessSelectionResult unresolved(BusinessSelectionIssue issue);
};

// The restriction of candidates for one field; absent members allow everything.
struct BusinessCandidateScope {
    std::optional<QSet<QString>> allowedIdentities;
    std::function<bool(const std::any& sourceValue)> acceptsSource;
};

// A text the model gave (a name or a code), or a selection made from a published reference.
using BusinessSelectionInput = std::variant<QString, BusinessInputSelection>;

// The resolution session of one work (implemented by the business resolution adapters).
class BusinessResolutionSession {
public:
    virtual ~BusinessResolutionSession() = default;
    // Selects the current object of that kind. A stale or out-of-scope reference throws a
    // CapabilityFailure; a blank text with `blankMeansCleared` gives a cleared result.
    virtual BusinessSelectionResult selectCurrent(const BusinessResolverKey& key,
                                                  const BusinessSelectionInput& value,
                                                  const BusinessCandidateScope& scope,
                                                  bool blankMeansCleared) = 0;
};
