#include "ai_harness/adapters/provider/provider_status_check.h"
#include "ai_harness/adapters/provider/model_turn_failure.h"
#include "utils/json_writer.h"

#include <gtest/gtest.h>
#include <functional>

namespace {

const JsonObject kStatusMessage{{"id", "msg_1"},
                                {"type", "message"},
                                {"status", "completed"},
                                {"role", "assistant"},
                                {"content", JsonArray{JsonObject{{"type", "output_text"}, {"text", "答"}},
                                                      JsonObject{{"type", "output_text"}, {"text", "案"}}}}};
const JsonObject kStatusCall{{"id", "fc_1"},        {"type", "function_call"}, {"status", "completed"},
                             {"call_id", "call_1"}, {"name", "orders_query"},  {"arguments", "{}"}};

QByteArray statusBody(const QString& status, const JsonValue& output,
                      const QString& id = QStringLiteral("resp_1")) {
    JsonObject body{{"id", id}, {"status", status}, {"output", output}};
    body.insert(QStringLiteral("usage"),
                JsonObject{{"input_tokens", 3}, {"output_tokens", 2}, {"total_tokens", 5}});
    return JsonWriter::writeUtf8(JsonValue(body));
}

ProviderStatusCheck::Setup statusSetup(bool hook = false, bool relay = false) {
    ProviderStatusCheck::Setup setup;
    setup.responseId = QStringLiteral("resp_1");
    setup.usageProvider = QStringLiteral("openai-responses/c1");
    setup.hasRecoveryHook = hook;
    setup.relay = relay;
    return setup;
}

QString statusFailure(const std::function<void()>& action) {
    try {
        action();
    } catch (const ProviderTimeout& e) {
        return QStringLiteral("timeout ") + e.phase() + u' ' + e.message();
    } catch (const ProviderRequestFault& e) {
        return QStringLiteral("fault ") + e.code() + u' ' + QString::number(int(e.evidence())) + u' ' +
               e.responseId().value_or(QString()) +
               (e.deterministic() ? QStringLiteral(" corrected") : QString());
    } catch (const ModelTurnFailure& e) {
        return e.code() + u' ' + e.message();
    }
    return QStringLiteral("<none>");
}

TEST(ProviderStatusCheckTest, AddressStaysInTheEndpointFolder) {
    const QUrl endpoint(QStringLiteral("https://api.example.com/v1/responses/"));
    EXPECT_EQ(ProviderStatusCheck::statusAddress(endpoint, "resp_1").toString(),
              QStringLiteral("https://api.example.com/v1/responses/resp_1"));
    EXPECT_EQ(ProviderStatusCheck::statusAddress(QUrl("https://api.example.com/v1/responses"), "a/../b?c#d")
                  .toString(QUrl::FullyEncoded),
              QStringLiteral("https://api.example.com/v1/responses/a%2F..%2Fb%3Fc%23d"));
    for (const char* id : {"", ".", ".."})
        EXPECT_EQ(statusFailure([&] { ProviderStatusCheck::statusAddress(endpoint, QString::fromUtf8(id)); }),
                  QStringLiteral("provider_protocol_error Provider 状态响应无效。"))
            << id;
}

TEST(ProviderStatusCheckTest, BodyFailures) {
    struct Case {
        const char* name;
        QByteArray body;
        ProviderStatusCheck::Setup setup;
        QString failure;
    } cases[] = {
        {"another id", statusBody("completed", JsonArray{kStatusMessage}, "resp_2"), statusSetup(),
         "provider_protocol_error Provider 状态响应无效。"},
        {"not UTF-8", QByteArray("{\"id\":\"resp_1\",\"x\":\"\xff\"}"), statusSetup(),
         "provider_protocol_error Provider 状态响应无效。"},
        {"not JSON", QByteArray("<html>"), statusSetup(), "provider_protocol_error Provider 状态响应无效。"},
        {"empty output", statusBody("completed", JsonArray{}), statusSetup(),
         "provider_protocol_error Provider 完成响应缺少完整输出。"},
        {"output not a list", statusBody("completed", "x"), statusSetup(),
         "provider_protocol_error Provider 完成响应缺少输出列表。"},
        {"queued", statusBody("queued", JsonArray{}), statusSetup(true),
         "timeout status_pending Provider 响应尚未完成。"},
        {"incomplete under recovery, direct", statusBody("incomplete", JsonArray{}), statusSetup(true),
         "fault provider_response_incomplete 0 resp_1 corrected"},
        {"incomplete without recovery", statusBody("incomplete", JsonArray{}), statusSetup(),
         "provider_response_incomplete Provider "
         "输出未完成，未执行本次响应中的工具调用。请缩小本轮任务后继续。"},
        {"incomplete over the relay", statusBody("incomplete", JsonArray{}), statusSetup(true, true),
         "provider_response_incomplete Provider "
         "输出未完成，未执行本次响应中的工具调用。请缩小本轮任务后继续。"},
        {"failed without recovery", statusBody("failed", JsonArray{}), statusSetup(),
         "provider_protocol_error Provider 流缺少完整终态。"},
        {"incomplete reasoning item",
         statusBody("completed",
                    JsonArray{JsonObject{{"id", "rs_1"}, {"type", "reasoning"}, {"status", "incomplete"}}}),
         statusSetup(),
         "provider_response_incomplete Provider "
         "输出未完成，本次响应的工具调用未执行；此前草稿和保存回执仍保留。"
         "继续时保留最近用户要求，已保存业务不可重复执行。"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            statusFailure([&] { ProviderStatusCheck::readStatusBody(c.body, c.setup, {}); }).toStdString(),
            c.failure.toStdString())
            << c.name;

    // A context-length failure of the stored response rejects the request's admission.
    JsonObject failed{{"id", "resp_1"},
                      {"status", "failed"},
                      {"error", JsonObject{{"code", "context_length_exceeded"}, {"message", "too long"}}}};
    JsonObject record;
    EXPECT_EQ(statusFailure([&] {
                  ProviderStatusCheck::readStatusBody(JsonWriter::writeUtf8(JsonValue(failed)),
                                                      statusSetup(true), {}, &record);
              }),
              QStringLiteral("fault provider_context_length_exceeded 4 resp_1 corrected"));
    EXPECT_EQ(record.value(u"stage"), JsonValue("status_response_error"));
    EXPECT_EQ(record.value(u"status"), JsonValue("failed"));
    EXPECT_EQ(record.value(u"raw_error"), failed.value(u"error"));
}

TEST(ProviderStatusCheckTest, CompletedResponseMergesWithTheStream) {
    const ProviderReplayItem streamed =
        completedProviderReplayItem(kStatusMessage, 0, QStringLiteral("resp_1"));
    const QByteArray body = statusBody("completed", JsonArray{kStatusMessage, kStatusCall});
    const auto outcome = ProviderStatusCheck::readStatusBody(body, statusSetup(true), {streamed});
    EXPECT_EQ(outcome.response.text, QStringLiteral("答案"));
    ASSERT_EQ(outcome.response.calls.size(), 1);
    EXPECT_EQ(outcome.response.calls[0].callId, QStringLiteral("call_1"));
    ASSERT_EQ(outcome.response.replayItems.size(), 2);
    EXPECT_EQ(outcome.response.replayItems[0], streamed);
    EXPECT_EQ(outcome.response.usage.inputTokens, 3);
    // The repeated message is not published again; under recovery over a direct connection the
    // call is left to the recovery controller.
    EXPECT_TRUE(outcome.toPublish.isEmpty());
    const auto relayed = ProviderStatusCheck::readStatusBody(body, statusSetup(true, true), {streamed});
    ASSERT_EQ(relayed.toPublish.size(), 1);
    EXPECT_EQ(relayed.toPublish[0].type(), ProviderReplayItemType::functionCall);

    JsonObject changed = kStatusMessage;
    changed.insert(QStringLiteral("content"),
                   JsonArray{JsonObject{{"type", "output_text"}, {"text", "别的"}}});
    EXPECT_EQ(statusFailure([&] {
                  ProviderStatusCheck::readStatusBody(statusBody("completed", JsonArray{changed}),
                                                      statusSetup(), {streamed});
              }),
              QStringLiteral("provider_protocol_error Provider 事件顺序无效。"));
}

}  // namespace
