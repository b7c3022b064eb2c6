#pragma once

#include "ai_harness/adapters/provider/provider_request_governor.h"
#include "ai_harness/adapters/provider/provider_request_outcome.h"
#include "ai_harness/adapters/provider/response_stream_reader.h"
#include "dao/http_cancel_token.h"
#include "utils/json_value.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>
#include <functional>

class AppClock;
class HttpClient;
class TurnCancellationToken;

// One direct attempt of a provider request: admission, the POST, the wait for its headers, the
// size guard, and the reply routed to the stream reader or to the error classification. The
// outcome is reported when the headers arrive or the attempt fails before them.
class ProviderResponseReceiver {
public:
    struct Input {
        JsonObject body;
        QUrl endpoint;
        QString credentialToken;  // never logged
        ProviderRateLimitPartition partition;
        QString workId;
        QString phaseName;               // the request phase's name, the decision once headers arrive
        ProviderRequestOutcome outcome;  // request id, strategy, epoch and chain flag filled in
        ResponseStreamReader::Setup stream;
        ResponseStreamCallbacks callbacks;
    };

    struct Services {
        AppClock& clock;
        AdaptiveProviderRequestGovernor& governor;
        TurnCancellationToken& cancellation;
        HttpCancelToken httpToken;
        HttpClient& http;
        RequestRecoveryController* controller = nullptr;
        qint64 generation = 0;
        // Admission through the recovery controller; none: the governor's own acquisition.
        std::function<QCoro::Task<ProviderRequestAdmission>(
            std::function<QCoro::Task<ProviderRequestAdmission>()> acquire)>
            waitForAdmission = {};
        std::function<void(const ProviderRequestOutcome&)> recordOutcome = {};
    };

    static QCoro::Task<ReceivedProviderResponse> receive(Input input, Services services);
};
