#include "remote_support_channel.h"

#include "host/channel_probe.h"
#include "host/fake_host_platform.h"

#include <gtest/gtest.h>
#include <condition_variable>
#include <thread>

namespace {

const std::u16string kChannelExe = u"C:\\Program Files\\RustDesk\\rustdesk.exe";
const std::string kChannelExeUtf8 = "C:\\Program Files\\RustDesk\\rustdesk.exe";

// A fake machine whose calls may come from the channel's worker threads.
class LockedFakePlatform final : public FakeHostPlatform {
public:
    AuthenticodeResult checkAuthenticodeSignature(const std::u16string& path) override {
        std::unique_lock lock(mutex);
        if (holdWorkers)
            released.wait(lock, [this] { return !holdWorkers; });
        return FakeHostPlatform::checkAuthenticodeSignature(path);
    }
    void release() {
        {
            std::lock_guard lock(mutex);
            holdWorkers = false;
        }
        released.notify_all();
    }
    std::mutex mutex;
    std::condition_variable released;
    bool holdWorkers = false;
};

class RemoteSupportChannelTest : public ::testing::Test {
protected:
    RemoteSupportChannelTest() {
        platform->onFindExecutable = [] { return kChannelExe; };
        platform->sign(kChannelExe, "");
        platform->windowsBuild = 19045;
    }

    std::shared_ptr<LockedFakePlatform> platform = std::make_shared<LockedFakePlatform>();
    std::unique_ptr<RemoteSupportChannel> remote = std::make_unique<RemoteSupportChannel>(platform);
    ChannelProbe probe{*remote->channel()};
};

TEST_F(RemoteSupportChannelTest, QuickMethodsAnswerOnTheMainThread) {
    const ChannelMethodResult info =
        ChannelSuccess{ChannelMap{{"windowsBuild", std::int32_t(19045)}, {"architecture", "x64"}}};
    EXPECT_EQ(probe.call("getPlatformInfo"), info);
    EXPECT_EQ(probe.call("getPlatformInfo", ChannelMap{{"x", "y"}}), info);

    platform->uninstallValues[u"DisplayVersion"] = u"1.4.1";
    platform->onServiceState = [] { return ToolServiceState{true, false}; };
    EXPECT_EQ(probe.call("inspectInstallation"), ChannelMethodResult(ChannelSuccess{ChannelMap{
                                                     {"installed", true},
                                                     {"executablePath", kChannelExeUtf8},
                                                     {"version", "1.4.1"},
                                                     {"serviceInstalled", true},
                                                     {"serviceRunning", false},
                                                 }}));
}

TEST_F(RemoteSupportChannelTest, UnknownAndWronglyCasedMethodsAreNotImplemented) {
    for (const char* method : {"getplatforminfo", "GetId", "connectX", "", "prepareelevated"})
        EXPECT_EQ(probe.call(method), ChannelMethodResult(ChannelNotImplemented{})) << method;
}

TEST_F(RemoteSupportChannelTest, VerifyAuthenticodeNeedsAPathAndReportsUntrustedFilesAsSuccess) {
    const ChannelMethodResult empty = channelError("invalid_argument", "Installer path is empty");
    EXPECT_EQ(probe.call("verifyAuthenticode"), empty);
    EXPECT_EQ(probe.call("verifyAuthenticode", ChannelMap{{"other", "x"}}), empty);
    EXPECT_EQ(probe.call("verifyAuthenticode", ChannelMap{{"path", ""}}), empty);
    EXPECT_EQ(probe.call("verifyAuthenticode", ChannelMap{{"path", "\xc3("}}), empty);
    EXPECT_EQ(probe.call("verifyAuthenticode", ChannelMap{{"path", std::int32_t(5)}}), empty);

    EXPECT_EQ(probe.call("verifyAuthenticode", ChannelMap{{"path", "C:\\missing.exe"}}),
              ChannelMethodResult(ChannelSuccess{
                  ChannelMap{{"valid", false}, {"subject", ""}, {"status", std::int64_t(-2146762496)}}}));
    EXPECT_EQ(probe.call("verifyAuthenticode", ChannelMap{{"path", kChannelExeUtf8}}),
              ChannelMethodResult(ChannelSuccess{
                  ChannelMap{{"valid", true}, {"subject", "PURSLANE"}, {"status", std::int64_t(0)}}}));
}

TEST_F(RemoteSupportChannelTest, GetIdAndConnectRunOnlyTheInstalledSignedTool) {
    platform->onRun = [](const FakeHostPlatform::ProgramRun&) {
        return FakeHostPlatform::ProgramResult{0, "987654321\n"};
    };
    EXPECT_EQ(probe.call("getId", ChannelMap{{"executablePath", kChannelExeUtf8}}),
              ChannelMethodResult(ChannelSuccess{"987654321"}));
    const ChannelMethodResult launchFailed = channelError("id_failed", "Unable to launch RustDesk process");
    EXPECT_EQ(probe.call("getId", ChannelMap{{"executablePath", ""}}), launchFailed);
    EXPECT_EQ(probe.call("getId", ChannelMap{{"executablePath", "C:\\Users\\me\\evil.exe"}}), launchFailed);
    EXPECT_EQ(platform->runs.size(), 1u);
    ASSERT_EQ(platform->runs.size(), 1u);
    EXPECT_EQ(platform->runs[0].program, kChannelExe);

    EXPECT_EQ(probe.call("connect", ChannelMap{{"executablePath", kChannelExeUtf8}, {"rustDeskId", "12"}}),
              channelError("launch_failed", "RustDesk ID is invalid"));
    EXPECT_EQ(probe.call("connect", ChannelMap{{"executablePath", kChannelExeUtf8},
                                               {"rustDeskId", std::int32_t(123456)}}),
              channelError("launch_failed", "RustDesk ID is invalid"));
    EXPECT_EQ(probe.call("connect", ChannelMap{{"executablePath", "C:\\evil.exe"}, {"rustDeskId", "123456"}}),
              channelError("launch_failed", "Unable to launch RustDesk connection window"));
    EXPECT_TRUE(platform->launches.empty());
    EXPECT_EQ(
        probe.call("connect", ChannelMap{{"executablePath", kChannelExeUtf8}, {"rustDeskId", "123456"}}),
        ChannelMethodResult(ChannelSuccess{}));
    ASSERT_EQ(platform->launches.size(), 1u);
    EXPECT_EQ(platform->launches[0].first, kChannelExe);
}

TEST_F(RemoteSupportChannelTest, PrepareElevatedRepliesTheErrorRule) {
    EXPECT_EQ(probe.call("prepareElevated"), channelError("Invalid RustDesk preparation parameters",
                                                          "Invalid RustDesk preparation parameters"));
    const ChannelMap arguments{
        {"installerPath", ""},         {"clientVersion", "1.4.1"},     {"sha256", std::string(64, 'a')},
        {"signerSubject", "PURSLANE"}, {"idServer", "rs.example.com"}, {"relayServer", ""},
        {"publicKey", "KEY="},         {"approveMode", "click"},
    };
    EXPECT_EQ(probe.call("prepareElevated", arguments), ChannelMethodResult(ChannelSuccess{}));
    platform->elevationError = 1223;
    EXPECT_EQ(probe.call("prepareElevated", arguments),
              channelError("uac_cancelled", "User cancelled administrator approval"));
    platform->elevationError = 0;
    platform->helperExitCode = 2006;
    EXPECT_EQ(probe.call("prepareElevated", arguments),
              channelError("server_config_failed", "server_config_failed"));
}

TEST_F(RemoteSupportChannelTest, WorkersDoNotHoldUpQuickMethods) {
    platform->holdWorkers = true;
    const std::uint64_t pending = probe.send("verifyAuthenticode", ChannelMap{{"path", kChannelExeUtf8}});
    EXPECT_EQ(
        std::get<ChannelSuccess>(probe.call("getPlatformInfo")).value.find("architecture")->asString()[0],
        "x64");
    EXPECT_TRUE(probe.replies[pending].empty());
    platform->release();
    EXPECT_EQ(std::get<ChannelSuccess>(probe.await(pending)).value.find("valid")->asBool()[0], true);
}

TEST_F(RemoteSupportChannelTest, ALateReplyAfterShutdownIsDropped) {
    platform->holdWorkers = true;
    probe.send("verifyAuthenticode", ChannelMap{{"path", kChannelExeUtf8}});
    remote.reset();  // the window goes while the worker still runs
    platform->release();
    // The worker ends and replies into a closed gate; nothing reaches the app.
    processEventsFor(std::chrono::milliseconds(50));
    EXPECT_TRUE(probe.replies.empty());
}

TEST_F(RemoteSupportChannelTest, AWorkerThatCannotStartStillGetsItsOneReply) {
    auto failing =
        std::make_unique<RemoteSupportChannel>(platform, [](std::function<void()>) { return false; });
    ChannelProbe failingProbe(*failing->channel());
    EXPECT_EQ(
        std::get<ChannelError>(failingProbe.call("getId", ChannelMap{{"executablePath", kChannelExeUtf8}}))
            .code,
        "prepare_failed");
}

}  // namespace
