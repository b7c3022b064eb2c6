#pragma once

#include "ai_harness/core/input_page_policy.h"
#include "utils/enum_table.h"

#include <QString>
#include <any>
#include <optional>

// Which shapes of target set an action accepts.
enum class CapabilityActionInvocationCardinality { single, explicitMany, completeSet };
const EnumTable<CapabilityActionInvocationCardinality>& capabilityActionInvocationCardinalities();

// A source reference resolved for one operation: the target bound to the reference for that
// operation when it was published. The runtimes hand the target to the operation unopened.
struct ResolvedOperationTarget {
    QString sourceReference;
    QString operationId;
    std::any target = {};
};

// What the input authority knows about a source reference.
struct InputSourceFacts {
    bool completeSet = false;                  // the reference stands for a whole query result
    std::optional<QString> liveResultId = {};  // the result set of a result-row reference
};

// The options handed to an operation's input executor.
struct InputOperationOptions {
    std::optional<CapabilityActionInvocationCardinality> cardinality = {};  // set by action execution
    std::optional<InputPage> page = {};                                     // absent without a page policy
    std::optional<QString> search = {};                                     // absent when none was given
};
