#include "remote_support/remote_support_helper.h"

#include "host/fake_host_platform.h"

#include <gtest/gtest.h>

namespace {

const std::u16string kHelperManifest = u"C:\\Users\\me\\Temp\\tarno-rustdesk-1-2-1.ini";
const std::u16string kDownloaded = u"C:\\Users\\me\\Downloads\\rustdesk-1.4.1.exe";
const std::u16string kStaged = u"C:\\ProgramData\\Tarno\\staging-1\\rustdesk-1.4.1.exe";
const std::u16string kHelperExe = u"C:\\Program Files\\RustDesk\\rustdesk.exe";
const std::string kHelperDigest = "0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF";

// A machine on which the installer, the tool and its options behave: each test breaks one thing.
struct HelperMachine {
    HelperMachine() {
        platform.files[kHelperManifest] = {
            {u"schema", u"1"},
            {u"installer_path", u"C:/Users/me/Downloads/rustdesk-1.4.1.exe"},
            {u"sha256", u"0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"},
            {u"signer_subject", u"PURSLANE"},
            {u"id_server", u"rs.example.com"},
            {u"relay_server", u""},
            {u"public_key", u"KEY="},
            {u"approve_mode", u"click"},
        };
        platform.sign(kDownloaded, kHelperDigest);
        platform.sign(kHelperExe, "");
        platform.onFindExecutable = [this] { return installed ? kHelperExe : std::u16string(); };
        platform.onServiceState = [this] { return ToolServiceState{serviceInstalled, false}; };
        platform.onRun = [this](const FakeHostPlatform::ProgramRun& run) { return answer(run); };
    }

    FakeHostPlatform::ProgramResult answer(const FakeHostPlatform::ProgramRun& run) {
        if (run.program == kStaged || run.program.find(u"msiexec") != std::u16string::npos) {
            installed = installerWorks;
            return {installerExit, ""};
        }
        if (run.arguments == std::vector<std::u16string>{u"--install-service"}) {
            serviceInstalled = serviceInstallWorks;
            return {0, ""};
        }
        if (run.arguments.size() == 3 && run.arguments[0] == u"--option") {
            options[run.arguments[1]] = run.arguments[2];
            return {0, ""};
        }
        if (run.arguments.size() == 2 && run.arguments[0] == u"--option") {
            const auto found = readBack.find(run.arguments[1]);
            if (found != readBack.end())
                return {0, found->second};
            const std::u16string& value = options[run.arguments[1]];
            return {0, std::string(value.begin(), value.end()) + "\r\n"};
        }
        return {1, ""};
    }

    int run() { return RunRemoteSupportHelper(platform, kHelperManifest); }

    std::vector<std::vector<std::u16string>> toolRuns() const {
        std::vector<std::vector<std::u16string>> result;
        for (const auto& r : platform.runs) {
            if (r.program == kHelperExe)
                result.push_back(r.arguments);
        }
        return result;
    }

    FakeHostPlatform platform;
    bool installed = false;
    bool installerWorks = true;
    std::int32_t installerExit = 0;
    bool serviceInstalled = false;
    bool serviceInstallWorks = true;
    std::map<std::u16string, std::u16string> options;
    std::map<std::u16string, std::string> readBack;
};

class RemoteSupportHelperTest : public ::testing::Test, public HelperMachine {};

TEST_F(RemoteSupportHelperTest, InstallsFromAVerifiedCopyAndConfiguresTheTool) {
    EXPECT_EQ(run(), 0);
    // The downloaded file is verified, copied to the administrators' folder, and the copy
    // verified again and held while it runs.
    EXPECT_EQ(platform.holds, (std::vector<std::u16string>{kDownloaded, kStaged}));
    EXPECT_EQ(platform.copies,
              (std::vector<std::pair<std::u16string, std::u16string>>{{kDownloaded, kStaged}}));
    ASSERT_GE(platform.runs.size(), 1u);
    EXPECT_EQ(platform.runs[0].program, kStaged);
    EXPECT_EQ(platform.runs[0].arguments, std::vector<std::u16string>{u"--silent-install"});
    EXPECT_EQ(platform.runs[0].timeoutMs, 120000u);
    const std::vector<std::vector<std::u16string>> expected{
        {u"--install-service"},
        {u"--option", u"custom-rendezvous-server", u"rs.example.com"},
        {u"--option", u"custom-rendezvous-server"},
        {u"--option", u"relay-server", u""},
        {u"--option", u"relay-server"},
        {u"--option", u"key", u"KEY="},
        {u"--option", u"key"},
        {u"--option", u"approve-mode", u"click"},
        {u"--option", u"approve-mode"},
    };
    EXPECT_EQ(toolRuns(), expected);
    EXPECT_EQ(platform.serviceStarts, 0);  // it already ran
    EXPECT_TRUE(platform.files.empty());
    EXPECT_EQ(platform.removedFolders, std::vector<std::u16string>{u"C:\\ProgramData\\Tarno\\staging-1"});
}

TEST_F(RemoteSupportHelperTest, EveryStepHasItsExitCodeAndTheManifestIsAlwaysDeleted) {
    struct Case {
        const char* name;
        std::function<void(HelperMachine&)> breakIt;
        int exit;
    };
    const std::vector<Case> cases{
        {"no schema", [](auto& t) { t.platform.files[kHelperManifest].erase(u"schema"); }, 2001},
        {"schema 2", [](auto& t) { t.platform.files[kHelperManifest][u"schema"] = u"2"; }, 2001},
        {"manifest missing", [](auto& t) { t.platform.files.clear(); }, 2001},
        {"signer not PURSLANE",
         [](auto& t) { t.platform.files[kHelperManifest][u"signer_subject"] = u"Other"; }, 2001},
        {"approve mode", [](auto& t) { t.platform.files[kHelperManifest][u"approve_mode"] = u"Click"; },
         2001},
        {"key too long",
         [](auto& t) { t.platform.files[kHelperManifest][u"public_key"] = std::u16string(513, u'k'); }, 2001},
        {"another helper runs", [](auto& t) { t.platform.mutexHeld = true; }, 2009},
        {"installer cannot be opened", [](auto& t) { t.platform.holdFails = true; }, 2002},
        {"digest differs by one digit", [](auto& t) { t.platform.digests[kDownloaded].back() = 'E'; }, 2002},
        {"unreadable installer", [](auto& t) { t.platform.digests.erase(kDownloaded); }, 2002},
        {"unsigned installer", [](auto& t) { t.platform.signatures.erase(kDownloaded); }, 2002},
        {"signed by someone else",
         [](auto& t) { t.platform.signatures[kDownloaded].subject = u"Someone Else"; }, 2002},
        {"signature not trusted", [](auto& t) { t.platform.signatures[kDownloaded].valid = false; }, 2002},
        {"zip installer",
         [](auto& t) {
             t.platform.files[kHelperManifest][u"installer_path"] = u"C:\\Users\\me\\Downloads\\r.zip";
             t.platform.sign(u"C:\\Users\\me\\Downloads\\r.zip", kHelperDigest);
         },
         2003},
        {"installer fails", [](auto& t) { t.installerExit = 1; }, 2003},
        {"executable never appears", [](auto& t) { t.installerWorks = false; }, 2004},
        {"installed executable unsigned", [](auto& t) { t.platform.signatures.erase(kHelperExe); }, 2004},
        {"service install fails", [](auto& t) { t.serviceInstallWorks = false; }, 2005},
        {"service cannot be opened", [](auto& t) { t.platform.serviceOpens = false; }, 2008},
        {"service start refused",
         [](auto& t) {
             t.platform.onServiceQuery = [] { return std::optional<bool>(false); };
             t.platform.serviceStartError = 5;
         },
         2008},
        {"service never runs",
         [](auto& t) { t.platform.onServiceQuery = [] { return std::optional<bool>(false); }; }, 2008},
        {"id server reads back differently",
         [](auto& t) { t.readBack[u"custom-rendezvous-server"] = "RS.example.com"; }, 2006},
        {"relay reads back", [](auto& t) { t.readBack[u"relay-server"] = "x"; }, 2006},
        {"key reads back", [](auto& t) { t.readBack[u"key"] = "other"; }, 2006},
        {"approve mode reads back", [](auto& t) { t.readBack[u"approve-mode"] = "password"; }, 2007},
    };
    for (const Case& c : cases) {
        HelperMachine t;
        c.breakIt(t);
        EXPECT_EQ(t.run(), c.exit) << c.name;
        EXPECT_TRUE(t.platform.files.empty()) << c.name;
        EXPECT_EQ(t.platform.deleted.back(), kHelperManifest) << c.name;
    }
}

TEST_F(RemoteSupportHelperTest, MsiInstallersRunThroughTheWindowsInstallerWithTheirLog) {
    platform.files[kHelperManifest][u"installer_path"] = u"C:\\Users\\me\\Downloads\\rustdesk.MSI";
    platform.sign(u"C:\\Users\\me\\Downloads\\rustdesk.MSI", kHelperDigest);
    installerExit = 3010;
    EXPECT_EQ(run(), 0);
    ASSERT_GE(platform.runs.size(), 1u);
    const std::u16string log = kHelperManifest + u".msi.log";
    EXPECT_EQ(platform.runs[0].program, u"C:\\Windows\\system32\\msiexec.exe");
    const std::vector<std::u16string> arguments{u"/i",
                                                u"C:\\ProgramData\\Tarno\\staging-1\\rustdesk.MSI",
                                                u"/qn",
                                                u"/norestart",
                                                u"CREATESTARTMENUSHORTCUTS=Y",
                                                u"CREATEDESKTOPSHORTCUTS=N",
                                                u"INSTALLPRINTER=N",
                                                u"/l*v",
                                                log};
    EXPECT_EQ(platform.runs[0].arguments, arguments);
    EXPECT_NE(std::find(platform.deleted.begin(), platform.deleted.end(), log), platform.deleted.end());

    HelperMachine failing;
    failing.platform.files[kHelperManifest][u"installer_path"] = u"C:\\Users\\me\\Downloads\\rustdesk.msi";
    failing.platform.sign(u"C:\\Users\\me\\Downloads\\rustdesk.msi", kHelperDigest);
    failing.installerExit = 1603;
    EXPECT_EQ(failing.run(), 2003);
    EXPECT_EQ(std::find(failing.platform.deleted.begin(), failing.platform.deleted.end(), log),
              failing.platform.deleted.end());
}

TEST_F(RemoteSupportHelperTest, WithoutAnInstallerOnlyTheServiceAndOptionsAreSet) {
    platform.files[kHelperManifest][u"installer_path"] = u"";
    installed = true;
    serviceInstalled = true;
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(platform.holds.empty());
    EXPECT_EQ(platform.runs.size(), 8u);  // four options, each set and read back
    // The running service is confirmed by a single status check after 250 ms.
    EXPECT_EQ(platform.sleeps, std::vector<std::uint32_t>{250});
}

TEST_F(RemoteSupportHelperTest, WaitsAreBoundedInVirtualTime) {
    installerWorks = false;  // the executable never appears
    const std::uint64_t start = platform.tick;
    EXPECT_EQ(run(), 2004);
    EXPECT_EQ(platform.tick - start, 30000u);
    EXPECT_EQ(platform.sleeps.size(), 120u);

    HelperMachine appearsLate;
    appearsLate.platform.onServiceState = [&] {
        return ToolServiceState{appearsLate.platform.tick >= 1000 + 5000, false};
    };
    EXPECT_EQ(appearsLate.run(), 0);

    HelperMachine neverAppears;
    neverAppears.serviceInstallWorks = false;
    const std::uint64_t before = neverAppears.platform.tick;
    EXPECT_EQ(neverAppears.run(), 2005);
    EXPECT_EQ(neverAppears.platform.tick - before, 20000u);

    HelperMachine neverRuns;
    neverRuns.platform.onServiceQuery = [] { return std::optional<bool>(false); };
    EXPECT_EQ(neverRuns.run(), 2008);
    EXPECT_EQ(neverRuns.platform.serviceStarts, 1);
    EXPECT_EQ(std::count(neverRuns.platform.sleeps.begin(), neverRuns.platform.sleeps.end(), 250u), 40);

    HelperMachine alreadyRunning;
    int queries = 0;
    alreadyRunning.platform.onServiceQuery = [&] { return std::optional<bool>(queries++ > 0); };
    alreadyRunning.platform.serviceStartError = 1056;
    EXPECT_EQ(alreadyRunning.run(), 0);
}

}  // namespace
