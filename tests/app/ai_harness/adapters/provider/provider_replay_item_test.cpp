#include "ai_harness/adapters/provider/provider_replay_item.h"
#include "ai_harness/adapters/provider/model_turn_failure.h"
#include "utils/errors.h"
#include "utils/json_reader.h"

#include <gtest/gtest.h>

namespace {

JsonObject replayObject(const QString& json) {
    return JsonReader::parse(json).toObject();
}

QString replayKeep(const QString& json, bool allowNull = false) {
    try {
        return ProviderReplayItem::fromCompletedOutputItem(replayObject(json), allowNull,
                                                           QStringLiteral("fallback"))
            .id();
    } catch (const FormatException& e) {
        return QStringLiteral("! ") + e.message();
    }
}

TEST(ProviderReplayItemTest, WhichItemsAreKept) {
    struct Case {
        const char* name;
        QString json;
        bool allowNull;
        QString result;
    } cases[] = {
        {"reasoning without status", R"({"type":"reasoning"})", false, "fallback"},
        {"reasoning with null status", R"({"type":"reasoning","status":null})", false,
         "! Provider replay item is not complete"},
        {"reasoning with null status allowed", R"({"type":"reasoning","status":null})", true, "fallback"},
        {"message of a user", R"({"type":"message","role":"user","status":"completed"})", false,
         "! Unsupported Provider replay item"},
        {"incomplete call", R"({"type":"function_call","status":"incomplete"})", false,
         "! Provider replay item is not complete"},
        {"numeric phase", R"({"id":"a","type":"reasoning","phase":1})", false,
         "! Provider replay item has an invalid phase"},
        {"blank id", R"({"id":" ","type":"reasoning"})", false, "! Provider replay item has an invalid id"},
        {"own id", R"({"id":"rs_9","type":"reasoning"})", false, "rs_9"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(replayKeep(c.json, c.allowNull).toStdString(), c.result.toStdString()) << c.name;
}

TEST(ProviderReplayItemTest, FallbackIdsAndProfiles) {
    const JsonObject call = replayObject(R"({"type":"function_call","call_id":"c7","status":"completed"})");
    EXPECT_EQ(completedProviderReplayItem(call, 0, std::nullopt).id(), QStringLiteral("function-call:c7"));
    const JsonObject reasoning = replayObject(R"({"type":"reasoning","status":null})");
    EXPECT_EQ(
        completedProviderReplayItem(reasoning, 2, QStringLiteral("resp_1"), ProviderResponsesProfile::bailian)
            .id(),
        QStringLiteral("provider-item:resp_1:2"));
    EXPECT_EQ(completedProviderReplayItem(reasoning, 2, std::nullopt, ProviderResponsesProfile::bailian).id(),
              QStringLiteral("provider-item:pending:2"));
    for (const auto profile : {ProviderResponsesProfile::openai, ProviderResponsesProfile::deepseek}) {
        try {
            completedProviderReplayItem(reasoning, 0, std::nullopt, profile);
            ADD_FAILURE() << "a null reasoning status was kept";
        } catch (const ModelTurnFailure& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Provider 返回的完成条目格式无效。"));
        }
    }
}

TEST(ProviderReplayItemTest, CompletionOfAssistantMessages) {
    const auto completionOf = [](const QString& content) {
        const JsonObject item = replayObject(
            QStringLiteral(
                R"({"id":"m","type":"message","role":"assistant","status":"completed","content":%1})")
                .arg(content));
        return ProviderReplayItem::fromCompletedOutputItem(item, false, QString()).completion();
    };
    EXPECT_EQ(
        completionOf(
            R"([{"type":"output_text","text":"{\"completion\":\"waiting_for_user\",\"markdown\":\"?\"}"}])"),
        ModelTurnCompletion::waitingForUser);
    EXPECT_EQ(
        completionOf(
            R"([{"type":"output_text","text":"{\"completion\":\"succeeded\","},{"type":"refusal","text":"x"},{"type":"output_text","text":"\"markdown\":\"\"}"}])"),
        ModelTurnCompletion::succeeded);
    EXPECT_EQ(completionOf("[]"), std::nullopt);
    EXPECT_EQ(completionOf(R"([{"type":"output_text","text":"plain"}])"), std::nullopt);
}

TEST(ProviderReplayItemTest, ReasoningReplay) {
    EXPECT_EQ(ProviderReasoningReplay::fingerprint(ProviderResponsesProfile::openai),
              QStringLiteral("responses-sse-v1"));
    EXPECT_EQ(ProviderReasoningReplay::fingerprint(ProviderResponsesProfile::deepseek),
              QStringLiteral("responses-sse-v1:deepseek"));
    EXPECT_EQ(ProviderReasoningReplay::fingerprint(ProviderResponsesProfile::bailian),
              QStringLiteral("responses-sse-v1:bailian"));
    const QString deepseek = QStringLiteral("responses-sse-v1:deepseek");
    struct Case {
        const char* name;
        QString item;
        ProviderResponsesProfile target;
        QString source;
        bool replayable;
    } cases[] = {
        {"message anywhere", R"({"type":"message"})", ProviderResponsesProfile::deepseek, "x", true},
        {"openai item to deepseek", R"({"type":"reasoning","content":"t"})",
         ProviderResponsesProfile::deepseek, "responses-sse-v1", false},
        {"openai item to openai", R"({"type":"reasoning"})", ProviderResponsesProfile::openai,
         "responses-sse-v1", true},
        {"deepseek blank part", R"({"type":"reasoning","content":[{"type":"reasoning_text","text":"  "}]})",
         ProviderResponsesProfile::deepseek, deepseek, false},
        {"deepseek readable part",
         R"({"type":"reasoning","content":[{"type":"reasoning_text","text":"why"}]})",
         ProviderResponsesProfile::deepseek, deepseek, true},
        {"deepseek other part",
         R"({"type":"reasoning","content":[{"type":"reasoning_text","text":"a"},{"type":"x"}]})",
         ProviderResponsesProfile::deepseek, deepseek, false},
        {"deepseek text content", R"({"type":"reasoning","content":"why"})",
         ProviderResponsesProfile::deepseek, deepseek, true},
        {"deepseek no content", R"({"type":"reasoning"})", ProviderResponsesProfile::deepseek, deepseek,
         false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProviderReasoningReplay::canReplay(replayObject(c.item), c.target, c.source), c.replayable)
            << c.name;
}

}  // namespace
