#include "components/common/safety_stock/safety_stock_write_state.h"

#include "app/dao/http_test_fixture.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

const QString writeStateSavePath = QStringLiteral("qum/safety_stock/w/save.do");
const QString writeStateConfirmPath = QStringLiteral("qum/safety_stock/r/load_by_request.ajax");

// The receipt the server gives for a stored request.
JsonObject writeStateReceipt(const QString& key) {
    return JsonObject{{QStringLiteral("requestKey"), key},
                      {QStringLiteral("rows"), JsonValue(JsonArray{JsonValue(JsonObject{{"nodeId", "n1"}})})}};
}

class SafetyStockWriteStateTest : public HttpFixture {
protected:
    std::shared_ptr<SafetyStockWriteState> makeState() {
        auto state = SafetyStockWriteState::create(SafetyStockDao(*dio), [this] { return alive; });
        state->addListener([this] { ++notified; });
        return state;
    }
    QString sentKey(int index) const {
        return server.requests(writeStateSavePath).at(index).json()[u"requestKey"].toString();
    }
    bool alive = true;
    int notified = 0;
};

TEST_F(SafetyStockWriteStateTest, LostReplyStaysPendingAndIsSettledOnlyByConfirmingTheSameKey) {
    server.route(writeStateSavePath, [](const RecordedRequest&) { return FakeReply::text(502, "bad gateway"); });
    int confirmations = 0;
    server.route(writeStateConfirmPath, [&confirmations](const RecordedRequest& r) {
        if (++confirmations == 1)
            return FakeReply::json(JsonValue(JsonObject{{"success", true}, {"status", "not_found"}}));
        return FakeReply::json(JsonValue(JsonObject{{"success", true},
                                                    {"status", "found"},
                                                    {"writeOutcome", "committed"},
                                                    {"value", JsonValue(writeStateReceipt(
                                                                  r.queryValue(QStringLiteral("requestKey"))))}}));
    });
    auto state = makeState();
    EXPECT_FALSE(awaitTask(state->submit(JsonObject{{"nodeId", "n1"}})));
    ASSERT_TRUE(state->pending());
    const QString key = state->pending()->value(u"requestKey").toString();
    EXPECT_TRUE(QRegularExpression(QRegularExpression::anchoredPattern(QStringLiteral("ui_[0-9]{16,}_[0-9]+"))).match(key).hasMatch()) << key.toStdString();
    EXPECT_EQ(sentKey(0), key);
    EXPECT_EQ(state->message(), QStringLiteral("写入结果未知，请按原请求确认。不要重新提交。"));
    EXPECT_FALSE(state->busy());

    // While pending, a new write is refused without sending anything.
    EXPECT_FALSE(awaitTask(state->submit(JsonObject{{"nodeId", "n1"}})));
    EXPECT_EQ(server.requests(writeStateSavePath).size(), 1);

    EXPECT_FALSE(awaitTask(state->confirm()));
    EXPECT_EQ(state->message(), QStringLiteral("尚未查到回执，结果仍未知。可再次确认同一请求。"));
    EXPECT_EQ(state->pending()->value(u"requestKey").toString(), key);

    EXPECT_TRUE(awaitTask(state->confirm()));
    EXPECT_FALSE(state->pending());
    EXPECT_EQ(state->message(), QStringLiteral("原请求已提交，已重新读取当前值"));
    const auto asked = server.requests(writeStateConfirmPath);
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0].queryValue(QStringLiteral("requestKey")), key);
    EXPECT_EQ(asked[1].queryValue(QStringLiteral("requestKey")), key);
    EXPECT_EQ(server.requests(writeStateSavePath).size(), 1);
}

TEST_F(SafetyStockWriteStateTest, RejectionClearsThePendingWriteAndTheNextOneGetsANewKey) {
    int saves = 0;
    server.route(writeStateSavePath, [&saves](const RecordedRequest& r) {
        if (++saves == 1)
            return FakeReply::businessError(QStringLiteral("版本已变化")).withHeader("X-MES-Write-Outcome", "not_written");
        return FakeReply::success(JsonValue(writeStateReceipt(r.json()[u"requestKey"].toString())));
    });
    auto state = makeState();
    EXPECT_FALSE(awaitTask(state->submit(JsonObject{{"nodeId", "n1"}})));
    EXPECT_FALSE(state->pending());
    EXPECT_EQ(state->message(), QStringLiteral("版本已变化"));
    EXPECT_TRUE(awaitTask(state->submit(JsonObject{{"nodeId", "n1"}})));
    EXPECT_EQ(state->message(), QStringLiteral("已保存；请以重新读取的当前值为准"));
    EXPECT_NE(sentKey(0), sentKey(1));
    EXPECT_GT(notified, 0);
}

TEST_F(SafetyStockWriteStateTest, ConfirmationFailureAndInconsistentReceiptKeepThePendingKey) {
    server.route(writeStateSavePath, [](const RecordedRequest&) {
        // A success whose receipt names another request proves nothing.
        return FakeReply::success(JsonValue(writeStateReceipt(QStringLiteral("ui_other"))));
    });
    server.route(writeStateConfirmPath, [](const RecordedRequest&) {
        return FakeReply::json(JsonValue(
            JsonObject{{"success", true}, {"status", "found"}, {"writeOutcome", "committed"}, {"value", "x"}}));
    });
    auto state = makeState();
    EXPECT_FALSE(awaitTask(state->submit(JsonObject{{"nodeId", "n1"}})));
    ASSERT_TRUE(state->pending());
    const QString key = state->pending()->value(u"requestKey").toString();
    EXPECT_FALSE(awaitTask(state->confirm()));
    EXPECT_EQ(state->message(), QStringLiteral("确认接口不可用，保留原请求身份"));
    EXPECT_EQ(state->pending()->value(u"requestKey").toString(), key);
}

TEST_F(SafetyStockWriteStateTest, LateRepliesChangeNothingAfterThePageWentAway) {
    HandlerGate gate;
    server.route(QStringLiteral("qum/safety_stock/w/end.do"), [gate](const RecordedRequest& r) {
        gate.wait();
        return FakeReply::success(JsonValue(writeStateReceipt(r.json()[u"requestKey"].toString())));
    });
    auto state = makeState();
    auto running = state->submit(JsonObject{{"nodeId", "n1"}}, false, true);
    processEventsFor(std::chrono::milliseconds(20));
    EXPECT_TRUE(state->busy());
    // A second write while the first runs is refused at once.
    EXPECT_FALSE(awaitTask(state->submit(JsonObject{{"nodeId", "n1"}})));
    const int before = notified;
    alive = false;  // the dialog closed, the tenant switched or the user signed in anew
    gate.release();
    EXPECT_FALSE(awaitTask(std::move(running)));
    EXPECT_EQ(notified, before);
    EXPECT_FALSE(state->busy());
    EXPECT_FALSE(state->message());
    EXPECT_TRUE(state->pending());  // untouched: only a stored result or a rejection clears it
    EXPECT_EQ(server.lastRequest(QStringLiteral("qum/safety_stock/w/end.do"))->json()[u"nodeId"].toString(), "n1");

    alive = true;
    state->dispose();
    EXPECT_FALSE(awaitTask(state->confirm()));
    EXPECT_FALSE(awaitTask(state->submit(JsonObject{})));
}

}  // namespace
