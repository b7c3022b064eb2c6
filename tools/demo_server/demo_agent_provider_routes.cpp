#include "demo_agent_provider_routes.h"

#include "demo_data_path.h"

#include "fake_mes_server.h"
#include "utils/json_reader.h"
#include "utils/json_writer.h"

#include <QFile>
#include <algorithm>
#include <map>
#include <mutex>

namespace {

struct DemoAgentProviderAttempt {
    QString requestId;
    QString responseId;
    QString state;  // "succeeded" or "cancelled"
};

// What the scripted model remembers between requests; the server answers on its own thread.
struct DemoAgentProviderState {
    std::function<bool(const RecordedRequest&)> sessionActive;
    std::mutex mutex;
    JsonObject data;
    qint64 counter = 0;
    std::map<QString, DemoAgentProviderAttempt> attempts;  // by attempt id
    std::map<QString, JsonObject> responses;               // by request id
    std::map<QString, QString> pendingAnswers;             // by call id: the answer after its output
};

FakeReply demoAgentProviderError(int status, const char* code, const QString& message) {
    return FakeReply::json(JsonObject{{"code", code}, {"message", message}}, status);
}

// The relay answers only a signed-in session, and model requests only with their metadata.
std::optional<FakeReply> demoAgentProviderRefusal(const DemoAgentProviderState& state,
                                                  const RecordedRequest& request, bool needsMetadata,
                                                  QString* attemptId = nullptr) {
    if (!state.sessionActive || !state.sessionActive(request))
        return demoAgentProviderError(401, "session_expired", QStringLiteral("登录已过期"));
    if (!needsMetadata)
        return std::nullopt;
    try {
        const JsonValue metadata = JsonReader::parse(request.header("X-QUM-Metadata"));
        const QString* id = metadata[u"attemptId"].asString();
        if (id && !id->isEmpty()) {
            if (attemptId)
                *attemptId = *id;
            return std::nullopt;
        }
    } catch (const std::exception&) {
    }
    return demoAgentProviderError(400, "invalid_request", QStringLiteral("转发关联信息无效"));
}

QString demoAgentProviderText(const JsonValue& content) {
    if (const QString* text = content.asString())
        return *text;
    QString joined;
    if (const JsonArray* parts = content.asArray())
        for (const JsonValue& part : *parts)
            if (const QString* text = part[u"text"].asString())
                joined += *text;
    return joined;
}

QByteArray demoAgentProviderFrame(const JsonObject& event, const QByteArray& name = {}) {
    QByteArray frame;
    if (!name.isEmpty())
        frame += "event: " + name + '\n';
    return frame + "data: " + JsonWriter::writeUtf8(JsonValue(event)) + "\n\n";
}

JsonObject demoAgentProviderUsage(qint64 input, qint64 output) {
    return JsonObject{{"input_tokens", input},
                      {"input_tokens_details", JsonObject{{"cached_tokens", 0}}},
                      {"output_tokens", output},
                      {"output_tokens_details", JsonObject{{"reasoning_tokens", 0}}},
                      {"total_tokens", input + output}};
}

JsonObject demoAgentProviderStatus(const QString& attemptId, const DemoAgentProviderAttempt& attempt) {
    return JsonObject{{"requestId", attempt.requestId},
                      {"attemptId", attemptId},
                      {"providerResponseId", attempt.responseId},
                      {"responseQueryAvailable", attempt.state == QLatin1StringView("succeeded")},
                      {"requestState", attempt.state},
                      {"usageState", "recorded"},
                      {"chargeState", "charged"},
                      {"errorCode", nullptr},
                      {"totalFee", "0.00120000"},
                      {"replayAvailable", true}};
}

// One streamed model reply: an answer envelope, or a call of the rule's tool.
FakeReply demoAgentProviderRespond(DemoAgentProviderState& state, const RecordedRequest& request,
                                   const QString& attemptId) {
    const JsonValue body = request.json();
    const JsonObject& model = state.data.value(u"model").toObject();
    QString userText;
    QString outputFor;
    for (const JsonValue& item : body[u"input"].toArray()) {
        if (item[u"role"] == JsonValue("user"))
            userText = demoAgentProviderText(item[u"content"]);
        if (item[u"type"] == JsonValue("function_call_output"))
            outputFor = item[u"call_id"].toString();
    }

    const qint64 n = ++state.counter;
    const QString responseId = QStringLiteral("resp_demo_%1").arg(n);
    const QString requestId = QStringLiteral("req_demo_%1").arg(n);
    JsonObject item;
    QList<QByteArray> frames;
    const auto answerItem = [&](const QString& markdown) {
        const QString envelope =
            JsonWriter::write(JsonObject{{"completion", "succeeded"}, {"markdown", markdown}});
        const QString itemId = QStringLiteral("msg_demo_%1").arg(n);
        frames << demoAgentProviderFrame(JsonObject{{"type", "response.output_item.added"},
                                                    {"output_index", 0},
                                                    {"item", JsonObject{{"id", itemId},
                                                                        {"type", "message"},
                                                                        {"status", "in_progress"},
                                                                        {"role", "assistant"},
                                                                        {"content", JsonArray{}}}}});
        // Three pieces, never cutting a surrogate pair.
        for (qsizetype at = 0, step = envelope.size() / 3 + 1; at < envelope.size();) {
            qsizetype end = std::min(envelope.size(), at + step);
            if (end < envelope.size() && envelope.at(end).isLowSurrogate())
                ++end;
            frames << demoAgentProviderFrame(JsonObject{{"type", "response.output_text.delta"},
                                                        {"item_id", itemId},
                                                        {"output_index", 0},
                                                        {"content_index", 0},
                                                        {"delta", envelope.mid(at, end - at)}});
            at = end;
        }
        item = JsonObject{
            {"id", itemId},
            {"type", "message"},
            {"status", "completed"},
            {"role", "assistant"},
            {"content", JsonArray{JsonObject{
                            {"type", "output_text"}, {"text", envelope}, {"annotations", JsonArray{}}}}}};
    };

    const auto pending = state.pendingAnswers.find(outputFor);
    if (!outputFor.isEmpty() && pending != state.pendingAnswers.end()) {
        answerItem(pending->second);
        state.pendingAnswers.erase(pending);
    } else {
        std::optional<JsonObject> rule;
        for (const JsonValue& candidate : model.value(u"rules").toArray())
            if (userText.contains(candidate[u"contains"].toString()))
                rule = candidate.toObject();
        if (rule && outputFor.isEmpty()) {
            const QString callId = QStringLiteral("call_demo_%1").arg(n);
            state.pendingAnswers[callId] = rule->value(u"answer").toString();
            item = JsonObject{{"id", QStringLiteral("fc_demo_%1").arg(n)},
                              {"type", "function_call"},
                              {"status", "completed"},
                              {"call_id", callId},
                              {"name", rule->value(u"tool")},
                              {"arguments", JsonWriter::write(rule->value(u"arguments"))}};
            frames << demoAgentProviderFrame(
                JsonObject{{"type", "response.output_item.added"}, {"output_index", 0}, {"item", item}});
        } else {
            answerItem(
                QString(model.value(u"answer").toString()).replace(QStringLiteral("{input}"), userText));
        }
    }
    frames.prepend(demoAgentProviderFrame(
        JsonObject{{"type", "response.created"},
                   {"response", JsonObject{{"id", responseId}, {"status", "in_progress"}}}}));
    frames << demoAgentProviderFrame(
        JsonObject{{"type", "response.output_item.done"}, {"output_index", 0}, {"item", item}});
    const JsonObject response{{"id", responseId},
                              {"status", "completed"},
                              {"output", JsonArray{item}},
                              {"usage", demoAgentProviderUsage(40 + userText.size(), 20)}};
    frames << demoAgentProviderFrame(JsonObject{{"type", "response.completed"}, {"response", response}});

    const DemoAgentProviderAttempt attempt{requestId, responseId, QStringLiteral("succeeded")};
    frames << demoAgentProviderFrame(demoAgentProviderStatus(attemptId, attempt), "qum.billing");
    state.attempts[attemptId] = attempt;
    state.responses[requestId] = response;
    return FakeReply::text(200, frames.join(), "text/event-stream")
        .withHeader("X-QUM-Request-Id", requestId.toUtf8());
}

// The decision model: continuing is likely unless the input opens with the data's prefix.
FakeReply demoAgentProviderDecide(const DemoAgentProviderState& state, const RecordedRequest& request) {
    const JsonValue body = request.json();
    QString input;
    for (const JsonValue& item : body[u"input"].toArray())
        if (item[u"role"] == JsonValue("user")) {
            const JsonValue decisionState = JsonReader::parse(demoAgentProviderText(item[u"content"]));
            input = decisionState[u"本次输入"].toString();
        }
    const QString prefix = state.data.value(u"model")[u"newWorkPrefix"].toString();
    const QString probability =
        !prefix.isEmpty() && input.startsWith(prefix) ? QStringLiteral("0.1") : QStringLiteral("0.9");
    return FakeReply::json(JsonObject{
        {"id", "resp_demo_decision"},
        {"status", "completed"},
        {"model", body[u"model"]},
        {"output", JsonArray{JsonObject{
                       {"type", "message"},
                       {"role", "assistant"},
                       {"status", "completed"},
                       {"content", JsonArray{JsonObject{{"type", "output_text"}, {"text", probability}}}}}}},
        {"usage", JsonObject{{"input_tokens", input.size()}, {"output_tokens", 2}}}});
}

}  // namespace

void installDemoAgentProviderRoutes(FakeMesServer& server,
                                    std::function<bool(const RecordedRequest&)> sessionActive,
                                    const QString& dataFile) {
    auto state = std::make_shared<DemoAgentProviderState>();
    state->sessionActive = std::move(sessionActive);
    QFile file(demoDataPath(dataFile));
    if (file.open(QIODevice::ReadOnly))
        state->data = JsonReader::parse(file.readAll()).toObject();
    server.routeJson(QStringLiteral("agent/provider/r/runtime_config.ajax"),
                     state->data.value(u"runtimeConfig"));
    server.routeJson(QStringLiteral("agent/provider/r/decision_config.ajax"),
                     state->data.value(u"decisionConfig"));

    server.route(
        QStringLiteral("POST"), QStringLiteral("agent/relay/responses.ajax"),
        [state](const RecordedRequest& request) {
            QString attemptId;
            if (auto refusal = demoAgentProviderRefusal(*state, request, true, &attemptId))
                return *refusal;
            std::lock_guard lock(state->mutex);
            if (state->attempts.count(attemptId))
                return demoAgentProviderError(409, "request_cancelled", QStringLiteral("请求已取消"));
            try {
                return demoAgentProviderRespond(*state, request, attemptId);
            } catch (const std::exception&) {
                return demoAgentProviderError(400, "invalid_request", QStringLiteral("请求格式无效"));
            }
        });
    server.route(QStringLiteral("POST"), QStringLiteral("agent/relay/decision.ajax"),
                 [state](const RecordedRequest& request) {
                     if (auto refusal = demoAgentProviderRefusal(*state, request, true))
                         return *refusal;
                     std::lock_guard lock(state->mutex);
                     try {
                         return demoAgentProviderDecide(*state, request);
                     } catch (const std::exception&) {
                         return demoAgentProviderError(400, "invalid_request",
                                                       QStringLiteral("请求格式无效"));
                     }
                 });
    server.route(QStringLiteral("GET"), QStringLiteral("agent/relay/status.ajax"),
                 [state](const RecordedRequest& request) {
                     if (auto refusal = demoAgentProviderRefusal(*state, request, false))
                         return *refusal;
                     std::lock_guard lock(state->mutex);
                     const QString attemptId = request.queryValue(QStringLiteral("attemptId"));
                     const auto found = state->attempts.find(attemptId);
                     if (found == state->attempts.end())
                         return demoAgentProviderError(404, "request_not_found",
                                                       QStringLiteral("请求不存在"));
                     return FakeReply::json(demoAgentProviderStatus(attemptId, found->second));
                 });
    server.route(
        QStringLiteral("GET"), QStringLiteral("agent/relay/response.ajax"),
        [state](const RecordedRequest& request) {
            if (auto refusal = demoAgentProviderRefusal(*state, request, false))
                return *refusal;
            std::lock_guard lock(state->mutex);
            const auto found = state->responses.find(request.queryValue(QStringLiteral("requestId")));
            if (found == state->responses.end())
                return demoAgentProviderError(404, "response_unavailable", QStringLiteral("响应不可读取"));
            return FakeReply::json(found->second);
        });
    server.route(
        QStringLiteral("POST"), QStringLiteral("agent/relay/cancel.ajax"),
        [state](const RecordedRequest& request) {
            if (auto refusal = demoAgentProviderRefusal(*state, request, false))
                return *refusal;
            std::lock_guard lock(state->mutex);
            QString attemptId;
            try {
                attemptId = request.json()[u"attemptId"].toString();
            } catch (const std::exception&) {
            }
            const auto found = state->attempts.find(attemptId);
            if (found == state->attempts.end()) {
                // Cancelled before the model request arrived: it is refused when it comes.
                state->attempts[attemptId] = DemoAgentProviderAttempt{{}, {}, QStringLiteral("cancelled")};
                return FakeReply::json(JsonObject{{"attemptId", attemptId}, {"requestState", "cancelled"}});
            }
            return FakeReply::json(
                JsonObject{{"attemptId", attemptId}, {"requestState", found->second.state}});
        });
}
