#pragma once

#include "utils/json_value.h"

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QString>
#include <any>
#include <functional>
#include <optional>
#include <stdexcept>
#include <variant>

// The values that pass between input parsing and the business resolution service, which turns
// a business name, code or reference into one current object of the tenant.

// A deep, immutable copy of a JSON-like value. Values of the project JSON type are copied by
// value and detach on write, and the type admits no cycle, no non-text key and no non-finite
// number, so the copy itself is all that detaching needs to do here.
JsonValue detachedBusinessProjection(const JsonValue& value);

// Raised by resolvers and the resolution service when a source cannot answer; the message is
// English, for logs.
class BusinessResolutionFailure : public std::runtime_error {
public:
    explicit BusinessResolutionFailure(const QString& message);
    const QString& message() const { return _message; }

private:
    QString _message;
};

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

// One business object offered for a selection.
class BusinessCandidate {
public:
    // StateError "Business candidate has no identity" for an empty identity.
    BusinessCandidate(QString identity, std::any sourceValue, QSet<QString> exactKeys, QString searchText,
                      JsonObject projection, JsonObject label);

    const QString& identity() const { return _identity; }
    const std::any& sourceValue() const { return _sourceValue; }
    const QSet<QString>& exactKeys() const { return _exactKeys; }
    const QString& searchText() const { return _searchText; }
    const JsonObject& projection() const { return _projection; }
    const JsonObject& label() const { return _label; }

private:
    QString _identity;
    std::any _sourceValue;
    QSet<QString> _exactKeys;
    QString _searchText;
    JsonObject _projection;
    JsonObject _label;
};

struct BusinessCandidatePage {
    QList<BusinessCandidate> choices;
    bool more = false;
};

// The business object finally chosen.
struct BusinessResolvedValue {
    QString identity;
    std::any sourceValue;
    JsonObject projection;
    JsonValue label;

    static BusinessResolvedValue fromCandidate(const BusinessCandidate& candidate);
};

struct BusinessDiscoveryMatch {
    BusinessCandidate candidate;
    std::optional<QString> exactText;  // only when exactly one candidate matched exactly
    bool ambiguous = false;            // several candidates matched exactly
};

struct BusinessDiscoveryPage {
    QList<BusinessDiscoveryMatch> matches;
    bool more = false;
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

    bool contains(const BusinessCandidate& candidate) const {
        return (!allowedIdentities || allowedIdentities->contains(candidate.identity())) &&
               (!acceptsSource || acceptsSource(candidate.sourceValue()));
    }
};

// The source of one kind of business object.
class BusinessResolver {
public:
    virtual ~BusinessResolver() = default;
    // The candidates offered now; BusinessResolutionFailure when the source is not ready.
    virtual QList<BusinessCandidate> currentSnapshot() = 0;
    virtual std::optional<BusinessCandidate> currentInput(const QString& identity) = 0;
    // The candidate of a stored identity, also when no longer current; BusinessResolutionFailure
    // for an empty or unresolvable identity.
    virtual QCoro::Task<BusinessCandidate> resolveExisting(const QString& identity) = 0;
    // The candidate's source is the very object the resolver holds for its identity now.
    virtual bool isCurrentSource(const BusinessCandidate& candidate) = 0;
};

// The "value" of the first entry {"field", "value"} for `field` that holds a reference selection.
struct BusinessInputEntry {
    QString field;
    std::variant<JsonValue, BusinessInputSelection> value;
};
std::optional<BusinessInputSelection> businessInputFor(const QList<BusinessInputEntry>& entries,
                                                       const QString& field,
                                                       const std::optional<BusinessInputSelection>& fallback);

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
    // The current object of that kind with this identity, if it is still current.
    virtual std::optional<BusinessSelectionResult> currentByIdentity(const BusinessResolverKey& key,
                                                                     const QString& identity) = 0;
};
