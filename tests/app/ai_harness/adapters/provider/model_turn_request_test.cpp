#include "ai_harness/adapters/provider/model_turn_request.h"
#include "ai_harness/adapters/provider/model_turn_failure.h"
#include "utils/errors.h"

#include <gtest/gtest.h>

namespace {

TEST(ModelTurnRequestTest, WithContextDropsTheContinuationUnlessPreserved) {
    ModelTurnRequest request;
    request.workId = "w";
    request.turnId = "t";
    request.observedContextTokens = 900;
    ProviderTurnCheckpoint checkpoint;
    checkpoint.epochId = QStringLiteral("w-epoch-1");
    request.checkpoint = checkpoint;
    int deltas = 0;
    request.onTextDelta = [&](const QString&) { ++deltas; };
    const ModelContextPackage package{{ModelContextMessage{ModelContextRole::user, "hi"},
                                       ModelContextReplayItem{JsonObject{{"type", "message"}}}}};

    const ModelTurnRequest fresh = request.withContext(package);
    EXPECT_FALSE(fresh.checkpoint);
    EXPECT_FALSE(fresh.observedContextTokens);
    EXPECT_EQ(fresh.contextMessages, (QList<ModelContextMessage>{{ModelContextRole::user, "hi"}}));
    EXPECT_EQ(fresh.contextPackage.items.size(), 2);
    EXPECT_EQ(fresh.workId, QStringLiteral("w"));
    fresh.onTextDelta(QStringLiteral("x"));
    EXPECT_EQ(deltas, 1);

    const ModelTurnRequest kept = request.withContext(package, true);
    EXPECT_TRUE(kept.checkpoint);
    EXPECT_EQ(kept.observedContextTokens, 900);
    EXPECT_TRUE(request.checkpoint);  // the original is unchanged
}

TEST(ModelTurnRequestTest, ProviderItemsAndFailures) {
    const ModelContextProviderItem stored{R"({"type":"reasoning"})", "responses-sse-v1"};
    EXPECT_EQ(stored.providerItem(), (JsonObject{{"type", "reasoning"}}));
    try {
        const ModelContextProviderItem list{"[1]", "responses-sse-v1"};
        list.providerItem();
        ADD_FAILURE() << "a list was read as an item";
    } catch (const FormatException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Provider context item must be an object"));
    }
    EXPECT_FALSE(
        ModelTurnFailure(QStringLiteral("provider_protocol_error"), QStringLiteral("m")).retryable());
    EXPECT_TRUE(ModelTurnFailure(QStringLiteral("provider_timeout"), QStringLiteral("m")).retryable());
    EXPECT_FALSE(
        ModelTurnFailure(QStringLiteral("provider_timeout"), QStringLiteral("m"), false).retryable());
    EXPECT_TRUE(ModelTurnFailure(QStringLiteral("context_changed"), QStringLiteral("m")).retryable());
    EXPECT_EQ(ModelTurnFailure::cancelled().message(), QStringLiteral("请求已取消。"));
}

}  // namespace
