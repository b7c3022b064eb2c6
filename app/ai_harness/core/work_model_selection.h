#pragma once

#include <QHash>
#include <QString>

// The model chosen for a work: offering, connection, adapter, model and reasoning effort.
struct WorkModelSelection {
    QString offeringId;
    QString connectionId;
    QString adapter;
    QString model;
    QString effort;  // may be empty

    bool hasReasoningEffort() const { return !effort.isEmpty(); }
    // Everything but the effort: a change here starts a new provider continuation.
    bool sameProviderIdentity(const WorkModelSelection& other) const {
        return offeringId == other.offeringId && connectionId == other.connectionId &&
               adapter == other.adapter && model == other.model;
    }

    bool operator==(const WorkModelSelection& other) const = default;
};

inline size_t qHash(const WorkModelSelection& s, size_t seed = 0) {
    return qHashMulti(seed, s.offeringId, s.connectionId, s.adapter, s.model, s.effort);
}
