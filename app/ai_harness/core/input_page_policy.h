#pragma once

#include "utils/json_value.h"

// A page request that passed its policy: offset at least 0, limit from 1 to the maximum.
struct InputPage {
    qint64 offset = 0;
    qint64 limit = 0;

    JsonObject toJson() const;  // {"offset", "limit"}
    bool operator==(const InputPage& other) const = default;
};

// How an operation lets the model page through a list with the tool argument "page".
class InputPagePolicy {
public:
    InputPagePolicy(qint64 defaultLimit, qint64 maximumLimit, bool aligned = false);

    qint64 defaultLimit() const { return _defaultLimit; }
    qint64 maximumLimit() const { return _maximumLimit; }
    // The offset must be a multiple of the limit (the server pages by page number).
    bool aligned() const { return _aligned; }
    // {"default_limit", "maximum_limit", "aligned"}: how the model is told about paging.
    JsonObject describe() const;

    // The page of the argument ("page" present or not). StateError "Invalid page registration"
    // for a policy that breaks its own rules; InputRejection for a bad page.
    InputPage parse(const JsonValue& page, bool present) const;
    // The 1-based page number of an aligned page.
    qint64 backendPage(const InputPage& page) const;
    // {"offset": offset + limit, "limit": limit}.
    JsonObject nextPage(const InputPage& page) const;

private:
    qint64 _defaultLimit;
    qint64 _maximumLimit;
    bool _aligned;
};
