#pragma once

#include "ai_harness/adapters/provider/provider_replay_item.h"
#include "ai_harness/adapters/provider/provider_runtime_configuration.h"
#include "ai_harness/adapters/provider/response_stream_reader.h"
#include "utils/json_value.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <QUrl>
#include <chrono>
#include <exception>
#include <memory>

class AppClock;
class HttpByteStream;
class HttpCancelToken;
class HttpException;
class HttpHeaders;
class OpenAiProjectedToolset;

// The read-back of a response whose stream broke after the provider named it: the address of
// the stored response and the judgement of its body.
class ProviderStatusCheck {
public:
    struct Setup {
        QString responseId;
        QString usageProvider;  // adapter + "/" + connection id
        ProviderResponsesProfile profile = ProviderResponsesProfile::openai;
        const OpenAiProjectedToolset* toolset = nullptr;
        bool hasRecoveryHook = false;
        bool relay = false;
    };

    // What a body gave: the response, the stored items to publish, and a record to capture first.
    struct Outcome {
        ReceivedProviderResponse response;
        QList<ProviderReplayItem> toPublish;
    };

    // The endpoint's path (one trailing "/" dropped), "/" and the id as one encoded path segment.
    // An empty id, "." or ".." would leave the endpoint's folder: "provider_protocol_error"
    // "Provider 状态响应无效。".
    static QUrl statusAddress(const QUrl& endpoint, const QString& responseId);

    // Judges a status-200 body. Throws the check's failures; `captured` receives the exception
    // record of a response that did not complete (before the failure is thrown).
    static Outcome readStatusBody(const QByteArray& body, const Setup& setup,
                                  const QList<ProviderReplayItem>& streamedItems,
                                  JsonObject* captured = nullptr);

    static constexpr std::chrono::milliseconds headersTimeout{60000};
    static constexpr std::chrono::milliseconds bodyTimeout{180000};

    // A status-200 reply declaring more than 8 MiB: "provider_protocol_error"
    // "Provider 状态响应超过安全大小限制。" before a byte is read.
    static void refuseOversizedReply(const HttpHeaders& headers);
    // Every byte of a status body, at most 8 MiB in all ("Provider 状态响应超过安全大小限制。") and
    // within 180 s: after that the request is cancelled and the read fails with ProviderTimeout
    // "Provider 状态核对响应体超时。" of phase "status_body". The body is closed either way.
    static QCoro::Task<QByteArray> readBodyWithin(std::shared_ptr<HttpByteStream> stream, AppClock& clock,
                                                  HttpCancelToken token);

    // What a failed status request ends with: its decision, whether that is retryable, and the
    // failure. `timedOut` is set for the client's time-outs, which are reported as exceptions.
    struct ClientFailure {
        QString decision;
        bool retryable = false;
        bool timedOut = false;
        std::exception_ptr failure;
    };
    // `bodyStarted`: the failure came while the body was read; its time-outs have their own text
    // and its other failures pass on unchanged (`failure` stays empty).
    static ClientFailure clientFailure(const HttpException& failure, bool turnCancelled,
                                       bool bodyStarted = false);

    // The kept output items of a completed response, each once, in output order.
    static QList<ProviderReplayItem> completedResponseReplayItems(const JsonArray& output,
                                                                  const Setup& setup);
};
