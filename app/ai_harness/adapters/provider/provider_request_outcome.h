#pragma once

#include "ai_harness/adapters/provider/provider_runtime_configuration.h"
#include "ai_harness/core/harness_diagnostic_event.h"

#include <QString>
#include <optional>

struct ModelTurnRequest;

// The facts of one provider request's outcome, as the dispatch and the status check report it.
struct ProviderRequestOutcome {
    QString providerRequestId;
    qint64 durationMs = 0;
    ProviderContextSubmissionStrategy strategy = ProviderContextSubmissionStrategy::fullContext;
    QString decision;
    qint64 providerEpoch = 0;
    bool responseChainUsed = false;
    std::optional<bool> retryable = {};
    std::optional<int> httpStatus = {};
    std::optional<QString> providerResponseId = {};

    // The provider-request-outcome event. Without a flag of its own the outcome is retryable when
    // there is no status, or for 408, 429 and 500 and above.
    HarnessDiagnosticEvent event(const ModelTurnRequest& request) const;
};
