#include "ai_harness/adapters/provider/response_stream_reader.h"

#include "ai_harness/adapters/provider/model_turn_failure.h"
#include "ai_harness/adapters/provider/provider_failure_classification.h"
#include "ai_harness/core/turn_cancellation_token.h"
#include "dao/http_byte_stream.h"
#include "dao/http_cancel_token.h"
#include "utils/app_clock.h"

#include <QScopeGuard>
#include <algorithm>
#include <deque>

// The coroutine that feeds a reply body's frames through the reader, apart from the pure state
// machine so that the machine builds and is fuzzed without the network layer.

namespace {

QCoro::Task<> responseStreamReaderRun(QList<ResponseStreamEffect> effects,
                                      const ResponseStreamCallbacks& callbacks) {
    for (const auto& effect : effects) {
        switch (effect.kind) {
            case ResponseStreamEffect::Kind::textDelta:
                if (callbacks.onTextDelta)
                    callbacks.onTextDelta(effect.text);
                break;
            case ResponseStreamEffect::Kind::outputPhase:
                if (callbacks.onOutputPhase)
                    callbacks.onOutputPhase(effect.phase);
                break;
            case ResponseStreamEffect::Kind::reasoningDelta:
                if (callbacks.onReasoningDelta)
                    callbacks.onReasoningDelta(effect.text);
                break;
            case ResponseStreamEffect::Kind::observedResponse:
                break;  // served by the caller, which holds the controller
            case ResponseStreamEffect::Kind::providerItem:
                if (callbacks.onProviderItem)
                    co_await callbacks.onProviderItem(*effect.item);
                break;
            case ResponseStreamEffect::Kind::billingFailure:
                if (callbacks.reportBillingFailure)
                    callbacks.reportBillingFailure();
                break;
            case ResponseStreamEffect::Kind::capture:
                if (callbacks.onException)
                    co_await callbacks.onException(effect.fields);
                break;
        }
    }
}

}  // namespace

QCoro::Task<ReceivedProviderResponse> readProviderResponse(std::shared_ptr<HttpByteStream> body,
                                                           ResponseStreamReader::Setup setup,
                                                           ResponseStreamCallbacks callbacks,
                                                           ResponseStreamContext context) {
    AppClock& clock = *context.clock;
    ResponseStreamReader reader(std::move(setup));
    StrictSseDecoder decoder;
    std::deque<SseFrame> frames;
    qint64 total = 0;
    bool bodyEnded = false;
    const auto elapsed = [&]() -> std::optional<qint64> {
        if (!context.requestStartedMs)
            return std::nullopt;
        return clock.elapsedMs() - *context.requestStartedMs;
    };
    const auto turnCancelled = [&] {
        return (context.turnToken && context.turnToken->isCancelled()) ||
               (context.httpCancelToken && context.httpCancelToken->isCancelled());
    };
    std::optional<ResponseStreamReader::Outcome> outcome;
    QList<ResponseStreamEffect> effects;
    try {
        while (!reader.terminal()) {
            // The next frame within the reader's limit; chunks are pulled only as frames are asked for.
            const qint64 deadline = clock.elapsedMs() + reader.frameWaitLimit(clock.elapsedMs());
            bool timedOut = false;
            while (frames.empty() && !bodyEnded) {
                const auto next = co_await nextBodyChunkWithin(
                    *body, clock,
                    std::chrono::milliseconds(std::max<qint64>(0, deadline - clock.elapsedMs())));
                if (!next) {
                    timedOut = true;
                    break;
                }
                if (!*next) {
                    bodyEnded = true;
                    decoder.close();
                    break;
                }
                total += (*next)->size();
                if (total > StrictSseDecoder::maxResponseBytes)
                    throw ModelTurnFailure(QStringLiteral("provider_protocol_error"),
                                           QStringLiteral("Provider 响应超过安全大小限制。"));
                for (auto& frame : decoder.add(**next))
                    frames.push_back(std::move(frame));
            }
            if (timedOut) {
                if (context.httpCancelToken && !context.httpCancelToken->isCancelled())
                    context.httpCancelToken->cancel(QStringLiteral("provider stream timeout"));
                outcome = reader.frameTimedOut(elapsed());
                break;
            }
            if (frames.empty())
                break;  // the body ended
            const SseFrame frame = std::move(frames.front());
            frames.pop_front();
            if (context.controller)
                context.controller->ensureCurrent(context.generation);
            if (turnCancelled())
                throw ModelTurnFailure::cancelled();
            reader.onFrame(frame, clock.elapsedMs(), effects);
            for (const auto& effect : effects) {
                if (effect.kind == ResponseStreamEffect::Kind::observedResponse && context.controller)
                    co_await context.controller->observedResponse(effect.text, context.generation);
            }
            QList<ResponseStreamEffect> frameEffects;
            frameEffects.swap(effects);
            co_await responseStreamReaderRun(std::move(frameEffects), callbacks);
        }
        if (!outcome && reader.incompleteSeen())
            throw ResponseStreamReader::incompleteFailure();
    } catch (...) {
        outcome = reader.convert(std::current_exception(), turnCancelled(), elapsed());
    }
    ProviderFailureClassification::cancelResponseBody(body);
    if (outcome) {
        // What the failing frame recorded comes first.
        co_await responseStreamReaderRun(effects, callbacks);
        co_await responseStreamReaderRun(outcome->captures, callbacks);
        std::rethrow_exception(outcome->failure);
    }
    co_return reader.endOfStream();
}
