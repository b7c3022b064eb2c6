#include "ai_harness/core/resolved_operation_target.h"

const EnumTable<CapabilityActionInvocationCardinality>& capabilityActionInvocationCardinalities() {
    using C = CapabilityActionInvocationCardinality;
    static const EnumTable<C> table{
        {C::single, QStringLiteral("single"), 0, {}},
        {C::explicitMany, QStringLiteral("explicitMany"), 1, {}},
        {C::completeSet, QStringLiteral("completeSet"), 2, {}},
    };
    return table;
}
