#include "ai_harness/adapters/provider/provider_request_outcome.h"

#include "ai_harness/adapters/provider/model_turn_request.h"

HarnessDiagnosticEvent ProviderRequestOutcome::event(const ModelTurnRequest& request) const {
    HarnessDiagnosticEvent event;
    event.kind = HarnessDiagnosticKind::providerRequestOutcome;
    event.decision = decision;
    event.workId = request.workId;
    event.turnId = request.turnId;
    event.contextRevision = request.contextRevision;
    if (httpStatus)
        event.httpStatusClass = *httpStatus / 100;
    event.durationMs = durationMs;
    event.providerResponseId = providerResponseId;
    event.providerRequestId = providerRequestId;
    if (request.modelSelection) {
        event.offeringId = request.modelSelection->offeringId;
        event.connectionId = request.modelSelection->connectionId;
    }
    event.providerEpoch = providerEpoch;
    event.contextStrategy = providerContextSubmissionStrategies().code(strategy);
    event.responseChainUsed = responseChainUsed;
    event.retryable =
        retryable.value_or(!httpStatus || *httpStatus == 408 || *httpStatus == 429 || *httpStatus >= 500);
    return event;
}
