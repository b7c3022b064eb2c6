#include "platform/posix/posix_host_platform.h"

#include "remote_support/elevated_preparation.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>
#include <fstream>

namespace {

std::u16string posixTestPath(const std::filesystem::path& path) {
    return PosixHostPlatform::fromPath(path);
}

class PosixHostPlatformTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::filesystem::path root{dir.path().toStdString()};
    PosixHostPlatform platform{root};
};

TEST_F(PosixHostPlatformTest, RunProcessResults) {
    struct Case {
        const char* name;
        std::vector<std::u16string> script;
        std::uint32_t timeoutMs;
        bool ok;
        std::int32_t exitCode;
        std::string output;
        std::string failure;
    };
    const std::string big(200000, 'x');
    const std::vector<Case> cases{
        {"prints nothing", {u"-c", u"exit 0"}, 5000, true, 0, "", ""},
        {"output and errors together", {u"-c", u"printf out; printf err >&2"}, 5000, true, 0, "outerr", ""},
        {"exit code 3",
         {u"-c", u"printf partial; exit 3"},
         5000,
         false,
         3,
         "partial",
         "RustDesk command returned a non-zero exit code"},
        {"outlives the time-out", {u"-c", u"sleep 5"}, 100, false, 1460, "", "RustDesk process timed out"},
        {"more than the pipe holds",
         {u"-c", u"head -c 200000 /dev/zero | tr '\\0' x"},
         10000,
         true,
         0,
         big,
         ""},
        {"argument kept whole", {u"-c", u"printf '%s' \"$0\"", u"a b \"c\""}, 5000, true, 0, "a b \"c\"", ""},
    };
    for (const Case& c : cases) {
        std::int32_t exitCode = -7;
        std::string output;
        std::string failure;
        EXPECT_EQ(platform.runProcess(u"/bin/sh", c.script, c.timeoutMs, &exitCode, &output, &failure), c.ok)
            << c.name;
        EXPECT_EQ(exitCode, c.exitCode) << c.name;
        EXPECT_EQ(output, c.output) << c.name;
        EXPECT_EQ(failure, c.failure) << c.name;
    }
    std::int32_t exitCode = 0;
    std::string failure;
    EXPECT_FALSE(platform.runProcess(u"/nonexistent/rustdesk.exe", {}, 1000, &exitCode, nullptr, &failure));
    EXPECT_EQ(failure, "Unable to launch RustDesk process");
    EXPECT_NE(exitCode, 0);
    // No search along PATH: a bare name is not found.
    EXPECT_FALSE(platform.runProcess(u"sh", {u"-c", u"exit 0"}, 1000, nullptr, nullptr, nullptr));
}

TEST_F(PosixHostPlatformTest, HashesAndSignatures) {
    const std::filesystem::path empty = root / "empty.exe";
    std::ofstream(empty).close();
    EXPECT_EQ(platform.fileSha256Hex(posixTestPath(empty)),
              "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855");
    EXPECT_EQ(platform.fileSha256Hex(posixTestPath(root / "missing.exe")), "");

    AuthenticodeResult result = platform.checkAuthenticodeSignature(posixTestPath(root / "missing.exe"));
    EXPECT_FALSE(result.valid);
    EXPECT_NE(result.status, 0);
    result = platform.checkAuthenticodeSignature(posixTestPath(empty));
    EXPECT_FALSE(result.valid);
    EXPECT_EQ(result.status, static_cast<std::int32_t>(0x800B0100u));
    EXPECT_TRUE(result.subject.empty());

    std::ofstream(root / "empty.exe.signature") << "PURSLANE\n"
                                                << platform.fileSha256Hex(posixTestPath(empty)) << "\n";
    result = platform.checkAuthenticodeSignature(posixTestPath(empty));
    EXPECT_TRUE(result.valid);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.subject, u"PURSLANE");
    // A changed file keeps its signer's name but loses its trust.
    std::ofstream(empty) << "changed";
    result = platform.checkAuthenticodeSignature(posixTestPath(empty));
    EXPECT_FALSE(result.valid);
    EXPECT_EQ(result.subject, u"PURSLANE");
}

TEST_F(PosixHostPlatformTest, ManifestIsOwnerOnlyUnicodeAndCreatedOnce) {
    const std::u16string manifest = posixTestPath(root / "tarno-rustdesk-1-2-1.ini");
    ASSERT_TRUE(platform.createOwnerOnlyFile(manifest));
    EXPECT_FALSE(platform.createOwnerOnlyFile(manifest));
    EXPECT_EQ(std::filesystem::status(root / "tarno-rustdesk-1-2-1.ini").permissions() &
                  std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const std::u16string path = u"C:\\Users\\Zoë\\下载\\rustdesk.exe";
    EXPECT_TRUE(platform.writeProfileString(manifest, u"remote_support", u"schema", u"1"));
    EXPECT_TRUE(platform.writeProfileString(manifest, u"remote_support", u"installer_path", path));
    EXPECT_TRUE(platform.writeProfileString(manifest, u"remote_support", u"relay_server", u""));
    EXPECT_TRUE(platform.writeProfileString(manifest, u"remote_support", u"schema", u"2"));
    EXPECT_EQ(ReadManifestValue(platform, manifest, u"installer_path"), path);
    EXPECT_EQ(ReadManifestValue(platform, manifest, u"SCHEMA"), u"2");
    EXPECT_EQ(ReadManifestValue(platform, manifest, u"relay_server"), u"");
    EXPECT_EQ(ReadManifestValue(platform, manifest, u"missing"), u"");
    EXPECT_EQ(ReadManifestValue(platform, posixTestPath(root / "none.ini"), u"schema"), u"");
    std::ifstream in(root / "tarno-rustdesk-1-2-1.ini", std::ios::binary);
    char bom[2] = {};
    in.read(bom, 2);
    EXPECT_EQ(std::string(bom, 2), "\xFF\xFE");
}

TEST_F(PosixHostPlatformTest, FindsTheToolThroughItsUninstallEntryThenProgramFiles) {
    EXPECT_EQ(platform.findInstalledExecutable(), u"");
    std::filesystem::create_directories(root / "Program Files" / "RustDesk");
    std::ofstream(root / "Program Files" / "RustDesk" / "rustdesk.exe").close();
    std::filesystem::create_directories(root / "custom");
    std::ofstream(root / "uninstall.ini")
        << "[RustDesk]\nInstallLocation=" << (root / "custom").string() << "\nDisplayVersion=1.4.1\n";
    // The entry's folder lacks the executable: Program Files serves.
    EXPECT_EQ(platform.findInstalledExecutable(),
              posixTestPath(root / "Program Files" / "RustDesk" / "rustdesk.exe"));
    std::ofstream(root / "custom" / "rustdesk.exe").close();
    EXPECT_EQ(platform.findInstalledExecutable(), posixTestPath(root / "custom" / "rustdesk.exe"));
    EXPECT_EQ(platform.readUninstallValue(u"DisplayVersion"), u"1.4.1");

    EXPECT_FALSE(platform.queryToolServiceState().installed);
    std::filesystem::create_directories(root / "services");
    std::ofstream(root / "services" / "RustDesk") << "stopped";
    const ToolServiceState stopped = platform.queryToolServiceState();
    EXPECT_TRUE(stopped.installed);
    EXPECT_FALSE(stopped.running);
    EXPECT_EQ(platform.openToolService()->start(), 0u);
    EXPECT_TRUE(platform.queryToolServiceState().running);
    EXPECT_EQ(platform.openToolService()->start(), 1056u);
}

TEST_F(PosixHostPlatformTest, TheHelperMutexAdmitsOneHolder) {
    auto first = platform.acquireHelperMutex();
    ASSERT_NE(first, nullptr);
    PosixHostPlatform other(root);
    EXPECT_EQ(other.acquireHelperMutex(), nullptr);
    first.reset();
    EXPECT_NE(other.acquireHelperMutex(), nullptr);
}

}  // namespace
