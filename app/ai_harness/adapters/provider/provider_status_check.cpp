#include "ai_harness/adapters/provider/provider_status_check.h"

#include "ai_harness/adapters/provider/complete_function_call.h"
#include "ai_harness/adapters/provider/model_turn_failure.h"
#include "ai_harness/adapters/provider/provider_exception_log.h"
#include "ai_harness/adapters/provider/provider_failure_classification.h"
#include "ai_harness/adapters/provider/provider_request_dispatch.h"
#include "ai_harness/adapters/provider/provider_usage_reader.h"
#include "dao/http_byte_stream.h"
#include "dao/http_cancel_token.h"
#include "dao/http_exception.h"
#include "dao/http_request.h"
#include "utils/app_clock.h"
#include "utils/bounded_json.h"
#include "utils/json_reader.h"
#include "utils/json_writer.h"

#include <QStringDecoder>
#include <algorithm>

namespace {

ModelTurnFailure statusCheckProtocolFailure(const char16_t* message) {
    return ModelTurnFailure(QStringLiteral("provider_protocol_error"), QString::fromUtf16(message));
}

ModelTurnFailure statusCheckOrderFailure() {
    return statusCheckProtocolFailure(u"Provider 事件顺序无效。");
}

}  // namespace

QUrl ProviderStatusCheck::statusAddress(const QUrl& endpoint, const QString& responseId) {
    if (responseId.isEmpty() || responseId == QLatin1StringView(".") || responseId == QLatin1StringView(".."))
        throw statusCheckProtocolFailure(u"Provider 状态响应无效。");
    QString path = endpoint.path(QUrl::FullyEncoded);
    if (path.endsWith(u'/'))
        path.chop(1);
    QUrl address = endpoint;
    // Encoded as one segment: a "/" or "?" inside the id cannot reach another path or a query.
    address.setPath(path + u'/' + QString::fromLatin1(QUrl::toPercentEncoding(responseId)), QUrl::StrictMode);
    return address;
}

QList<ProviderReplayItem> ProviderStatusCheck::completedResponseReplayItems(const JsonArray& output,
                                                                            const Setup& setup) {
    QList<ProviderReplayItem> items;
    for (qsizetype index = 0; index < output.size(); ++index) {
        const JsonObject* object = output.at(index).asObject();
        if (!object)
            continue;
        const JsonValue& type = object->value(u"type");
        const bool reasoning = type == JsonValue(QStringLiteral("reasoning"));
        if (!reasoning && object->value(u"status") != JsonValue(QStringLiteral("completed")))
            continue;
        if (!reasoning && type != JsonValue(QStringLiteral("message")) &&
            type != JsonValue(QStringLiteral("function_call")))
            continue;
        if (object->value(u"status") == JsonValue(QStringLiteral("incomplete")))
            throw ModelTurnFailure(
                QStringLiteral("provider_response_incomplete"),
                QStringLiteral("Provider 输出未完成，本次响应的工具调用未执行；此前草稿和保存回执仍保留。"
                               "继续时保留最近用户要求，已保存业务不可重复执行。"));
        JsonObject item = *object;
        if (type == JsonValue(QStringLiteral("function_call"))) {
            const CompleteFunctionCall call = CompleteFunctionCall::complete(item, setup.toolset);
            if (call.rejection)
                item.insert(QStringLiteral("arguments"), call.arguments);
        }
        const ProviderReplayItem replay =
            completedProviderReplayItem(item, index, setup.responseId, setup.profile);
        bool seen = false;
        for (const auto& earlier : items)
            if (earlier.id() == replay.id()) {
                if (earlier.itemJson() != replay.itemJson())
                    throw statusCheckOrderFailure();
                seen = true;
            }
        if (!seen)
            items << replay;
    }
    return items;
}

ProviderStatusCheck::Outcome ProviderStatusCheck::readStatusBody(
    const QByteArray& body, const Setup& setup, const QList<ProviderReplayItem>& streamedItems,
    JsonObject* captured) {
    auto decoder = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(body);
    JsonValue decoded;
    if (!decoder.hasError() && BoundedJson::hasSafeNesting(text, 64)) {
        try {
            decoded = JsonReader::parse(text);
        } catch (const std::exception&) {
        }
    }
    const JsonObject* response = decoded.asObject();
    if (!response || response->value(u"id") != JsonValue(setup.responseId))
        throw statusCheckProtocolFailure(u"Provider 状态响应无效。");

    const QString status =
        response->value(u"status").isString() ? response->value(u"status").toString() : QString();
    if (status != QLatin1StringView("completed")) {
        const JsonObject record{
            {QStringLiteral("stage"), "status_response_error"},
            {QStringLiteral("provider_response_id"), setup.responseId},
            {QStringLiteral("status"), response->value(u"status")},
            {QStringLiteral("raw_error"), response->value(u"error")},
            {QStringLiteral("upstream_error"),
             ProviderExceptionLog::upstreamError(decoded).value_or(JsonObject())},
            {QStringLiteral("incomplete_details"), response->value(u"incomplete_details")}};
        if (captured)
            *captured = record;
        if (status == QLatin1StringView("in_progress") || status == QLatin1StringView("queued"))
            throw ProviderTimeout(QStringLiteral("Provider 响应尚未完成。"),
                                  QStringLiteral("status_pending"));
        const bool ended = status == QLatin1StringView("incomplete") ||
                           status == QLatin1StringView("failed") || status == QLatin1StringView("cancelled");
        if (setup.hasRecoveryHook && !setup.relay && ended) {
            // The stored response is unusable: the request is made again with a correction.
            const ModelTurnFailure classified = ProviderFailureClassification::sseSemanticFailure(
                JsonObject{{QStringLiteral("response"), *response}});
            const bool contextLength =
                classified.code() == QLatin1StringView("provider_context_length_exceeded");
            throw ProviderRequestFault(contextLength ? QStringLiteral("provider_context_length_exceeded")
                                                     : QStringLiteral("provider_response_incomplete"),
                                       QStringLiteral("原响应已结束但没有完整输出。"),
                                       contextLength ? ProviderRecoveryEvidence::admissionRejected
                                                     : ProviderRecoveryEvidence::isolatedResponse,
                                       setup.responseId, true);
        }
        if (status == QLatin1StringView("incomplete"))
            throw ModelTurnFailure(
                QStringLiteral("provider_response_incomplete"),
                QStringLiteral("Provider 输出未完成，未执行本次响应中的工具调用。请缩小本轮任务后继续。"));
        throw statusCheckProtocolFailure(u"Provider 流缺少完整终态。");
    }

    const JsonArray* output = response->value(u"output").asArray();
    if (!output)
        throw statusCheckProtocolFailure(u"Provider 完成响应缺少输出列表。");
    Outcome outcome;
    ReceivedProviderResponse& received = outcome.response;
    received.providerResponseId = setup.responseId;
    for (const JsonValue& element : *output) {
        const JsonObject* item = element.asObject();
        if (!item)
            continue;
        const JsonValue& type = item->value(u"type");
        if (type == JsonValue(QStringLiteral("message"))) {
            if (const JsonArray* content = item->value(u"content").asArray())
                for (const JsonValue& part : *content)
                    if (part[u"type"] == JsonValue(QStringLiteral("output_text")) && part[u"text"].isString())
                        received.text += part[u"text"].toString();
        } else if (type == JsonValue(QStringLiteral("function_call"))) {
            received.calls << CompleteFunctionCall::complete(*item, setup.toolset);
        }
    }
    received.replayItems = streamedItems;
    for (const auto& item : completedResponseReplayItems(*output, setup)) {
        const auto earlier = std::find_if(received.replayItems.begin(), received.replayItems.end(),
                                          [&](const ProviderReplayItem& i) { return i.id() == item.id(); });
        if (earlier != received.replayItems.end()) {
            if (earlier->itemJson() != item.itemJson())
                throw statusCheckOrderFailure();
            continue;
        }
        received.replayItems << item;
        if (!setup.hasRecoveryHook || setup.relay || item.type() != ProviderReplayItemType::functionCall)
            outcome.toPublish << item;
    }
    if (received.text.isEmpty() && received.calls.isEmpty())
        throw statusCheckProtocolFailure(u"Provider 完成响应缺少完整输出。");
    const JsonValue& usage = response->value(u"usage");
    received.usage = ProviderUsageReader::usageRecord(
        response->contains(u"usage") ? std::optional<JsonValue>(usage) : std::nullopt, setup.usageProvider,
        setup.responseId);
    return outcome;
}

void ProviderStatusCheck::refuseOversizedReply(const HttpHeaders& headers) {
    if (ProviderRequestDispatch::declaresOversizedBody(headers))
        throw statusCheckProtocolFailure(u"Provider 状态响应超过安全大小限制。");
}

QCoro::Task<QByteArray> ProviderStatusCheck::readBodyWithin(std::shared_ptr<HttpByteStream> stream,
                                                            AppClock& clock, HttpCancelToken token) {
    QByteArray kept;
    const qint64 deadline = clock.elapsedMs() + bodyTimeout.count();
    try {
        for (;;) {
            const qint64 remaining = deadline - clock.elapsedMs();
            std::optional<std::optional<QByteArray>> next;
            if (remaining > 0)
                next = co_await nextBodyChunkWithin(*stream, clock, std::chrono::milliseconds(remaining));
            if (!next) {
                if (!token.isCancelled())
                    token.cancel(QStringLiteral("provider status body timeout"));
                throw ProviderTimeout(QStringLiteral("Provider 状态核对响应体超时。"),
                                      QStringLiteral("status_body"));
            }
            if (!*next)
                break;
            if (kept.size() + (*next)->size() > ProviderFailureClassification::maxStatusBodyBytes)
                throw statusCheckProtocolFailure(u"Provider 状态响应超过安全大小限制。");
            kept += **next;
        }
    } catch (...) {
        ProviderFailureClassification::cancelResponseBody(stream);
        throw;
    }
    ProviderFailureClassification::cancelResponseBody(stream);
    co_return kept;
}

ProviderStatusCheck::ClientFailure ProviderStatusCheck::clientFailure(const HttpException& failure,
                                                                      bool turnCancelled, bool bodyStarted) {
    if (turnCancelled || failure.kind() == HttpErrorKind::cancel)
        return {QStringLiteral("status_check_cancelled"), false, false,
                std::make_exception_ptr(ModelTurnFailure::cancelled())};
    if (ProviderFailureClassification::isTransportClientFailure(failure)) {
        if (ProviderFailureClassification::isClientTimeout(failure)) {
            const QString message = bodyStarted ? QStringLiteral("Provider 状态核对响应体超时。")
                                                : QStringLiteral("Provider 状态核对超时。");
            return {QStringLiteral("status_check_network_error"), true, true,
                    std::make_exception_ptr(ProviderTimeout(
                        message, ProviderFailureClassification::clientFailurePhase(failure)))};
        }
        if (bodyStarted)
            return {QStringLiteral("status_check_network_error"), true, false, nullptr};
        return {QStringLiteral("status_check_network_error"), true, false,
                std::make_exception_ptr(
                    ModelTurnFailure(QStringLiteral("provider_network_error"),
                                     QStringLiteral("Provider 状态核对的网络传输未能完成。")))};
    }
    if (bodyStarted)
        return {QStringLiteral("status_check_client_error"), false, false, nullptr};
    return {
        QStringLiteral("status_check_client_error"), false, false,
        std::make_exception_ptr(ModelTurnFailure(QStringLiteral("provider_client_error"),
                                                 QStringLiteral("Provider 客户端无法安全核对响应状态。")))};
}
