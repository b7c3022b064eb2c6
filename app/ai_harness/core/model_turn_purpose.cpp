#include "ai_harness/core/model_turn_purpose.h"

const EnumTable<ModelTurnPurpose>& modelTurnPurposes() {
    static const EnumTable<ModelTurnPurpose> table{
        {ModelTurnPurpose::business, QStringLiteral("business"), 0, {}},
        {ModelTurnPurpose::compaction, QStringLiteral("compaction"), 1, {}},
    };
    return table;
}

const EnumTable<ProviderRecoveryEvidence>& providerRecoveryEvidences() {
    static const EnumTable<ProviderRecoveryEvidence> table{
        {ProviderRecoveryEvidence::isolatedResponse, QStringLiteral("isolatedResponse"), 0, {}},
        {ProviderRecoveryEvidence::queryableResponse, QStringLiteral("queryableResponse"), 1, {}},
        {ProviderRecoveryEvidence::acceptedAttempt, QStringLiteral("acceptedAttempt"), 2, {}},
        {ProviderRecoveryEvidence::acceptanceUnknown, QStringLiteral("acceptanceUnknown"), 3, {}},
        {ProviderRecoveryEvidence::admissionRejected, QStringLiteral("admissionRejected"), 4, {}},
        {ProviderRecoveryEvidence::ownedSettlement, QStringLiteral("ownedSettlement"), 5, {}},
    };
    return table;
}
