#include "ai_harness/adapters/provider/response_stream_reader.h"
#include "ai_harness/adapters/provider/model_turn_failure.h"
#include "utils/errors.h"
#include "utils/json_reader.h"

#include <gtest/gtest.h>

namespace {

// A frame of one event object; the event name is the object's type unless given.
SseFrame readerEvent(const QString& json, const QString& name = QStringLiteral("message")) {
    return SseFrame{name, json};
}

const SseFrame kCreatedWithId = readerEvent(R"({"type":"response.created","response":{"id":"resp_1"}})");
const SseFrame kCreatedWithoutId = readerEvent(R"({"type":"response.created","response":{}})");
const SseFrame kCompleted = readerEvent(
    R"({"type":"response.completed","response":{"id":"resp_1","status":"completed","usage":{"input_tokens":3,"output_tokens":2,"total_tokens":5}}})");

SseFrame readerItemDone(const QString& item) {
    return readerEvent(QStringLiteral(R"({"type":"response.output_item.done","item":%1})").arg(item));
}

const QString kMessageItem =
    QStringLiteral(R"({"id":"msg_1","type":"message","role":"assistant","status":"completed","content":[]})");
const QString kReasoningItem = QStringLiteral(R"({"id":"rs_1","type":"reasoning","status":"completed"})");

ResponseStreamReader::Setup readerSetup(bool controller = false, bool relay = false) {
    ResponseStreamReader::Setup setup;
    setup.hasRecoveryController = controller;
    setup.relay = relay;
    setup.streamsText = true;
    setup.providerRequestId = QStringLiteral("req_9");
    setup.usageProvider = QStringLiteral("openai-responses/conn");
    setup.relayFailure = [](std::optional<int>, const JsonValue& body) {
        return ModelTurnFailure(QStringLiteral("relay_mapped"), body[u"code"].toString());
    };
    return setup;
}

// The outcome as one line: the kind, then its particulars.
QString readerDescribe(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const InterruptedSemanticStream& e) {
        QStringList ids;
        for (const auto& item : e.replayItems())
            ids << item.id();
        return QStringLiteral("interrupted %1 [%2] %3")
            .arg(e.responseId(), ids.join(u','), e.phase().value_or("-"));
    } catch (const ProviderTimeout& e) {
        return QStringLiteral("timeout %1 %2").arg(e.phase(), e.message());
    } catch (const ProviderRequestFault& e) {
        return QStringLiteral("fault %1 %2 %3 %4 %5")
            .arg(e.code(), e.message(), providerRecoveryEvidences().name(e.evidence()),
                 e.responseId().value_or("-"), e.deterministic() ? "deterministic" : "not-deterministic");
    } catch (const ModelTurnFailure& e) {
        return e.code() + u' ' + e.message();
    } catch (const RetryableBeforeSemantic& e) {
        return QStringLiteral("retryable ") + e.code() + u' ' + e.message();
    } catch (const FormatException& e) {
        return QStringLiteral("format ") + e.message();
    }
}

struct ReaderRun {
    QList<ResponseStreamEffect> effects;
    std::optional<ReceivedProviderResponse> response;
    QString failure;
    JsonObject diagnostics;

    QList<ResponseStreamEffect> of(ResponseStreamEffect::Kind kind) const {
        QList<ResponseStreamEffect> out;
        for (const auto& e : effects) {
            if (e.kind == kind)
                out << e;
        }
        return out;
    }
};

// Drives the reader the way the stream coroutine does: frames until terminal, then the end of
// the stream; a failure goes through the conversion.
ReaderRun readerRun(const QList<SseFrame>& frames, ResponseStreamReader::Setup setup = readerSetup(),
                    qint64 stepMs = 0) {
    ResponseStreamReader reader(std::move(setup));
    ReaderRun run;
    qint64 now = 0;
    try {
        for (const auto& frame : frames) {
            reader.onFrame(frame, now, run.effects);
            now += stepMs;
            if (reader.terminal())
                break;
        }
        if (reader.incompleteSeen())
            throw ResponseStreamReader::incompleteFailure();
    } catch (...) {
        const auto outcome = reader.convert(std::current_exception(), false, std::nullopt);
        run.effects += outcome.captures;
        run.failure = readerDescribe(outcome.failure);
        run.diagnostics = reader.failureDiagnostics();
        return run;
    }
    try {
        run.response = reader.endOfStream();
    } catch (...) {
        run.failure = readerDescribe(std::current_exception());
    }
    return run;
}

const QString kOrder = QStringLiteral("provider_protocol_error Provider 事件顺序无效。");
const QString kIncomplete = QStringLiteral(
    "provider_response_incomplete Provider "
    "输出未完成，本次响应的工具调用未执行；此前草稿和保存回执仍保留。继续时保留最近用户要求，"
    "已保存业务不可重复执行。");

TEST(ResponseStreamReaderTest, OrderAndShapeFailures) {
    struct Case {
        const char* name;
        QList<SseFrame> frames;
        QString failure;
    } cases[] = {
        {"delta before created",
         {readerEvent(R"({"type":"response.output_text.delta","delta":"x"})")},
         kOrder},
        {"second created", {kCreatedWithId, kCreatedWithId}, kOrder},
        {"created id of spaces",
         {readerEvent(R"({"type":"response.created","response":{"id":"  "}})")},
         kOrder},
        {"created id mismatch",
         {kCreatedWithId,
          readerEvent(R"({"type":"response.completed","response":{"id":"resp_2","status":"completed"}})")},
         kOrder},
        {"completed with wrong status",
         {kCreatedWithId, readerEvent(R"({"type":"response.completed","response":{"status":"failed"}})")},
         kOrder},
        {"type that is no text", {readerEvent(R"({"type":7})")}, kOrder},
        {"delta that is no text",
         {kCreatedWithId, readerEvent(R"({"type":"response.output_text.delta","delta":1})")},
         kOrder},
        {"done without item",
         {kCreatedWithId, readerEvent(R"({"type":"response.output_item.done"})")},
         kOrder},
        {"not JSON",
         {readerEvent("{nope}")},
         QStringLiteral("provider_protocol_error Provider 返回了无效 JSON。")},
        {"empty data",
         {readerEvent("")},
         QStringLiteral("provider_protocol_error Provider 返回了无效 JSON。")},
        {"unclosed bracket",
         {readerEvent("{nope")},
         QStringLiteral("provider_protocol_error Provider 返回了无效流事件。")},
        {"nesting over 64",
         {readerEvent(QString(65, u'[') + QString(65, u']'))},
         QStringLiteral("provider_protocol_error Provider 返回了无效流事件。")},
        {"user message item",
         {kCreatedWithId, readerItemDone(R"({"type":"message","role":"user","status":"completed"})")},
         QStringLiteral("provider_protocol_error Provider 返回的完成条目格式无效。")},
        {"same item id, other JSON",
         {kCreatedWithId, readerItemDone(kMessageItem),
          readerItemDone(
              R"({"id":"msg_1","type":"message","role":"assistant","status":"completed","content":[1]})")},
         kOrder},
        {"ends before terminal without id",
         {kCreatedWithoutId},
         QStringLiteral("provider_protocol_error Provider 流在完整终态之前结束。")},
        {"argument deltas without a call",
         {kCreatedWithId, readerEvent(R"({"type":"response.function_call_arguments.delta","delta":"{"})"),
          kCompleted},
         QStringLiteral("provider_protocol_error Provider function 参数未形成完整 output item。")},
        {"ends after items without terminal",
         {kCreatedWithId, readerItemDone(kReasoningItem), readerItemDone(kMessageItem)},
         QStringLiteral("interrupted resp_1 [rs_1,msg_1] -")},
        {"failed event with server error",
         {kCreatedWithId,
          readerEvent(
              R"({"type":"response.failed","response":{"id":"resp_1","status":"failed","error":{"code":"server_error"}}})")},
         QStringLiteral("provider_service_unavailable Provider 服务暂时不可用。")},
        {"error event with top-level code",
         {readerEvent(R"({"type":"error","code":"rate_limit_error"})")},
         QStringLiteral("provider_rate_limited Provider 暂时限流，请稍后重试。")},
        {"error event with unknown code",
         {readerEvent(R"({"type":"error","error":{"code":"weird"}})")},
         QStringLiteral("provider_response_failed Provider 未能完成本轮响应。")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readerRun(c.frames).failure.toStdString(), c.failure.toStdString()) << c.name;
}

TEST(ResponseStreamReaderTest, UnderRecoveryFailuresBecomeFaultsWithEvidence) {
    struct Case {
        const char* name;
        QList<SseFrame> frames;
        QString failure;
    } cases[] = {
        {"ends before terminal without id",
         {kCreatedWithoutId},
         QStringLiteral(
             "fault provider_response_incomplete 响应在终态前结束。 acceptanceUnknown - not-deterministic")},
        {"argument deltas without a call",
         {kCreatedWithId, readerEvent(R"({"type":"response.function_call_arguments.delta","delta":"{"})"),
          kCompleted},
         QStringLiteral("fault provider_response_incomplete Provider 工具参数没有形成完整调用。 "
                        "isolatedResponse resp_1 deterministic")},
        {"order error after a queryable id",
         {kCreatedWithId, kCreatedWithId},
         QStringLiteral(
             "fault provider_protocol_error Provider 事件顺序无效。 queryableResponse resp_1 deterministic")},
        {"order error without id",
         {kCreatedWithoutId, kCreatedWithoutId},
         QStringLiteral(
             "fault provider_protocol_error Provider 事件顺序无效。 acceptanceUnknown - deterministic")},
        {"stream failure after terminal",
         {kCreatedWithId,
          readerEvent(
              R"({"type":"response.failed","response":{"id":"resp_1","status":"failed","error":{"code":"context_length_exceeded"}}})")},
         QStringLiteral("fault provider_context_length_exceeded "
                        "当前模型拒绝了完整上下文，等待有效容量或配置条件变化；原调用与回执已保留。 "
                        "admissionRejected resp_1 not-deterministic")},
        {"rate limit after a failed terminal",
         {kCreatedWithId,
          readerEvent(
              R"({"type":"response.failed","response":{"id":"resp_1","status":"failed","error":{"code":"rate_limit_error"}}})")},
         QStringLiteral("fault provider_rate_limited Provider 暂时限流，请稍后重试。 isolatedResponse resp_1 "
                        "not-deterministic")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readerRun(c.frames, readerSetup(true)).failure.toStdString(), c.failure.toStdString())
            << c.name;
}

TEST(ResponseStreamReaderTest, CompletesWithTextItemsAndUsage) {
    const ReaderRun run = readerRun({
        readerEvent(R"({"type":"response.created","response":{}})"),
        readerEvent(R"({"type":"response.in_progress"})"),
        readerEvent(R"([1,2])"),
        readerEvent(
            R"({"type":"response.output_item.added","item":{"type":"message","phase":"commentary"}})"),
        readerEvent(
            R"({"type":"response.output_text.delta","delta":"{\"completion\":\"succeeded\",\"markdown\":\"Hi"})"),
        readerEvent(R"({"type":"response.output_text.delta","delta":"!\"}"})"),
        readerItemDone(kMessageItem),
        readerItemDone(kMessageItem),
        readerEvent(
            R"({"type":"response.completed","response":{"id":"resp_X","status":"completed","usage":{"input_tokens":3,"output_tokens":2,"total_tokens":5}}})"),
        readerEvent(R"({"type":"response.output_text.delta","delta":"after terminal"})"),
    });
    ASSERT_EQ(run.failure, QString());
    ASSERT_TRUE(run.response);
    EXPECT_EQ(run.response->providerResponseId, QStringLiteral("resp_X"));
    EXPECT_EQ(run.response->text, QStringLiteral(R"({"completion":"succeeded","markdown":"Hi!"})"));
    ASSERT_EQ(run.response->replayItems.size(), 1);
    EXPECT_EQ(run.of(ResponseStreamEffect::Kind::providerItem).size(), 1);  // a repeat is announced once
    EXPECT_EQ(run.response->usage.responseId, QStringLiteral("resp_X"));
    EXPECT_EQ(run.response->usage.totalTokens, 5);
    QStringList text;
    for (const auto& e : run.of(ResponseStreamEffect::Kind::textDelta))
        text << e.text;
    EXPECT_EQ(text.join(QString()), QStringLiteral("Hi!"));
    // The commentary phase is announced; its markdown start announces no final answer.
    QList<std::optional<QString>> phases;
    for (const auto& e : run.of(ResponseStreamEffect::Kind::outputPhase))
        phases << e.phase;
    EXPECT_EQ(phases, (QList<std::optional<QString>>{std::nullopt, QStringLiteral("commentary")}));
}

TEST(ResponseStreamReaderTest, AnswerPhaseByProfile) {
    const QList<SseFrame> frames{
        kCreatedWithId,
        readerEvent(
            R"({"type":"response.output_item.added","item":{"type":"message","phase":"final_answer"}})"),
        readerEvent(R"({"type":"response.output_text.delta","delta":"{\"markdown\":\"x\"}"})"),
    };
    const auto phasesOf = [&](ProviderResponsesProfile profile) {
        auto setup = readerSetup();
        setup.profile = profile;
        QStringList phases;
        for (const auto& e : readerRun(frames, setup).of(ResponseStreamEffect::Kind::outputPhase))
            phases << e.phase.value_or(QStringLiteral("none"));
        return phases;
    };
    EXPECT_EQ(phasesOf(ProviderResponsesProfile::openai),
              (QStringList{"none", "final_answer", "final_answer"}));
    EXPECT_EQ(phasesOf(ProviderResponsesProfile::deepseek), (QStringList{"none", "final_answer"}));
}

TEST(ResponseStreamReaderTest, IncompleteItemsAndResponses) {
    const ReaderRun completedLater = readerRun({
        kCreatedWithId,
        readerItemDone(R"({"id":"msg_1","type":"message","role":"assistant","status":"incomplete"})"),
        kCompleted,
    });
    EXPECT_EQ(completedLater.failure, kIncomplete);
    EXPECT_EQ(completedLater.diagnostics[u"failure_usage"],
              JsonReader::parse(QStringLiteral(R"({"input_tokens":3,"output_tokens":2,"total_tokens":5})")));
    EXPECT_TRUE(completedLater.diagnostics.contains(u"incomplete_item_event"));

    const ReaderRun length = readerRun({
        kCreatedWithId,
        readerEvent(
            R"({"type":"response.incomplete","response":{"id":"resp_1","status":"incomplete","incomplete_details":{"reason":"length"}}})"),
    });
    EXPECT_EQ(length.failure, kIncomplete);
    EXPECT_EQ(length.diagnostics[u"incomplete_reason"], JsonValue("unrecognized"));

    // Items completed during the grace window are kept but not announced.
    const ReaderRun grace = readerRun({
        kCreatedWithId,
        readerItemDone(R"({"id":"rs_0","type":"reasoning","status":"incomplete"})"),
        readerItemDone(kMessageItem),
    });
    EXPECT_EQ(grace.failure, kIncomplete);
    EXPECT_TRUE(grace.of(ResponseStreamEffect::Kind::providerItem).isEmpty());

    // A frame more than 3 s into the grace window ends the reply.
    const ReaderRun late = readerRun(
        {kCreatedWithId, readerItemDone(R"({"id":"rs_0","type":"reasoning","status":"incomplete"})"),
         readerEvent(R"({"type":"response.in_progress"})")},
        readerSetup(), 3000);
    EXPECT_EQ(late.failure, kIncomplete);
}

TEST(ResponseStreamReaderTest, RelayEvents) {
    const SseFrame pending = readerEvent(R"({"code":"settlement_pending"})", QStringLiteral("qum.error"));
    const ReaderRun relay =
        readerRun({kCreatedWithId, pending, pending,
                   readerEvent(R"({"requestId":"r","totalFee":"0.10000000"})", "qum.billing"), kCompleted},
                  readerSetup(false, true));
    EXPECT_EQ(relay.failure, QString());
    EXPECT_EQ(relay.of(ResponseStreamEffect::Kind::billingFailure).size(), 1);

    const ReaderRun failed = readerRun(
        {kCreatedWithId, readerEvent(R"({"code":"insufficient_balance"})", QStringLiteral("qum.error"))},
        readerSetup(false, true));
    EXPECT_EQ(failed.failure, QStringLiteral("relay_mapped insufficient_balance"));
    const auto captures = failed.of(ResponseStreamEffect::Kind::capture);
    ASSERT_EQ(captures.size(), 2);
    EXPECT_EQ(captures[0].fields[u"stage"], JsonValue("sse_error"));
    EXPECT_EQ(captures[1].fields[u"stage"], JsonValue("stream_validation"));

    EXPECT_EQ(readerRun({kCreatedWithId, readerEvent(R"({"totalFee":1.5})", "qum.billing")},
                        readerSetup(false, true))
                  .failure.startsWith(u"format "),
              true);

    // On a direct connection the relay's names mean nothing: an object without type is ignored.
    const ReaderRun direct = readerRun({kCreatedWithId, pending, kCompleted});
    EXPECT_EQ(direct.failure, QString());
    EXPECT_TRUE(direct.of(ResponseStreamEffect::Kind::billingFailure).isEmpty());
}

TEST(ResponseStreamReaderTest, FunctionCallsAndReplayIds) {
    const QString huge = QString(20000, u'x');
    const ReaderRun run = readerRun({
        kCreatedWithId,
        readerItemDone(
            R"({"type":"function_call","call_id":"c1","name":"query","arguments":"{}","status":"completed"})"),
        readerItemDone(
            QStringLiteral(
                R"({"type":"function_call","call_id":"c2","name":"query","arguments":"%1","status":"completed"})")
                .arg(huge)),
        readerItemDone(R"({"type":"reasoning","status":"completed"})"),
        kCompleted,
    });
    ASSERT_TRUE(run.response) << run.failure.toStdString();
    ASSERT_EQ(run.response->calls.size(), 2);
    EXPECT_EQ(run.response->calls[1].rejection, QStringLiteral("tool_arguments_too_large"));
    QStringList ids;
    for (const auto& item : run.response->replayItems)
        ids << item.id();
    EXPECT_EQ(ids, (QStringList{"function-call:c1", "function-call:c2", "provider-item:resp_1:2"}));
    // The oversized arguments never stay in the kept item.
    EXPECT_FALSE(run.response->replayItems[1].itemJson().contains(huge));
    EXPECT_TRUE(run.response->replayItems[1].itemJson().contains(u"<rejected tool arguments sha256:"));

    // Under recovery, function calls are announced later by the request loop.
    auto setup = readerSetup(true);
    const ReaderRun controlled = readerRun(
        {kCreatedWithId,
         readerItemDone(
             R"({"type":"function_call","call_id":"c1","name":"q","arguments":"{}","status":"completed"})"),
         readerItemDone(kMessageItem), kCompleted},
        setup);
    ASSERT_EQ(controlled.of(ResponseStreamEffect::Kind::providerItem).size(), 1);
    EXPECT_EQ(controlled.of(ResponseStreamEffect::Kind::providerItem)[0].item->id(), QStringLiteral("msg_1"));
    EXPECT_EQ(controlled.of(ResponseStreamEffect::Kind::observedResponse).size(), 1);
}

TEST(ResponseStreamReaderTest, WaitLimits) {
    ResponseStreamReader reader(readerSetup());
    EXPECT_EQ(reader.frameWaitLimit(0), 60000);
    QList<ResponseStreamEffect> effects;
    reader.onFrame(kCreatedWithId, 0, effects);
    EXPECT_EQ(reader.frameWaitLimit(0), 180000);
    reader.onFrame(readerItemDone(R"({"id":"m","type":"message","role":"assistant","status":"incomplete"})"),
                   1000, effects);
    EXPECT_EQ(reader.frameWaitLimit(2500), 1500);
    EXPECT_EQ(reader.frameWaitLimit(9000), 0);
}

TEST(ResponseStreamReaderTest, NotConfiguredIsRaisedUnchanged) {
    auto setup = readerSetup(true);
    setup.configured = false;
    EXPECT_EQ(readerRun({kCreatedWithId}, setup).failure, QStringLiteral("format provider_not_configured"));
}

}  // namespace
