#include "remote_support/remote_tool_probe.h"

#include "host/fake_host_platform.h"

#include <gtest/gtest.h>

namespace {

const std::u16string kInspectExe = u"C:\\Program Files\\RustDesk\\rustdesk.exe";

TEST(ToolInspectionTest, ToolIdRule) {
    const std::vector<std::pair<std::u16string, bool>> cases{
        {u"123456789", true},
        {u"1a.b-c_d", true},
        {u"abc", true},
        {u"ab", false},
        {u"-12345", false},
        {u"_abc", false},
        {u"12 34", false},
        {u"ID: 123", false},
        {u"12\u00e934", false},
        {std::u16string(64, u'7'), true},
        {std::u16string(65, u'7'), false},
        {u"", false},
    };
    for (const auto& [id, valid] : cases)
        EXPECT_EQ(IsValidToolId(id), valid) << std::string(id.begin(), id.end());
}

TEST(ToolInspectionTest, FileVersionDropsOnlyAZeroFourthPart) {
    EXPECT_EQ(FormatFileVersion({1, 4, 1, 0}), "1.4.1");
    EXPECT_EQ(FormatFileVersion({1, 4, 0, 0}), "1.4.0");
    EXPECT_EQ(FormatFileVersion({1, 4, 1, 5}), "1.4.1.5");
    EXPECT_EQ(FormatFileVersion({65535, 0, 10, 0}), "65535.0.10");
}

TEST(ToolInspectionTest, InstallationVersionPrefersTheUninstallEntry) {
    FakeHostPlatform platform;
    platform.onFindExecutable = [] { return kInspectExe; };
    platform.fileVersions[kInspectExe] = {1, 3, 9, 0};
    platform.onServiceState = [] { return ToolServiceState{true, true}; };
    platform.uninstallValues[u"DisplayVersion"] = u"1.4.1";
    ToolInstallationInfo info = InspectToolInstallation(platform);
    EXPECT_TRUE(info.installed);
    EXPECT_EQ(info.executablePath, kInspectExe);
    EXPECT_EQ(info.version, "1.4.1");
    EXPECT_TRUE(info.serviceRunning);

    platform.uninstallValues.clear();
    EXPECT_EQ(InspectToolInstallation(platform).version, "1.3.9");
    platform.fileVersions.clear();
    EXPECT_EQ(InspectToolInstallation(platform).version, "");

    // The executable removed while its service stays.
    platform.onFindExecutable = [] { return std::u16string(); };
    platform.onServiceState = [] { return ToolServiceState{true, false}; };
    info = InspectToolInstallation(platform);
    EXPECT_FALSE(info.installed);
    EXPECT_TRUE(info.executablePath.empty());
    EXPECT_TRUE(info.serviceInstalled);
    EXPECT_FALSE(info.serviceRunning);
}

TEST(ToolInspectionTest, QueryToolIdTrimsAndChecksThePrintedId) {
    struct Case {
        const char* name;
        FakeHostPlatform::ProgramResult result;
        bool ok;
        std::string id;
        std::string failure;
    };
    const std::vector<Case> cases{
        {"digits and a line break", {0, "123456789\r\n"}, true, "123456789", ""},
        {"label and colon", {0, "ID: 123456789\n"}, false, "", "RustDesk returned an invalid ID"},
        {"leading hyphen", {0, "-123456"}, false, "", "RustDesk returned an invalid ID"},
        {"two letters", {0, "ab"}, false, "", "RustDesk returned an invalid ID"},
        {"invalid UTF-8",
         {0,
          "12\xff"
          "34"},
         false,
         "",
         "RustDesk returned an invalid ID"},
        {"nothing printed", {0, ""}, false, "", "RustDesk returned an invalid ID"},
        {"exit code 1", {1, "123456789"}, false, "", "RustDesk command returned a non-zero exit code"},
        {"time-out", {1460, ""}, false, "", "RustDesk process timed out"},
        {"cannot start", {0, "", false}, false, "", "Unable to launch RustDesk process"},
    };
    for (const Case& c : cases) {
        FakeHostPlatform platform;
        platform.onRun = [&](const FakeHostPlatform::ProgramRun&) { return c.result; };
        std::string id;
        std::string failure;
        EXPECT_EQ(QueryToolId(platform, kInspectExe, id, &failure), c.ok) << c.name;
        EXPECT_EQ(id, c.id) << c.name;
        EXPECT_EQ(failure, c.failure) << c.name;
        ASSERT_EQ(platform.runs.size(), 1u);
        EXPECT_EQ(platform.runs[0].arguments, std::vector<std::u16string>{u"--get-id"});
        EXPECT_EQ(platform.runs[0].timeoutMs, 15000u);
        EXPECT_TRUE(platform.runs[0].captured);
    }
}

TEST(ToolInspectionTest, LaunchChecksTheIdAndQuotesTheCommandLine) {
    FakeHostPlatform platform;
    std::string failure;
    EXPECT_FALSE(LaunchToolConnection(platform, kInspectExe, u"12 34", &failure));
    EXPECT_EQ(failure, "RustDesk ID is invalid");
    EXPECT_TRUE(platform.launches.empty());

    EXPECT_TRUE(LaunchToolConnection(platform, kInspectExe, u"1.2-3_4", &failure));
    ASSERT_EQ(platform.launches.size(), 1u);
    EXPECT_EQ(platform.launches[0].second,
              u"\"C:\\Program Files\\RustDesk\\rustdesk.exe\" --connect 1.2-3_4");

    EXPECT_FALSE(LaunchToolConnection(platform, u"C:\\missing\\rustdesk.exe", u"123", &failure));
    EXPECT_EQ(failure, "Unable to launch RustDesk connection window");
    EXPECT_FALSE(LaunchToolConnection(platform, u"C:\\missing\\rustdesk.exe", u"123",
                                      nullptr));  // no place for a text
}

TEST(ToolInspectionTest, OnlyTheInstalledSignedExecutableIsTrusted) {
    FakeHostPlatform platform;
    platform.onFindExecutable = [] { return kInspectExe; };
    EXPECT_EQ(ResolveTrustedToolExecutable(platform, kInspectExe), u"");  // unsigned
    platform.signatures[kInspectExe] = AuthenticodeResult{true, u"Someone Else", 0};
    EXPECT_EQ(ResolveTrustedToolExecutable(platform, kInspectExe), u"");
    platform.signatures[kInspectExe] = AuthenticodeResult{false, u"PURSLANE", -2146869232};
    EXPECT_EQ(ResolveTrustedToolExecutable(platform, kInspectExe), u"");
    platform.signatures[kInspectExe] = AuthenticodeResult{true, u"Purslane", 0};
    EXPECT_EQ(ResolveTrustedToolExecutable(platform, kInspectExe), kInspectExe);
    EXPECT_EQ(ResolveTrustedToolExecutable(platform, u"c:\\program files\\rustdesk\\RUSTDESK.EXE"),
              kInspectExe);
    EXPECT_EQ(ResolveTrustedToolExecutable(platform, u"C:\\Users\\me\\evil.exe"), u"");
    EXPECT_EQ(ResolveTrustedToolExecutable(platform, u""), u"");
}

TEST(ToolInspectionTest, PlatformInfoIsAlwaysX64) {
    FakeHostPlatform platform;
    EXPECT_EQ(ReadPlatformInfo(platform).windowsBuild, 0);
    EXPECT_EQ(ReadPlatformInfo(platform).architecture, "x64");
    platform.windowsBuild = 22631;
    EXPECT_EQ(ReadPlatformInfo(platform).windowsBuild, 22631);
}

}  // namespace
