#pragma once

#include "ai_harness/adapters/provider/provider_replay_item.h"
#include "ai_harness/adapters/provider/provider_request_governor.h"
#include "ai_harness/adapters/provider/provider_request_outcome.h"
#include "ai_harness/adapters/provider/provider_status_check.h"
#include "dao/http_cancel_token.h"
#include "utils/json_value.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

class AppClock;
class HttpClient;
class RelaySessionTransport;
class TurnCancellationToken;

// Reads back a response whose stream broke after the provider named it, directly by its id or
// through the relay, and turns the stored response into the turn's reply or a failure that says
// what is known of it. Every exit but the credential-rejected signal is reported once.
class CompletedResponseCheck {
public:
    struct Input {
        ProviderStatusCheck::Setup setup;  // response id, profile, tool set, hook and relay flags
        QUrl endpoint;                     // direct connections only
        QString credentialToken;           // direct connections only; never logged
        std::optional<QString> relayRequestId;
        QList<ProviderReplayItem> streamedItems;
        ProviderRateLimitPartition partition;
        QString workId;
        ProviderRequestOutcome outcome;  // request id, strategy, epoch and chain flag filled in
    };

    struct Services {
        AppClock& clock;
        AdaptiveProviderRequestGovernor& governor;
        const TurnCancellationToken& cancellation;
        HttpCancelToken httpToken;
        HttpClient* http = nullptr;              // direct connections
        RelaySessionTransport* relay = nullptr;  // relay connections
        // Admission through the recovery controller; none: the governor's own acquisition.
        std::function<QCoro::Task<ProviderRequestAdmission>(
            std::function<QCoro::Task<ProviderRequestAdmission>()> acquire)>
            waitForAdmission = {};
        std::function<void(const ProviderRequestOutcome&)> recordOutcome = {};
        std::function<QCoro::Task<>(JsonObject)> captureException = {};
        std::function<QCoro::Task<>(ProviderReplayItem)> publishItem = {};
    };

    static QCoro::Task<ReceivedProviderResponse> run(Input input, Services services);
};
