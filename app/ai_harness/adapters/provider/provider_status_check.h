#pragma once

#include "ai_harness/adapters/provider/provider_replay_item.h"
#include "ai_harness/adapters/provider/provider_runtime_configuration.h"
#include "ai_harness/adapters/provider/response_stream_reader.h"
#include "utils/json_value.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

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

    // The kept output items of a completed response, each once, in output order.
    static QList<ProviderReplayItem> completedResponseReplayItems(const JsonArray& output,
                                                                  const Setup& setup);
};
