#include "services/windows/biz_tag_windows_raw_input.h"

#include "fake_clock.h"
#include "host_channel.h"
#include "host_channel/standard_method_codec.h"
#include "test_wait.h"
#include "utils/biz_tag_scan_diagnostics.h"

#include <gtest/gtest.h>
#include <QCoroFuture>
#include <optional>
#include <stdexcept>
#include <vector>

namespace {

// The host's end of the channel: records the app's calls and answers when told to.
class FakeRawInputHost final : public HostChannel {
public:
    struct Call {
        std::uint64_t id;
        ChannelMethodCall call;
    };

    BizTagRawInputPipe pipe() {
        return {[this](const QByteArray& message) { sendToHost(message); },
                [this](std::function<void(const QByteArray&)> receiver) {
                    onMessageFromHost = std::move(receiver);
                }};
    }
    QString name() const override { return QStringLiteral("app.channel.biz_tag_raw_input"); }
    void sendToHost(const QByteArray& message) override {
        const ChannelFrame frame =
            decodeChannelFrame(reinterpret_cast<const std::uint8_t*>(message.constData()),
                               static_cast<std::size_t>(message.size()));
        if (frame.kind == ChannelFrame::Kind::Reply) {
            replies.push_back(frame.id);
            return;
        }
        calls.push_back({frame.id, decodeMethodCall(frame.payload)});
    }

    void answer(std::size_t index, const ChannelMethodResult& result) {
        deliver({ChannelFrame::Kind::Reply, calls.at(index).id, encodeMethodResult(result)});
    }
    void hostCall(const std::string& method, const ChannelValue& arguments, std::uint64_t id = 0) {
        deliver({ChannelFrame::Kind::Call, id, encodeMethodCall({method, arguments})});
    }
    void deliver(const ChannelFrame& frame) {
        const ChannelBytes bytes = encodeChannelFrame(frame);
        if (onMessageFromHost)
            onMessageFromHost(QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                         static_cast<qsizetype>(bytes.size())));
    }
    std::optional<bool> enabledArgument(std::size_t index) const {
        const ChannelMethodCall& call = calls.at(index).call;
        if (call.method != "setEnabled")
            return std::nullopt;
        const ChannelValue* value = call.arguments.find("enabled");
        return value && value->asBool() ? std::optional<bool>(*value->asBool()) : std::nullopt;
    }

    std::vector<Call> calls;
    std::vector<std::uint64_t> replies;
};

ChannelValue keyArgs(ChannelValue deviceId, ChannelValue token, ChannelValue timestamp) {
    return ChannelMap{{"deviceId", std::move(deviceId)},
                      {"token", std::move(token)},
                      {"timestampMs", std::move(timestamp)}};
}

class BizTagWindowsRawInputTest : public ::testing::Test {
protected:
    BizTagWindowsRawInputTest() : diagnostics(clock), client(host.pipe(), diagnostics) {
        diagnostics.setEnabled(true);
    }

    QStringList channelLines() const {
        QStringList out;
        for (const QString& entry : diagnostics.snapshot()) {
            const int at = entry.indexOf(QStringLiteral("[RAW_INPUT_CHANNEL] "));
            if (at >= 0)
                out << entry.mid(at + 20);
        }
        return out;
    }
    BizTagWindowsRawInput::EventCallback collect() {
        return [this](const BizTagWindowsRawInputEvent& event) { events.push_back(event); };
    }
    void startRunning() {
        QFuture<void> started = client.start(collect());
        host.answer(0, ChannelSuccess{});
        ASSERT_TRUE(waitUntil([&] { return started.isFinished(); }));
    }

    FakeClock clock;
    BizTagScanDiagnostics diagnostics;
    FakeRawInputHost host;
    MethodChannelBizTagWindowsRawInput client;
    std::vector<BizTagWindowsRawInputEvent> events;
};

TEST_F(BizTagWindowsRawInputTest, StartTwiceSendsOneCall) {
    QFuture<void> first = client.start(collect());
    QFuture<void> second = client.start(collect());
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.enabledArgument(0), true);
    EXPECT_EQ(diagnostics.windowsRawInputStatus(), BizTagWindowsRawInputStatus::uninitialized);
    host.answer(0, ChannelSuccess{});
    ASSERT_TRUE(waitUntil([&] { return first.isFinished() && second.isFinished(); }));
    EXPECT_EQ(diagnostics.windowsRawInputStatus(), BizTagWindowsRawInputStatus::running);
    EXPECT_TRUE(client.nativeEnabled());
    EXPECT_EQ(channelLines(), QStringList({"start", "running"}));
    // Started and running: a third start is done at once.
    EXPECT_TRUE(client.start(collect()).isFinished());
    EXPECT_EQ(host.calls.size(), 1u);
}

struct StartFailureCase {
    const char* name;
    ChannelMethodResult reply;
    const char* line;
};

TEST_F(BizTagWindowsRawInputTest, FailedStartEndsUnavailableAndIdle) {
    const std::vector<StartFailureCase> cases = {
        {"no handler", ChannelNotImplemented{}, "unavailable"},
        {"platform error", ChannelError{"raw_input_registration_failed", "x", {}},
         "error code=raw_input_registration_failed"},
    };
    for (const auto& c : cases) {
        host.calls.clear();
        diagnostics.clear();
        QFuture<void> started = client.start(collect());
        host.answer(0, c.reply);
        ASSERT_TRUE(waitUntil([&] { return started.isFinished(); })) << c.name;
        EXPECT_EQ(diagnostics.windowsRawInputStatus(), BizTagWindowsRawInputStatus::unavailable) << c.name;
        EXPECT_FALSE(client.started()) << c.name;
        EXPECT_EQ(channelLines().last(), QString::fromUtf8(c.line)) << c.name;
        // Idle again: keys are ignored and stop has nothing to do.
        host.hostCall("key", keyArgs(std::int64_t(1), std::int32_t('A'), std::int64_t(5)));
        EXPECT_TRUE(events.empty()) << c.name;
        EXPECT_TRUE(client.stop().isFinished()) << c.name;
        EXPECT_EQ(host.calls.size(), 1u) << c.name;
    }
}

TEST_F(BizTagWindowsRawInputTest, WithoutAHostChannelTheReadersAreUnavailable) {
    MethodChannelBizTagWindowsRawInput orphan(std::nullopt, diagnostics);
    QFuture<void> started = orphan.start(collect());
    ASSERT_TRUE(waitUntil([&] { return started.isFinished(); }));
    EXPECT_EQ(diagnostics.windowsRawInputStatus(), BizTagWindowsRawInputStatus::unavailable);
    EXPECT_FALSE(orphan.started());
    EXPECT_EQ(channelLines().last(), QStringLiteral("unavailable"));
}

TEST_F(BizTagWindowsRawInputTest, StopWhileStartingIgnoresTheLateAnswer) {
    QFuture<void> started = client.start(collect());
    QFuture<void> stopped = client.stop();
    ASSERT_EQ(host.calls.size(), 2u);
    EXPECT_EQ(host.enabledArgument(1), false);
    client.stop();  // a second stop joins the pending one
    host.answer(0, ChannelSuccess{});
    host.answer(1, ChannelSuccess{});
    ASSERT_TRUE(waitUntil([&] { return started.isFinished() && stopped.isFinished(); }));
    EXPECT_EQ(diagnostics.windowsRawInputStatus(), BizTagWindowsRawInputStatus::disabled);
    EXPECT_FALSE(client.nativeEnabled());
    EXPECT_FALSE(channelLines().contains(QStringLiteral("running")));
    host.hostCall("key", keyArgs(std::int64_t(1), std::int32_t('A'), std::int64_t(5)));
    EXPECT_TRUE(events.empty());
}

TEST_F(BizTagWindowsRawInputTest, StartDuringStopWaitsThenEnables) {
    startRunning();
    QFuture<void> stopped = client.stop();
    QFuture<void> restarted = client.start(collect());
    ASSERT_EQ(host.calls.size(), 2u);  // the start waits for the stop's answer
    host.answer(1, ChannelError{"x", std::nullopt, {}});
    ASSERT_TRUE(waitUntil([&] { return host.calls.size() == 3u; }));
    EXPECT_EQ(host.enabledArgument(2), true);
    EXPECT_TRUE(channelLines().contains(QStringLiteral("stop error code=x")));
    host.answer(2, ChannelSuccess{});
    ASSERT_TRUE(waitUntil([&] { return stopped.isFinished() && restarted.isFinished(); }));
    EXPECT_EQ(diagnostics.windowsRawInputStatus(), BizTagWindowsRawInputStatus::running);
    host.hostCall("key", keyArgs(std::int64_t(3), std::int32_t('F'), std::int64_t(9)));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].deviceId, 3);
}

TEST_F(BizTagWindowsRawInputTest, StopOfANeverStartedClientSendsNothing) {
    EXPECT_TRUE(client.stop().isFinished());
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(BizTagWindowsRawInputTest, HostCallsBecomeEvents) {
    startRunning();
    host.hostCall("key", keyArgs(std::int64_t(0x1234567890), std::int32_t(13), std::int64_t(77)));
    host.hostCall("deviceChange", ChannelMap{{"deviceId", std::int32_t(4)}, {"change", "arrived"}});
    host.hostCall("deviceChange", ChannelMap{{"deviceId", std::int32_t(4)}, {"change", "removed"}}, 9);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].type, BizTagWindowsRawInputEventType::key);
    EXPECT_EQ(events[0].deviceId, 0x1234567890);
    EXPECT_EQ(events[0].token, 13);
    EXPECT_EQ(events[0].timestampMs, 77);
    EXPECT_EQ(events[1].type, BizTagWindowsRawInputEventType::deviceArrived);
    EXPECT_EQ(events[2].type, BizTagWindowsRawInputEventType::deviceRemoved);
    EXPECT_EQ(host.replies, std::vector<std::uint64_t>({9}));  // a call awaiting a reply gets null
}

struct MalformedCase {
    const char* name;
    std::string method;
    ChannelValue arguments;
    const char* line;
};

TEST_F(BizTagWindowsRawInputTest, MalformedCallsAreLoggedAndDropped) {
    startRunning();
    const std::vector<MalformedCase> cases = {
        {"token text", "key", keyArgs(std::int64_t(1), "A", std::int64_t(5)),
         "invalid key event reason=fields"},
        {"timestamp missing", "key", ChannelMap{{"deviceId", std::int32_t(1)}, {"token", std::int32_t(65)}},
         "invalid key event reason=fields"},
        {"token too large", "key", keyArgs(std::int64_t(1), std::int64_t(1) << 40, std::int64_t(5)),
         "invalid key event reason=fields"},
        {"bad change", "deviceChange", ChannelMap{{"deviceId", std::int32_t(1)}, {"change", "gone"}},
         "invalid deviceChange event reason=change"},
        {"list arguments", "key", ChannelList{std::int32_t(1)}, "invalid key event reason=arguments"},
        {"device text", "deviceChange", ChannelMap{{"deviceId", "x"}, {"change", "arrived"}},
         "invalid deviceChange event reason=deviceId"},
        {"unknown method", "ping", ChannelValue(), "unknown method=ping"},
    };
    for (const auto& c : cases) {
        host.hostCall(c.method, c.arguments);
        EXPECT_EQ(channelLines().last(), QString::fromUtf8(c.line)) << c.name;
    }
    EXPECT_TRUE(events.empty());
    // Garbage bytes never reach the callback either.
    host.onMessageFromHost(QByteArray("\x07\x01", 2));
    EXPECT_TRUE(events.empty());
}

TEST_F(BizTagWindowsRawInputTest, FailingCallbackIsLoggedAndTheChannelGoesOn) {
    int calls = 0;
    QFuture<void> started = client.start([&](const BizTagWindowsRawInputEvent&) {
        if (++calls == 1)
            throw std::runtime_error("secret 41");
    });
    host.answer(0, ChannelSuccess{});
    ASSERT_TRUE(waitUntil([&] { return started.isFinished(); }));
    host.hostCall("key", keyArgs(std::int64_t(1), std::int32_t('4'), std::int64_t(5)));
    host.hostCall("key", keyArgs(std::int64_t(1), std::int32_t('1'), std::int64_t(6)));
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(channelLines().last(), QStringLiteral("callback error type=Exception"));
    // No key token and no failure text reaches the log.
    for (const QString& line : channelLines())
        EXPECT_FALSE(line.contains(QStringLiteral("41"))) << line.toStdString();
}

}  // namespace
