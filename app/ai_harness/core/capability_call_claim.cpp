#include "ai_harness/core/capability_call_claim.h"

const EnumTable<CapabilityCallClaimStatus>& capabilityCallClaimStatuses() {
    using S = CapabilityCallClaimStatus;
    static const EnumTable<S> table{
        {S::acquired, QStringLiteral("acquired"), 0, {}},
        {S::inProgress, QStringLiteral("inProgress"), 1, {}},
        {S::completed, QStringLiteral("completed"), 2, {}},
        {S::interrupted, QStringLiteral("interrupted"), 3, {}},
    };
    return table;
}

const CapabilityCallClaim& CapabilityCallClaim::interrupted() {
    static const CapabilityCallClaim claim{CapabilityCallClaimStatus::interrupted, std::nullopt,
                                           std::nullopt};
    return claim;
}

const EnumTable<CapabilityWriteStageStatus>& capabilityWriteStageStatuses() {
    using S = CapabilityWriteStageStatus;
    static const EnumTable<S> table{
        {S::notAttempted, QStringLiteral("notAttempted"), 0, {}},
        {S::dispatched, QStringLiteral("dispatched"), 1, {}},
        {S::succeeded, QStringLiteral("succeeded"), 2, {}},
        {S::rejected, QStringLiteral("rejected"), 3, {}},
        {S::unknown, QStringLiteral("unknown"), 4, {}},
    };
    return table;
}
