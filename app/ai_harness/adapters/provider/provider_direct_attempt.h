#pragma once

#include "ai_harness/adapters/provider/completed_response_check.h"
#include "ai_harness/adapters/provider/provider_response_receiver.h"

#include <QCoroTask>

// One attempt of a direct request without a recovery controller. A stream that breaks after the
// provider named its response is not sent again: on the openai profile it is read back by its id
// at once; elsewhere, or when the break was a time-out, the attempt fails with what is known.
class ProviderDirectAttempt {
public:
    // `check` carries everything but the response id and the streamed items, which come from
    // the broken stream.
    static QCoro::Task<ReceivedProviderResponse> run(ProviderResponseReceiver::Input send,
                                                     ProviderResponseReceiver::Services sendServices,
                                                     CompletedResponseCheck::Input check,
                                                     CompletedResponseCheck::Services checkServices);
};
