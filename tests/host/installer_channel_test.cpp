#include "installer_channel.h"

#include "fake_host_platform.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// Counts the holds that are still open, so a test can see what runs while the file is held.
class InstallerTestPlatform : public FakeHostPlatform {
public:
    class CountedHold final : public PlatformHold {
    public:
        explicit CountedHold(int& open) : _open(open) { ++_open; }
        ~CountedHold() override { --_open; }

    private:
        int& _open;
    };
    std::unique_ptr<PlatformHold> holdFileForReading(const std::u16string& path) override {
        if (holdFails)
            return nullptr;
        holds.push_back(path);
        return std::make_unique<CountedHold>(openHolds);
    }
    int openHolds = 0;
};

const std::u16string installerTestPath = u"C:\\Users\\me\\AppData\\Local\\Tarno\\installer\\setup.exe";
const std::u16string installerTestSubject = u"Tarno Software Co., Ltd.";

TEST(InstallerChannelTest, OnlyASignatureOfThePublisherStartsTheHeldFileSilently) {
    struct Case {
        const char* name;
        bool signedFile;
        bool valid;
        std::u16string subject;
        InstallerRunOutcome outcome;
    };
    for (const Case& c :
         {Case{"publisher", true, true, installerTestSubject, InstallerRunOutcome::finished},
          Case{"unsigned", false, false, u"", InstallerRunOutcome::verificationFailed},
          Case{"bad digest", true, false, installerTestSubject, InstallerRunOutcome::verificationFailed},
          Case{"other signer", true, true, u"Someone Else", InstallerRunOutcome::verificationFailed}}) {
        SCOPED_TRACE(c.name);
        InstallerTestPlatform platform;
        if (c.signedFile)
            platform.signatures[installerTestPath] = AuthenticodeResult{c.valid, c.subject, 0};
        int holdsDuringRun = -1;
        platform.onRun = [&](const FakeHostPlatform::ProgramRun&) {
            holdsDuringRun = platform.openHolds;
            return FakeHostPlatform::ProgramResult{};
        };
        const InstallerRunResult result =
            VerifyAndRunInstaller(platform, installerTestPath, installerTestSubject);
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(platform.holds, std::vector<std::u16string>{installerTestPath});
        EXPECT_EQ(platform.openHolds, 0);
        if (c.outcome == InstallerRunOutcome::finished) {
            ASSERT_EQ(platform.runs.size(), 1u);
            EXPECT_EQ(platform.runs[0].program, installerTestPath);
            EXPECT_EQ(platform.runs[0].arguments, std::vector<std::u16string>{u"/SILENT"});
            EXPECT_EQ(holdsDuringRun, 1);
            EXPECT_TRUE(platform.deleted.empty());
        } else {
            EXPECT_TRUE(platform.runs.empty());
            EXPECT_EQ(platform.deleted, std::vector<std::u16string>{installerTestPath});
        }
    }
}

TEST(InstallerChannelTest, AMissingFileOrAFailedStartIsReported) {
    InstallerTestPlatform missing;
    missing.holdFails = true;
    EXPECT_EQ(VerifyAndRunInstaller(missing, installerTestPath, installerTestSubject).outcome,
              InstallerRunOutcome::missing);
    EXPECT_TRUE(missing.runs.empty());

    InstallerTestPlatform failing;
    failing.signatures[installerTestPath] = AuthenticodeResult{true, installerTestSubject, 0};
    failing.onRun = [](const FakeHostPlatform::ProgramRun&) {
        FakeHostPlatform::ProgramResult result;
        result.started = false;
        return result;
    };
    const InstallerRunResult result = VerifyAndRunInstaller(failing, installerTestPath, installerTestSubject);
    EXPECT_EQ(result.outcome, InstallerRunOutcome::startFailed);
    EXPECT_FALSE(result.error.empty());
    EXPECT_TRUE(failing.deleted.empty());

    // An empty expected publisher never matches.
    InstallerTestPlatform blank;
    blank.signatures[installerTestPath] = AuthenticodeResult{true, u"", 0};
    EXPECT_EQ(VerifyAndRunInstaller(blank, installerTestPath, u"").outcome,
              InstallerRunOutcome::verificationFailed);
}

}  // namespace
