#pragma once

#include "ai_harness/adapters/provider/provider_request_dispatch.h"
#include "ai_harness/adapters/provider/provider_request_governor.h"
#include "ai_harness/adapters/provider/provider_request_outcome.h"
#include "ai_harness/adapters/provider/response_stream_reader.h"
#include "dao/http_cancel_token.h"
#include "utils/json_value.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

class AppClock;
class HttpClient;
class RelaySessionTransport;
class TurnCancellationToken;
struct HarnessDiagnosticEvent;

// One attempt of a provider request: admission, for the relay a relay attempt, the POST, the
// wait for its headers, the size guard, and the reply routed to the stream reader or to the
// error classification. The outcome is reported when the headers arrive or the attempt fails
// before them.
class ProviderResponseReceiver {
public:
    struct Input {
        JsonObject body;
        QUrl endpoint;            // direct: the provider's URL; relay: the relay path
        QString credentialToken;  // direct only; never logged
        ProviderRateLimitPartition partition;
        QString workId;
        QString turnId;
        qint64 contextRevision = 0;
        qint64 providerEpoch = 0;
        bool hasRecoveryHook = false;    // the turn has request recovery (controller or not)
        QString phaseName;               // the request phase's name, the decision once headers arrive
        ProviderRequestOutcome outcome;  // request id, strategy, epoch and chain flag filled in
        ResponseStreamReader::Setup stream;
        ResponseStreamCallbacks callbacks;
        // Relay only: the attempt's metadata; its attempt id is filled in here.
        std::optional<ProviderRequestDispatch::RelayMetadataInput> relayMetadata;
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
        std::function<void(const HarnessDiagnosticEvent&)> diagnostics = {};
        // Relay only.
        RelaySessionTransport* relay = nullptr;
        // The relay metadata source of the request; none gives the defaults.
        std::function<QCoro::Task<std::optional<ProviderRequestDispatch::RelayMetadataSource>>()>
            relayMetadataSource = {};
        // The attempt id: the controller's record's, or a new one.
        std::function<QCoro::Task<QString>()> relayAttemptId = {};
        // A relay attempt began (its id), and the relay named its request id.
        std::function<void(const QString&)> onRelayAttemptBegun = {};
        std::function<void(const QString&)> onRelayRequestId = {};
    };

    static QCoro::Task<ReceivedProviderResponse> receive(Input input, Services services);
};
