#include "ai_harness/core/harness_diagnostic_event.h"
#include "ai_harness/core/harness_ui_response_channel.h"

#include "work_test_support.h"

namespace {

using namespace work_test;

struct UiResponseTestHarness {
    bool alive = true;
    HarnessUiResponseChannel channel{[this] { return alive; },
                                     [](const QString&) { return QFuture<std::optional<QString>>(); }};
    const HarnessUiResponseType<QString> review{QStringLiteral("qum.solver.reviewRequested"), true};
    const HarnessUiResponseType<QString> accepted{QStringLiteral("qum.solver.solveAccepted"), false};
};

HarnessUiResponseOrigin uiResponseTestOrigin(const char* call) {
    return {QStringLiteral("w2"), QStringLiteral("w1"), QStringLiteral("t1"), QString::fromLatin1(call)};
}

TEST(HarnessUiResponseChannelTest, DeliveryKeysPerRootOrPerCall) {
    UiResponseTestHarness h;
    h.channel.registerType(h.review);
    h.channel.registerType(h.accepted);
    QStringList seen;
    h.channel.subscribe(h.review, [&](const HarnessUiResponse<QString>& r) {
        seen << QStringLiteral("review ") + r.payload;
    });
    h.channel.subscribe(h.accepted, [&](const HarnessUiResponse<QString>& r) {
        seen << QStringLiteral("accepted ") + r.origin.callId;
    });
    h.channel.publisher(uiResponseTestOrigin("c1"))
        .publish(h.review, QStringLiteral("run1"), QStringLiteral("run1"));
    h.channel.publisher(uiResponseTestOrigin("c2"))
        .publish(h.review, QStringLiteral("run1"), QStringLiteral("run1"));
    h.channel.publisher(uiResponseTestOrigin("c1"))
        .publish(h.accepted, QStringLiteral("p"), QStringLiteral("prep1"));
    h.channel.publisher(uiResponseTestOrigin("c2"))
        .publish(h.accepted, QStringLiteral("p"), QStringLiteral("prep1"));
    h.channel.publisher(uiResponseTestOrigin("c2"))
        .publish(h.accepted, QStringLiteral("p"), QStringLiteral("prep1"));
    EXPECT_EQ(seen, (QStringList{"review run1", "accepted c1", "accepted c2"}));
}

TEST(HarnessUiResponseChannelTest, UnregisteredTypesFailingListenersAndCancelledSubscriptions) {
    UiResponseTestHarness h;
    int unregistered = 0;
    const auto cancelNothing = h.channel.subscribe(h.review, [&](const auto&) { ++unregistered; });
    cancelNothing();
    h.channel.publisher(uiResponseTestOrigin("c1"))
        .publish(h.review, QStringLiteral("x"), QStringLiteral("x"));
    EXPECT_EQ(unregistered, 0);

    h.channel.registerType(h.accepted);
    QStringList seen;
    h.channel.subscribe(h.accepted, [&](const auto&) {
        seen << QStringLiteral("first");
        throw StateError(QStringLiteral("screen gone"));
    });
    const auto cancel =
        h.channel.subscribe(h.accepted, [&](const auto&) { seen << QStringLiteral("second"); });
    h.channel.subscribe(h.accepted, [&](const auto&) { seen << QStringLiteral("third"); });
    EXPECT_NO_THROW(
        h.channel.publish(h.accepted, uiResponseTestOrigin("c1"), QStringLiteral("x"), QStringLiteral("k")));
    EXPECT_EQ(seen, (QStringList{"first", "second", "third"}));
    cancel();
    seen.clear();
    h.channel.publish(h.accepted, uiResponseTestOrigin("c9"), QStringLiteral("x"), QStringLiteral("k"));
    EXPECT_EQ(seen, (QStringList{"first", "third"}));
}

TEST(HarnessUiResponseChannelTest, LivenessLossClosesForGood) {
    UiResponseTestHarness h;
    h.channel.registerType(h.accepted);
    int calls = 0;
    h.channel.subscribe(h.accepted, [&](const auto&) { ++calls; });
    h.alive = false;
    EXPECT_FALSE(h.channel.active());
    h.alive = true;
    EXPECT_FALSE(h.channel.active());
    h.channel.registerType(h.accepted);
    h.channel.subscribe(h.accepted, [&](const auto&) { ++calls; });
    h.channel.publish(h.accepted, uiResponseTestOrigin("c1"), QStringLiteral("x"), QStringLiteral("k"));
    EXPECT_EQ(calls, 0);

    HarnessUiResponseChannel throwing([]() -> bool { throw StateError(QStringLiteral("no session")); },
                                      [](const QString&) { return QFuture<std::optional<QString>>(); });
    EXPECT_FALSE(throwing.active());
}

TEST(HarnessDiagnosticEventTest, LogRecordLeavesAbsentFieldsOut) {
    HarnessDiagnosticEvent event;
    event.kind = HarnessDiagnosticKind::retryDecision;
    event.decision = QStringLiteral("automatic_retry");
    event.turnId = QStringLiteral("t1");
    event.httpStatusClass = 5;
    event.retryable = true;
    const auto fingerprint = [](const QString& v) -> QString { return QStringLiteral("fp(") + v + u')'; };
    const auto token = [](const QString& v) -> QString { return QStringLiteral("tk(") + v + u')'; };
    EXPECT_EQ(compact(event.toLogRecord(fingerprint, token)),
              QStringLiteral(R"x({"kind":"retryDecision","turn":"fp(t1)","decision":"tk(automatic_retry)",)x"
                             R"x("http_status_class":5,"retryable":true})x"));
}

}  // namespace
