#pragma once

#include "ai_harness/adapters/provider/model_turn_request.h"
#include "ai_harness/adapters/provider/provider_request_dispatch.h"
#include "ai_harness/adapters/provider/provider_runtime_configuration.h"
#include "ai_harness/adapters/provider/response_stream_reader.h"
#include "ai_harness/core/capability_contract.h"
#include "ai_harness/core/capability_execution_outcome.h"
#include "ai_harness/core/capability_tool_call.h"
#include "dao/http_client.h"

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <functional>
#include <memory>
#include <optional>

class AdaptiveProviderRequestGovernor;
class AppClock;
class CapabilityHarness;
class HarnessDiagnosticsPort;
class RelaySessionTransport;
class SystemHarnessExecutionClock;
class TurnCancellationToken;
struct HarnessDiagnosticEvent;

// The one boundary between the agent runtime and the model provider.
class ModelTurnPort {
public:
    virtual ~ModelTurnPort() = default;
    // The turn's result, or a ModelTurnFailure; cancelling `token` ends it with "cancelled".
    virtual QCoro::Task<ModelTurnResult> runTurn(ModelTurnRequest request, TurnCancellationToken& token) = 0;
    // Retires the port once; running and later turns end with "cancelled".
    virtual void dispose() = 0;
};

// Runs model turns against a Responses-style streaming provider, directly over HTTPS or through
// the manufacturing server's relay: builds each request, admits it under the provider's limits,
// reads its event stream, retries or parks failed attempts, and alternates provider requests
// with tool batches until a response without calls ends the turn.
class OpenAiResponsesModelTurnAdapter : public ModelTurnPort {
public:
    // What the adapter needs of the capability harness.
    struct Tools {
        std::function<QCoro::Task<CapabilityToolset>(CapabilityToolsetRequest)> toolsFor;
        std::function<QCoro::Task<QList<CapabilityExecutionOutcome>>(QList<CapabilityToolCall>,
                                                                     const TurnCancellationToken&)>
            executeBatch;
        std::function<QCoro::Task<CapabilityExecutionOutcome>(CapabilityRejectedCall)> reject;

        static Tools of(CapabilityHarness& harness);
    };

    using ConfigurationLoader = std::function<QCoro::Task<ProviderRuntimeConfigurationSnapshot>()>;
    using RelayMetadataBuilder =
        std::function<QCoro::Task<std::optional<ProviderRequestDispatch::RelayMetadataSource>>(
            const ModelTurnRequest&)>;

    struct Dependencies {
        Tools tools;
        ConfigurationLoader loadConfiguration;
        ConfigurationLoader refreshConfiguration;
        std::shared_ptr<HarnessDiagnosticsPort> diagnostics;  // may be null
        AdaptiveProviderRequestGovernor& governor;
        RelayMetadataBuilder relayMetadata;  // may be empty
        RelaySessionTransport* relay = nullptr;
        AppClock& clock;
        // The provider client's options (extra CAs in tests; certificates are always checked).
        HttpBaseOptions http = {};
        // Uniform in [0, 1]: retry jitter. Empty: a pseudo-random source.
        std::function<double()> random = {};
    };

    explicit OpenAiResponsesModelTurnAdapter(Dependencies dependencies);
    ~OpenAiResponsesModelTurnAdapter() override;
    OpenAiResponsesModelTurnAdapter(const OpenAiResponsesModelTurnAdapter&) = delete;
    OpenAiResponsesModelTurnAdapter& operator=(const OpenAiResponsesModelTurnAdapter&) = delete;

    QCoro::Task<ModelTurnResult> runTurn(ModelTurnRequest request, TurnCancellationToken& token) override;
    void dispose() override;
    bool disposed() const { return _disposed; }

    struct TurnExecution;
    struct RequestRun;

private:
    QCoro::Task<ModelTurnResult> runTurnBody(ModelTurnRequest request, std::shared_ptr<TurnExecution> turn);
    QCoro::Task<ModelTurnResult> performRequest(ModelTurnRequest request, std::shared_ptr<TurnExecution> turn,
                                                ProviderRuntimeConfigurationSnapshot snapshot,
                                                WorkModelSelection selection,
                                                QList<ModelContextInputItem> acceptedInputs);
    QCoro::Task<ModelTurnResult> sendRequest(std::shared_ptr<RequestRun> run);
    QCoro::Task<ReceivedProviderResponse> receive(std::shared_ptr<RequestRun> run, int attemptIndex);
    QCoro::Task<ReceivedProviderResponse> dispatch(std::shared_ptr<RequestRun> run, QString phaseName);
    QCoro::Task<ReceivedProviderResponse> readBack(std::shared_ptr<RequestRun> run);
    ProviderRequestDispatch::AdmissionWait controllerAdmission(std::shared_ptr<RequestRun> run,
                                                               ProviderRateLimitPartition partition);
    QCoro::Task<ModelTurnResult> finishProviderResponse(std::shared_ptr<RequestRun> run,
                                                        ReceivedProviderResponse response, bool charged);
    QCoro::Task<> waitForCallIdentity(std::shared_ptr<RequestRun> run, QString responseId);
    QCoro::Task<> captureException(std::shared_ptr<RequestRun> run, JsonObject failureMap);
    QCoro::Task<ProviderRuntimeConfigurationSnapshot> loadConfiguration(const ConfigurationLoader& loader);
    QCoro::Task<std::optional<CapabilityToolset>> toolsetFor(const ModelTurnRequest& request);
    void validate(RequestRun& run, const ReceivedProviderResponse& response);
    void charge(RequestRun& run, const QString& responseId);
    void recordDiagnostic(const HarnessDiagnosticEvent& event) const;
    QString newProviderRequestId() const;

    Dependencies _deps;
    std::unique_ptr<HttpClient> _http;
    std::unique_ptr<SystemHarnessExecutionClock> _executionClock;
    QList<std::shared_ptr<TurnExecution>> _running;
    bool _disposed = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
