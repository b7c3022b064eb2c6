#pragma once

#include "utils/json_value.h"

// A request after restriction to what the Q offered at creation, with the refusals as issues.
struct QueryFieldCatalogRestriction {
    JsonObject arguments;
    JsonArray issues = {};  // each {"field", "code", "message"}
};

// The condition and sort observation a Q was created with. Later updates are restricted to it;
// only its option lists follow the current dictionaries.
class QueryFieldCatalogSnapshot {
public:
    static QueryFieldCatalogSnapshot capture(const JsonObject& observation);

    const JsonObject& observation() const { return _observation; }
    // The captured observation with the newer option lists of the captured conditions.
    JsonObject refresh(const JsonObject& newer) const;
    // Conditions, operators and sort fields not offered at creation are dropped with an issue.
    QueryFieldCatalogRestriction restrict(const JsonObject& request) const;

private:
    explicit QueryFieldCatalogSnapshot(JsonObject observation) : _observation(std::move(observation)) {}
    JsonObject _observation;
};
