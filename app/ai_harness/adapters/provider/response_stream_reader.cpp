#include "ai_harness/adapters/provider/response_stream_reader.h"

#include "ai_harness/adapters/provider/model_turn_failure.h"
#include "ai_harness/adapters/provider/provider_exception_log.h"
#include "ai_harness/adapters/provider/provider_failure_classification.h"
#include "ai_harness/adapters/provider/provider_usage_reader.h"
#include "ai_harness/adapters/provider/relay_records.h"
#include "dao/http_exception.h"
#include "utils/bounded_json.h"
#include "utils/errors.h"
#include "utils/json_reader.h"
#include "utils/json_writer.h"

#include <algorithm>

namespace {

const QString& responseStreamReaderIncompleteNoIdMessage() {
    static const QString text = QStringLiteral("Provider 已返回部分条目但缺少响应 ID，无法安全重试。");
    return text;
}

[[noreturn]] void responseStreamReaderOrderError() {
    throw ModelTurnFailure(QStringLiteral("provider_protocol_error"),
                           QStringLiteral("Provider 事件顺序无效。"));
}

bool responseStreamReaderIs(const JsonValue& value, const char* text) {
    const QString* s = value.asString();
    return s && *s == QLatin1StringView(text);
}

// Absent (or null): none; a text that is not blank: the text; anything else: an order error.
std::optional<QString> responseStreamReaderOptionalId(const JsonObject& response) {
    const JsonValue& id = response.value(u"id");
    if (id.isNull())
        return std::nullopt;
    const QString* text = id.asString();
    if (!text || text->trimmed().isEmpty())
        responseStreamReaderOrderError();
    return *text;
}

JsonObject responseStreamReaderPick(const JsonObject& object, std::initializer_list<const char*> keys) {
    JsonObject out;
    for (const char* key : keys) {
        const QString name = QString::fromLatin1(key);
        if (const JsonValue* value = object.find(name))
            out.insert(name, *value);
    }
    return out;
}

JsonValue responseStreamReaderOptional(const std::optional<QString>& text) {
    return text ? JsonValue(*text) : JsonValue();
}

}  // namespace

struct ResponseStreamReader::Decoding {
    QList<ResponseStreamEffect>* sink = nullptr;
    std::unique_ptr<ModelTurnResponseDeltaDecoder> decoder;
};

ResponseStreamReader::ResponseStreamReader(Setup setup)
    : _setup(std::move(setup)), _decoding(std::make_unique<Decoding>()) {
    QList<ResponseStreamEffect> none;
    _decoding->sink = &none;
    newDeltaDecoder(none);
    _decoding->sink = nullptr;
}

ResponseStreamReader::~ResponseStreamReader() = default;

ModelTurnFailure ResponseStreamReader::incompleteFailure() {
    return ModelTurnFailure(
        QStringLiteral("provider_response_incomplete"),
        QStringLiteral("Provider 输出未完成，本次响应的工具调用未执行；此前草稿和保存回执仍保留。"
                       "继续时保留最近用户要求，已保存业务不可重复执行。"));
}

qint64 ResponseStreamReader::frameWaitLimit(qint64 nowMs) const {
    if (_graceStartMs)
        return std::max<qint64>(0, errorBodyDeadlineMs - (nowMs - *_graceStartMs));
    return _firstFrame ? streamIdleTimeoutMs : responseStartTimeoutMs;
}

void ResponseStreamReader::newDeltaDecoder(QList<ResponseStreamEffect>& effects) {
    Q_UNUSED(effects);
    Decoding* decoding = _decoding.get();
    std::function<void(const QString&)> onDelta;
    if (_setup.streamsText)
        onDelta = [decoding](const QString& piece) {
            decoding->sink->append({ResponseStreamEffect::Kind::textDelta, piece});
        };
    const std::optional<QString> phase = _phase;
    decoding->decoder =
        std::make_unique<ModelTurnResponseDeltaDecoder>(std::move(onDelta), [decoding, phase] {
            if (phase != QStringLiteral("commentary"))
                decoding->sink->append(
                    {ResponseStreamEffect::Kind::outputPhase, QString(), QStringLiteral("final_answer")});
        });
}

void ResponseStreamReader::requireOpen() const {
    if (!_created || _terminal)
        responseStreamReaderOrderError();
}

JsonValue ResponseStreamReader::responseIdValue() const {
    return responseStreamReaderOptional(_responseId);
}

JsonObject ResponseStreamReader::failureDiagnostics() const {
    JsonObject out{
        {QStringLiteral("created"), _created},
        {QStringLiteral("terminal"), _terminal},
        {QStringLiteral("event"), _lastEvent},
    };
    if (_incompleteItemEvent)
        out.insert(QStringLiteral("incomplete_item_event"), *_incompleteItemEvent);
    out.insert(QStringLiteral("incomplete_reason"), responseStreamReaderOptional(_incompleteReason));
    if (_failureUsage)
        out.insert(QStringLiteral("failure_usage"), *_failureUsage);
    return out;
}

void ResponseStreamReader::onFrame(const SseFrame& frame, qint64 nowMs,
                                   QList<ResponseStreamEffect>& effects) {
    _decoding->sink = &effects;
    const auto release = qScopeGuard([this] { _decoding->sink = nullptr; });
    _firstFrame = true;
    _lastEvent = JsonObject{{QStringLiteral("event"), frame.event},
                            {QStringLiteral("data_length"), static_cast<qint64>(frame.data.size())}};
    if (!BoundedJson::hasSafeNesting(frame.data))
        throw ModelTurnFailure(QStringLiteral("provider_protocol_error"),
                               QStringLiteral("Provider 返回了无效流事件。"));
    JsonValue value;
    try {
        value = JsonReader::parse(QStringView(frame.data));
    } catch (const FormatException&) {
        throw ModelTurnFailure(QStringLiteral("provider_protocol_error"),
                               QStringLiteral("Provider 返回了无效 JSON。"));
    }
    if (!value.isObject())
        return;
    JsonObject event = value.toObject();
    if (!_setup.configured)
        throw FormatException(QStringLiteral("provider_not_configured"));

    if (_setup.relay && frame.event == u"qum.billing") {
        AiStatus::fromJson(event);
        return;
    }
    if (_setup.relay && frame.event == u"qum.error") {
        const AiError error = AiError::fromJson(event);
        if (error.code == u"settlement_pending" || error.code == u"settlement_failed") {
            if (!_billingFailureReported) {
                _billingFailureReported = true;
                effects.append({ResponseStreamEffect::Kind::billingFailure, QString()});
            }
        } else {
            const auto upstream = ProviderExceptionLog::upstreamError(JsonValue(event), true);
            effects.append(
                {ResponseStreamEffect::Kind::capture, QString(), std::nullopt, std::nullopt,
                 JsonObject{
                     {QStringLiteral("stage"), "sse_error"},
                     {QStringLiteral("code"), responseStreamReaderOptional(error.code)},
                     {QStringLiteral("provider_request_id"), _setup.providerRequestId},
                     {QStringLiteral("upstream_error"), upstream ? JsonValue(*upstream) : JsonValue()},
                 }});
            throw _setup.relayFailure(std::nullopt, event);
        }
    }

    const JsonValue& typeValue = event.value(u"type");
    QString type = frame.event;
    if (!typeValue.isNull()) {
        if (!typeValue.isString())
            responseStreamReaderOrderError();
        type = typeValue.toString();
    }
    JsonObject summary{{QStringLiteral("event"), type}};
    if (const JsonValue* sequence = event.find(u"sequence_number"))
        summary.insert(QStringLiteral("sequence_number"), *sequence);
    if (const JsonValue* index = event.find(u"output_index"))
        summary.insert(QStringLiteral("output_index"), *index);
    if (const JsonObject* item = event.value(u"item").asObject())
        summary.insert(
            QStringLiteral("item"),
            responseStreamReaderPick(*item, {"id", "type", "status", "role", "phase", "call_id", "name"}));
    if (const JsonObject* response = event.value(u"response").asObject())
        summary.insert(QStringLiteral("response"), responseStreamReaderPick(*response, {"id", "status"}));
    _lastEvent = summary;

    handleEvent(type, std::move(event), effects, nowMs);

    if (_graceStartMs && (nowMs - *_graceStartMs) * 1000 > 2999999)
        throw incompleteFailure();
}

void ResponseStreamReader::handleEvent(const QString& type, JsonObject event,
                                       QList<ResponseStreamEffect>& effects, qint64 nowMs) {
    if (type == u"response.created") {
        const JsonObject* response = event.value(u"response").asObject();
        if (_created || _terminal || !response)
            responseStreamReaderOrderError();
        const auto id = responseStreamReaderOptionalId(*response);
        _created = true;
        _responseId = id;
        if (id && _setup.hasRecoveryController)
            effects.append({ResponseStreamEffect::Kind::observedResponse, *id});
    } else if (type == u"response.output_item.added") {
        requireOpen();
        const JsonObject* item = event.value(u"item").asObject();
        if (!item)
            return;
        if (responseStreamReaderIs(item->value(u"type"), "reasoning")) {
            if (!_reasoningStartMs)
                _reasoningStartMs = nowMs;
        } else if (responseStreamReaderIs(item->value(u"type"), "message")) {
            const QString* phase = item->value(u"phase").asString();
            _phase = phase ? std::optional<QString>(*phase) : std::nullopt;
            effects.append({ResponseStreamEffect::Kind::outputPhase, QString(), std::nullopt});
            if (_phase && (_setup.profile == ProviderResponsesProfile::openai || *_phase != u"final_answer"))
                effects.append({ResponseStreamEffect::Kind::outputPhase, QString(), _phase});
            newDeltaDecoder(effects);
        }
    } else if (type == u"response.output_text.delta") {
        requireOpen();
        const QString* delta = event.value(u"delta").asString();
        if (!delta)
            responseStreamReaderOrderError();
        _text += *delta;
        _decoding->decoder->add(*delta);
    } else if (type == u"response.reasoning_text.delta" || type == u"response.reasoning_summary_text.delta") {
        requireOpen();
        const QString* delta = event.value(u"delta").asString();
        if (!delta)
            responseStreamReaderOrderError();
        if (!_reasoningStartMs)
            _reasoningStartMs = nowMs;
        effects.append({ResponseStreamEffect::Kind::reasoningDelta, *delta});
    } else if (type == u"response.function_call_arguments.delta") {
        requireOpen();
        if (!event.value(u"delta").isString())
            responseStreamReaderOrderError();
        _argumentDeltasSeen = true;
    } else if (type == u"response.output_item.done") {
        requireOpen();
        const JsonObject* itemObject = event.value(u"item").asObject();
        if (!itemObject)
            responseStreamReaderOrderError();
        JsonObject item = *itemObject;
        const JsonValue& itemType = item.value(u"type");
        const bool kept = responseStreamReaderIs(itemType, "reasoning") ||
                          responseStreamReaderIs(itemType, "message") ||
                          responseStreamReaderIs(itemType, "function_call");
        if (kept && responseStreamReaderIs(item.value(u"status"), "incomplete")) {
            if (!_incompleteItemEvent)
                _incompleteItemEvent = _lastEvent;
            if (!_graceStartMs)
                _graceStartMs = nowMs;
            return;
        }
        if (responseStreamReaderIs(itemType, "function_call")) {
            const CompleteFunctionCall call = CompleteFunctionCall::complete(item, _setup.toolset);
            _calls.append(call);
            if (item.value(u"arguments") != JsonValue(call.arguments))
                item.insert(QStringLiteral("arguments"), call.arguments);
        }
        if (!kept)
            return;
        std::optional<std::chrono::microseconds> duration;
        const bool reasoning = responseStreamReaderIs(itemType, "reasoning");
        if (reasoning && _reasoningStartMs)
            duration = std::chrono::milliseconds(nowMs - *_reasoningStartMs);
        const ProviderReplayItem replay =
            completedProviderReplayItem(item, _replayItems.size(), _responseId, _setup.profile, duration);
        if (reasoning)
            _reasoningStartMs.reset();
        const auto known =
            std::find_if(_replayItems.begin(), _replayItems.end(),
                         [&](const ProviderReplayItem& stored) { return stored.id() == replay.id(); });
        if (known != _replayItems.end()) {
            if (known->itemJson() != replay.itemJson())
                responseStreamReaderOrderError();
            return;
        }
        _replayItems.append(replay);
        if (!incompleteSeen() &&
            (!_setup.hasRecoveryController || replay.type() != ProviderReplayItemType::functionCall))
            effects.append({ResponseStreamEffect::Kind::providerItem, QString(), std::nullopt, replay});
    } else if (type == u"response.completed") {
        const JsonObject* response = event.value(u"response").asObject();
        if (!_created || _terminal || !response ||
            !responseStreamReaderIs(response->value(u"status"), "completed"))
            responseStreamReaderOrderError();
        const auto id = responseStreamReaderOptionalId(*response);
        if (id && _responseId && *id != *_responseId)
            responseStreamReaderOrderError();
        if (!_responseId)
            _responseId = id;
        _terminal = true;
        const JsonValue& usage = response->value(u"usage");
        if (incompleteSeen()) {
            _failureUsage = ProviderUsageReader::safeFailureUsage(usage);
            throw incompleteFailure();
        }
        _usage = ProviderUsageReader::usageRecord(
            usage.isNull() ? std::nullopt : std::optional<JsonValue>(usage), _setup.usageProvider,
            _responseId.value_or(QStringLiteral("local-request:") + _setup.providerRequestId));
    } else if (type == u"response.incomplete") {
        const JsonObject* response = event.value(u"response").asObject();
        if (!_created || _terminal || !response ||
            !responseStreamReaderIs(response->value(u"status"), "incomplete"))
            responseStreamReaderOrderError();
        if (_responseId && response->value(u"id") != JsonValue(*_responseId))
            responseStreamReaderOrderError();
        _terminal = true;
        if (const JsonObject* details = response->value(u"incomplete_details").asObject()) {
            const JsonValue& reason = details->value(u"reason");
            if (responseStreamReaderIs(reason, "max_output_tokens") ||
                responseStreamReaderIs(reason, "content_filter"))
                _incompleteReason = reason.toString();
            else if (!reason.isNull())
                _incompleteReason = QStringLiteral("unrecognized");
        }
        _failureUsage = ProviderUsageReader::safeFailureUsage(response->value(u"usage"));
        throw incompleteFailure();
    } else if (type == u"response.failed" || type == u"error") {
        const JsonObject* response = event.value(u"response").asObject();
        if (responseStreamReaderIs(event.value(u"type"), "response.failed") && _created && _responseId &&
            response && response->value(u"id") == JsonValue(*_responseId) &&
            responseStreamReaderIs(response->value(u"status"), "failed"))
            _terminal = true;
        const auto upstream =
            ProviderExceptionLog::upstreamError(response ? JsonValue(*response) : JsonValue(event));
        JsonValue rawError;
        if (response) {
            rawError = response->value(u"error");
        } else if (event.contains(u"error")) {
            rawError = event.value(u"error");
        } else {
            rawError = responseStreamReaderPick(event, {"code", "message", "param", "type"});
        }
        effects.append({ResponseStreamEffect::Kind::capture, QString(), std::nullopt, std::nullopt,
                        JsonObject{
                            {QStringLiteral("stage"), "sse_error"},
                            {QStringLiteral("provider_request_id"), _setup.providerRequestId},
                            {QStringLiteral("provider_response_id"), responseIdValue()},
                            {QStringLiteral("event"), _lastEvent},
                            {QStringLiteral("upstream_error"), upstream ? JsonValue(*upstream) : JsonValue()},
                            {QStringLiteral("raw_error"), rawError},
                        }});
        throw ProviderFailureClassification::sseSemanticFailure(event);
    }
}

ReceivedProviderResponse ResponseStreamReader::endOfStream() const {
    if (!_terminal) {
        if (_responseId)
            throw InterruptedSemanticStream(*_responseId, _replayItems, std::nullopt);
        if (!_setup.hasRecoveryController)
            throw ModelTurnFailure(QStringLiteral("provider_protocol_error"),
                                   QStringLiteral("Provider 流在完整终态之前结束。"));
        throw ProviderRequestFault(QStringLiteral("provider_response_incomplete"),
                                   QStringLiteral("响应在终态前结束。"),
                                   ProviderRecoveryEvidence::acceptanceUnknown, std::nullopt, false);
    }
    if (_argumentDeltasSeen && _calls.isEmpty()) {
        if (!_setup.hasRecoveryController)
            throw ModelTurnFailure(QStringLiteral("provider_protocol_error"),
                                   QStringLiteral("Provider function 参数未形成完整 output item。"));
        throw ProviderRequestFault(QStringLiteral("provider_response_incomplete"),
                                   QStringLiteral("Provider 工具参数没有形成完整调用。"),
                                   ProviderRecoveryEvidence::isolatedResponse, _responseId, true);
    }
    const QString id = _responseId.value_or(QStringLiteral("local-request:") + _setup.providerRequestId);
    return ReceivedProviderResponse{_text, _calls, _replayItems, id,
                                    _usage.value_or(CompletedUsageRecord{_setup.usageProvider, id})};
}

ResponseStreamReader::Outcome ResponseStreamReader::captured(JsonObject fields,
                                                             std::exception_ptr failure) const {
    return Outcome{{ResponseStreamEffect{ResponseStreamEffect::Kind::capture, QString(), std::nullopt,
                                         std::nullopt, std::move(fields)}},
                   std::move(failure)};
}

std::exception_ptr ResponseStreamReader::withoutResponseId(std::exception_ptr otherwise) const {
    if (!_replayItems.isEmpty())
        return std::make_exception_ptr(ModelTurnFailure(QStringLiteral("provider_response_incomplete"),
                                                        responseStreamReaderIncompleteNoIdMessage()));
    return otherwise;
}

// The connection broke without a response id (the last three cases of a client failure).
std::exception_ptr ResponseStreamReader::networkBreak() const {
    if (_created)
        return std::make_exception_ptr(
            ModelTurnFailure(QStringLiteral("provider_network_error"),
                             QStringLiteral("Provider 响应中断且缺少可核对的响应 ID。")));
    if (!_setup.hasRecoveryController)
        return std::make_exception_ptr(RetryableBeforeSemantic(
            QStringLiteral("provider_network_error"), QStringLiteral("Provider 网络请求未能完成。")));
    return std::make_exception_ptr(
        ProviderRequestFault(QStringLiteral("provider_network_error"), QStringLiteral("原请求接受状态未知。"),
                             ProviderRecoveryEvidence::acceptanceUnknown, std::nullopt, false));
}

ResponseStreamReader::Outcome ResponseStreamReader::frameTimedOut(std::optional<qint64> elapsedMs) const {
    if (incompleteSeen())
        return captured(
            JsonObject{
                {QStringLiteral("stage"), "stream_validation"},
                {QStringLiteral("provider_request_id"), _setup.providerRequestId},
                {QStringLiteral("provider_response_id"), responseIdValue()},
                {QStringLiteral("code"), "provider_response_incomplete"},
                {QStringLiteral("diagnostics"), failureDiagnostics()},
            },
            std::make_exception_ptr(incompleteFailure()));
    const QString phase = _firstFrame ? QStringLiteral("event_idle") : QStringLiteral("first_event");
    JsonObject fields{
        {QStringLiteral("stage"), "stream_timeout"},
        {QStringLiteral("phase"), phase},
        {QStringLiteral("provider_request_id"), _setup.providerRequestId},
        {QStringLiteral("provider_response_id"), responseIdValue()},
        {QStringLiteral("elapsed_milliseconds"), elapsedMs ? JsonValue(*elapsedMs) : JsonValue()},
        {QStringLiteral("diagnostics"), failureDiagnostics()},
    };
    if (_responseId)
        return captured(std::move(fields), std::make_exception_ptr(
                                               InterruptedSemanticStream(*_responseId, _replayItems, phase)));
    return captured(std::move(fields), withoutResponseId(std::make_exception_ptr(ProviderTimeout(
                                           QStringLiteral("Provider 流式响应超时。"), phase))));
}

ResponseStreamReader::Outcome ResponseStreamReader::convert(std::exception_ptr failure, bool turnCancelled,
                                                            std::optional<qint64> elapsedMs) const {
    try {
        std::rethrow_exception(failure);
    } catch (const ModelTurnFailure& error) {
        JsonObject fields{
            {QStringLiteral("stage"), "stream_validation"},
            {QStringLiteral("provider_request_id"), _setup.providerRequestId},
            {QStringLiteral("provider_response_id"), responseIdValue()},
            {QStringLiteral("code"), error.code()},
            {QStringLiteral("message"), error.message()},
            {QStringLiteral("diagnostics"), failureDiagnostics()},
            // C++ failures carry no stack trace; the failure's own text stands in for it.
            {QStringLiteral("stack"), QString::fromUtf8(error.what())},
        };
        if (_setup.hasRecoveryController && error.code() != u"cancelled") {
            ProviderRecoveryEvidence evidence;
            if (error.code() == u"provider_context_length_exceeded")
                evidence = ProviderRecoveryEvidence::admissionRejected;
            else if (_terminal)
                evidence = ProviderRecoveryEvidence::isolatedResponse;
            else if (!_responseId)
                evidence = ProviderRecoveryEvidence::acceptanceUnknown;
            else if (_setup.profile == ProviderResponsesProfile::openai)
                evidence = ProviderRecoveryEvidence::queryableResponse;
            else
                evidence = ProviderRecoveryEvidence::acceptanceUnknown;
            const bool deterministic =
                error.code() == u"provider_protocol_error" || error.code() == u"provider_response_incomplete";
            return captured(std::move(fields),
                            std::make_exception_ptr(ProviderRequestFault(
                                error.code(), error.message(), evidence, _responseId, deterministic)));
        }
        if (error.code() == u"provider_request_timeout" || error.code() == u"provider_timeout") {
            if (_responseId)
                return captured(std::move(fields), std::make_exception_ptr(InterruptedSemanticStream(
                                                       *_responseId, _replayItems, QStringLiteral("sse"))));
            return captured(std::move(fields), withoutResponseId(failure));
        }
        return captured(std::move(fields), failure);
    } catch (const HttpException& error) {
        if (turnCancelled || error.kind() == HttpErrorKind::cancel)
            return Outcome{{}, std::make_exception_ptr(ModelTurnFailure::cancelled())};
        if (incompleteSeen())
            return frameTimedOut(elapsedMs);
        const bool protocol =
            error.kind() == HttpErrorKind::unknown && error.transportCause() == HttpTransportCause::protocol;
        if (protocol)
            return Outcome{
                {},
                std::make_exception_ptr(ModelTurnFailure(QStringLiteral("provider_protocol_error"),
                                                         QStringLiteral("Provider 流包含无效 HTTP 协议。")))};
        if (!ProviderFailureClassification::isTransportClientFailure(error))
            return Outcome{{},
                           std::make_exception_ptr(
                               ModelTurnFailure(QStringLiteral("provider_client_error"),
                                                QStringLiteral("Provider 客户端无法安全读取响应。")))};
        Outcome outcome;
        std::optional<QString> phase;
        if (ProviderFailureClassification::isClientTimeout(error)) {
            phase = ProviderFailureClassification::clientFailurePhase(error);
            outcome.captures.append({ResponseStreamEffect::Kind::capture, QString(), std::nullopt,
                                     std::nullopt,
                                     JsonObject{
                                         {QStringLiteral("stage"), "stream_timeout"},
                                         {QStringLiteral("phase"), *phase},
                                         {QStringLiteral("provider_request_id"), _setup.providerRequestId},
                                         {QStringLiteral("provider_response_id"), responseIdValue()},
                                         {QStringLiteral("elapsed_milliseconds"),
                                          elapsedMs ? JsonValue(*elapsedMs) : JsonValue()},
                                         {QStringLiteral("diagnostics"), failureDiagnostics()},
                                     }});
        }
        if (_responseId)
            outcome.failure =
                std::make_exception_ptr(InterruptedSemanticStream(*_responseId, _replayItems, phase));
        else if (phase && _replayItems.isEmpty())
            outcome.failure =
                std::make_exception_ptr(ProviderTimeout(QStringLiteral("Provider 流式响应超时。"), *phase));
        else
            outcome.failure = networkBreak();
        return outcome;
    } catch (...) {
        return Outcome{{}, failure};
    }
}
