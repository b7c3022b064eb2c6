#pragma once

#include "ai_harness/adapters/provider/complete_function_call.h"
#include "ai_harness/adapters/provider/provider_replay_item.h"
#include "ai_harness/adapters/provider/provider_runtime_configuration.h"
#include "ai_harness/adapters/provider/strict_sse_decoder.h"
#include "ai_harness/core/provider_usage.h"
#include "utils/json_value.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class AppClock;
class HttpByteStream;
class HttpCancelToken;
class ModelTurnFailure;
class OpenAiProjectedToolset;
class TurnCancellationToken;

// What the request loop knows of a provider request's durable recovery record (the runtime's
// port): the reader asks it whether its attempt is still current and tells it the response id.
class RequestRecoveryController {
public:
    virtual ~RequestRecoveryController() = default;
    // "context_changed" "请求 attempt 已失效。" or "cancelled" "请求已取消。" when not current.
    virtual void ensureCurrent(qint64 generation) = 0;
    virtual QCoro::Task<> observedResponse(QString responseId, qint64 generation) = 0;
};

// A response read to its end.
struct ReceivedProviderResponse {
    QString text;
    QList<CompleteFunctionCall> calls;
    QList<ProviderReplayItem> replayItems;
    QString providerResponseId;
    CompletedUsageRecord usage;
};

// What the reader does outside itself, in order, while it reads one frame.
struct ResponseStreamEffect {
    enum class Kind {
        textDelta,         // onTextDelta(text)
        outputPhase,       // onOutputPhase(phase or none)
        reasoningDelta,    // onReasoningDelta(text)
        observedResponse,  // awaited: the controller records the response id
        providerItem,      // awaited: onProviderItem(item)
        billingFailure,    // the relay transport reports a settlement pending or failed
        capture,           // awaited: one provider exception record of these fields
    };
    Kind kind;
    QString text;
    std::optional<QString> phase = {};
    std::optional<ProviderReplayItem> item = {};
    JsonObject fields = {};
};

// The Responses-style event reader as a pure state machine: a frame in, effects out. Failures
// are thrown; the coroutine below turns them into the request's outcome with convert().
class ResponseStreamReader {
public:
    struct Setup {
        ProviderResponsesProfile profile = ProviderResponsesProfile::openai;
        bool relay = false;
        bool configured = true;  // the selection's connection exists and is still permitted
        bool hasRecoveryController = false;
        bool streamsText = false;  // the request has an onTextDelta
        QString providerRequestId;
        QString usageProvider;  // adapter + "/" + connection id
        const OpenAiProjectedToolset* toolset = nullptr;
        // The relay transport's failure for a status and a reply body.
        std::function<ModelTurnFailure(std::optional<int>, const JsonValue&)> relayFailure;
    };

    static constexpr qint64 responseStartTimeoutMs = 60000;
    static constexpr qint64 streamIdleTimeoutMs = 180000;
    static constexpr qint64 errorBodyDeadlineMs = 3000;

    explicit ResponseStreamReader(Setup setup);
    ~ResponseStreamReader();

    // How long the next frame may take, in milliseconds, at monotonic time `nowMs`.
    qint64 frameWaitLimit(qint64 nowMs) const;
    // Handles one frame; `nowMs` is monotonic time. The effects are appended to `effects`, also
    // those that precede a failure (its exception record).
    void onFrame(const SseFrame& frame, qint64 nowMs, QList<ResponseStreamEffect>& effects);
    bool terminal() const { return _terminal; }
    bool incompleteSeen() const { return _incompleteItemEvent.has_value(); }
    // The reading ended (the frames ended, or terminal): the response, or the failure raised as
    // it is. Call only when no incomplete item was seen.
    ReceivedProviderResponse endOfStream() const;

    // A failure raised while reading, as the reader's outcome, with the records to capture first.
    struct Outcome {
        QList<ResponseStreamEffect> captures;
        std::exception_ptr failure;
    };
    Outcome convert(std::exception_ptr failure, bool turnCancelled, std::optional<qint64> elapsedMs) const;
    // The frame wait ran out.
    Outcome frameTimedOut(std::optional<qint64> elapsedMs) const;

    // The failure "provider_response_incomplete" of an incomplete output item or response.
    static ModelTurnFailure incompleteFailure();
    JsonObject failureDiagnostics() const;

private:
    struct Decoding;
    void requireOpen() const;
    void handleEvent(const QString& type, JsonObject event, QList<ResponseStreamEffect>& effects,
                     qint64 nowMs);
    void newDeltaDecoder(QList<ResponseStreamEffect>& effects);
    JsonValue responseIdValue() const;
    Outcome captured(JsonObject fields, std::exception_ptr failure) const;
    std::exception_ptr withoutResponseId(std::exception_ptr otherwise) const;
    std::exception_ptr networkBreak() const;

    Setup _setup;
    bool _created = false;
    bool _terminal = false;
    bool _firstFrame = false;
    bool _argumentDeltasSeen = false;
    bool _billingFailureReported = false;
    QString _text;
    std::optional<QString> _phase;
    std::unique_ptr<Decoding> _decoding;
    QList<CompleteFunctionCall> _calls;
    QList<ProviderReplayItem> _replayItems;
    std::optional<QString> _responseId;
    std::optional<CompletedUsageRecord> _usage;
    std::optional<qint64> _reasoningStartMs;
    std::optional<qint64> _graceStartMs;
    JsonObject _lastEvent;
    std::optional<JsonObject> _incompleteItemEvent;
    std::optional<QString> _incompleteReason;
    std::optional<JsonObject> _failureUsage;
};

// The live callbacks and context of one read.
struct ResponseStreamCallbacks {
    std::function<void(const QString&)> onTextDelta;
    std::function<void(const std::optional<QString>&)> onOutputPhase;
    std::function<void(const QString&)> onReasoningDelta;
    std::function<QCoro::Task<>(ProviderReplayItem)> onProviderItem;
    // Hands one captured record on (to the request's onProviderException).
    std::function<QCoro::Task<>(JsonObject)> onException;
    std::function<void()> reportBillingFailure;
};

struct ResponseStreamContext {
    AppClock* clock = nullptr;
    TurnCancellationToken* turnToken = nullptr;
    HttpCancelToken* httpCancelToken = nullptr;
    std::optional<qint64> requestStartedMs;  // the request stopwatch's start, monotonic
    RequestRecoveryController* controller = nullptr;
    qint64 generation = 0;
};

// Reads a status-200 event-stream body to its outcome.
QCoro::Task<ReceivedProviderResponse> readProviderResponse(std::shared_ptr<HttpByteStream> body,
                                                           ResponseStreamReader::Setup setup,
                                                           ResponseStreamCallbacks callbacks,
                                                           ResponseStreamContext context);
