#pragma once

#include "utils/enum_table.h"

// Why a model request is made: a business turn or a context compaction.
enum class ModelTurnPurpose { business, compaction };
const EnumTable<ModelTurnPurpose>& modelTurnPurposes();

// What a failed provider request is known to have done.
enum class ProviderRecoveryEvidence {
    isolatedResponse,
    queryableResponse,
    acceptedAttempt,
    acceptanceUnknown,
    admissionRejected,
    ownedSettlement,
};
const EnumTable<ProviderRecoveryEvidence>& providerRecoveryEvidences();
