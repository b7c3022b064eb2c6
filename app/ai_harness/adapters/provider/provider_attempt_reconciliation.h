#pragma once

#include "ai_harness/adapters/provider/model_turn_failure.h"
#include "ai_harness/adapters/provider/relay_records.h"

#include <QString>
#include <optional>

// What an attempt under request recovery knows of a relayed request it cannot see finish, and
// how the relay's word on it decides whether to read the response back or try again.
struct ProviderAttemptReconciliation {
    bool statusQueryRequired = false;
    bool relayAttemptAdmitted = false;
    bool statusReportedFinal = false;
    bool responseUnavailable = false;
    std::optional<QString> interruptedResponseId;
    std::optional<QString> providerRequestId;

    enum class Next {
        readBack,            // read the stored response `interruptedResponseId` back
        beginLinkedAttempt,  // send again as a new relay attempt linked to the old one
    };

    // Judges a status read for `askedAttemptId`. Throws ProviderRequestFault while the attempt
    // runs, for a status without a trusted identity, and for a state it cannot judge.
    Next judgeRelayStatus(const QString& askedAttemptId, const AiStatus& status);

    // A relay failure of the status read, as the fault the recovery controller weighs.
    ProviderRequestFault relayStatusFault(const ModelTurnFailure& failure) const;
};
