#pragma once

#include "ai_harness/adapters/provider/complete_function_call.h"
#include "ai_harness/adapters/provider/provider_replay_item.h"
#include "ai_harness/adapters/provider/provider_runtime_configuration.h"
#include "ai_harness/core/provider_usage.h"
#include "utils/json_value.h"

#include <QList>
#include <QString>
#include <exception>
#include <functional>
#include <optional>

struct WorkModelSelection;

// A response whose stream broke after the provider named it: what the next attempt reconciles
// instead of sending the request again.
struct ProviderInterruptedStream {
    QString responseId;
    QList<ProviderReplayItem> replayItems;
    std::optional<QString> phase;  // the timeout phase when a timeout caused the break
};

// The state of one provider request's attempts and the rules by which a failed attempt ends
// the request, waits in recovery or is tried again. Pure: the caller performs what is decided.
class ProviderRequestLoop {
public:
    struct Setup {
        bool relay = false;
        bool hasController = false;
        ProviderResponsesProfile profile = ProviderResponsesProfile::openai;
    };

    explicit ProviderRequestLoop(Setup setup) : _setup(setup) {}

    // The loop's state, read and written by the attempts.
    std::optional<ProviderInterruptedStream> interruptedStream;
    bool statusQueryRequired = false;
    bool responseUnavailable = false;
    bool statusReportedFinal = false;
    bool relayAttemptAdmitted = false;
    bool credentialRefreshed = false;
    int automaticRetries = 0;
    qint64 attemptGeneration = 0;
    bool correctionAdded = false;

    static constexpr int maxAutomaticRetries = 2;

    // What to do after a failed attempt.
    struct Decision {
        enum class Kind {
            fail,               // end the request with `failure`
            recover,            // capture `capture` if set, then hand `recovery` to the controller
            retryAfterJitter,   // wait a random 0..250 ms, then try again
            retryNow,           // try again at once
            refreshCredential,  // load the configuration anew, then judge it with adoptsRefreshed()
        };
        Kind kind = Kind::fail;
        std::exception_ptr failure;
        std::optional<ProviderRequestFailure> recovery;
        std::optional<JsonObject> capture;           // the failure map of the exception record
        std::optional<QString> chargeResponseId;     // count this response once on the scope
        bool appendCorrection = false;               // add correctionMessage() to the body's input
        std::optional<QString> retryDiagnosticCode;  // record an "automatic_retry" decision
    };

    // Judges a failed attempt. `recordHasRelayAttempt`: the controller's record holds a relay
    // attempt id. `relayNoStatusFailure` is the relay transport's failure without status or body.
    Decision onFailure(std::exception_ptr failure, bool turnCancelled, bool recordHasRelayAttempt,
                       const std::function<std::exception_ptr()>& relayNoStatusFailure = {});
    // The credential refresh gave nothing usable (or failed with `refreshFailure`).
    Decision onRefreshRefused(std::exception_ptr refreshFailure = nullptr);

    // The refreshed snapshot replaces the current one only when it still permits the selection
    // with the same endpoint, transport, context strategy, tool calling and profile, and the
    // credential token changed.
    static bool adoptsRefreshed(const ProviderRuntimeConfigurationSnapshot& current,
                                const ProviderRuntimeConfigurationSnapshot& refreshed,
                                const WorkModelSelection& selection);

    // The message appended once after a deterministic unusable response.
    static JsonObject correctionMessage(ProviderResponsesProfile profile);

    // Repeated call ids collapsed in first-seen order; a repeat with another name or other
    // arguments fails "provider_protocol_error" "Provider 事件顺序无效。".
    static QList<CompleteFunctionCall> deduplicateFunctionCalls(const QList<CompleteFunctionCall>& calls);

    // SHA-256 hex of {"adapter", "connection", "offering", "model", "effort"} of the selection.
    static QString selectionFingerprint(const WorkModelSelection& selection);
    // What request recovery is told of a request before it is sent. The request id is the turn
    // id, "/request/" and the sequence, or "compaction-" and the turn's counter for a compaction
    // request (the counter then rises by one).
    struct BoundaryInput {
        QString turnId;
        qint64 sequence = 0;
        qint64 providerEpoch = 0;
        ModelTurnPurpose purpose = ModelTurnPurpose::business;
        ProviderResponsesProfile profile = ProviderResponsesProfile::openai;
        QString catalogFingerprint;
    };
    static ProviderRequestBoundary boundary(const BoundaryInput& input, const WorkModelSelection& selection,
                                            qint64& counter);

    // The local request id of an attempt without a controller: 16 lower-case hex digits drawn
    // from `randomWord` (each call gives 0..65535).
    static QString newProviderRequestId(const std::function<quint32()>& randomWord);

    // The random wait before an automatic retry: `unit` (in [0, 1]) × 250,000 µs, rounded.
    static std::chrono::microseconds retryJitter(double unit);

    // The exception record's fields: the turn's keys, then the failure map (on the relay only
    // the keys the relay may see).
    struct CaptureContext {
        QString turnId;
        QString model;
        ProviderResponsesProfile profile = ProviderResponsesProfile::openai;
        qint64 maxOutputTokens = 0;
        QString reasoningEffort;
        qint64 providerEpoch = 0;
        bool relay = false;
    };
    static JsonObject captureFields(const CaptureContext& context, const JsonObject& failureMap);

private:
    Decision recoverWith(const QString& code, const QString& phase, ProviderRecoveryEvidence evidence,
                         std::optional<QString> responseId = std::nullopt, bool deterministic = false) const;
    Decision onModelTurnFailure(std::exception_ptr failure, bool recordHasRelayAttempt);

    Setup _setup;
};
