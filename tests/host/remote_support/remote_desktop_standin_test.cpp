// The remote-support operations against real child processes: the remote-desktop tool's
// stand-in and the host program in its elevated-helper mode, over the portable platform.
#include "platform/posix/posix_host_platform.h"
#include "platform/text_utils.h"
#include "remote_support/elevated_preparation.h"
#include "remote_support/remote_support_helper.h"
#include "remote_support/remote_tool_probe.h"

#include "test_wait.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace {

namespace fs = std::filesystem;

std::string standinTestRead(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void standinTestWrite(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

class RemoteDesktopStandinTest : public ::testing::Test {
protected:
    RemoteDesktopStandinTest() {
        // The stand-in and the helper find the machine folder here, as the host does.
        _savedRoot = qgetenv("TARNO_HOST_MACHINE_ROOT");
        qputenv("TARNO_HOST_MACHINE_ROOT", dir.path().toLocal8Bit());
        fs::create_directories(root / "downloads");
        fs::copy_file(TARNO_REMOTE_DESKTOP_STANDIN, installer);
        sign(installer, "PURSLANE");
    }
    ~RemoteDesktopStandinTest() override {
        if (_savedRoot.isNull())
            qunsetenv("TARNO_HOST_MACHINE_ROOT");
        else
            qputenv("TARNO_HOST_MACHINE_ROOT", _savedRoot);
    }

    // The stand-in's signature: the signer and the file's digest beside the file.
    void sign(const fs::path& file, const std::string& signer) {
        standinTestWrite(fs::path(file.string() + ".signature"),
                         signer + '\n' + platform.fileSha256Hex(PosixHostPlatform::fromPath(file)) + '\n');
    }
    std::u16string installedTool() {
        std::int32_t exitCode = -1;
        EXPECT_TRUE(platform.runProcess(PosixHostPlatform::fromPath(installer), {u"--silent-install"}, 10000,
                                        &exitCode, nullptr, nullptr));
        return platform.findInstalledExecutable();
    }
    ElevatedPreparationRequest request() {
        ElevatedPreparationRequest r;
        r.installerPath = PosixHostPlatform::fromPath(installer);
        r.clientVersion = "1.3.0";
        r.sha256 = platform.fileSha256Hex(PosixHostPlatform::fromPath(installer));
        r.signerSubject = u"PURSLANE";
        r.idServer = "id.tarno.example";
        r.relayServer = "relay.tarno.example";
        r.publicKey = "c2VydmVyLWtleQ==";
        r.approveMode = "click";
        return r;
    }
    std::string option(const std::string& name) {
        return standinTestRead(root / "remote-desktop" / "options" / name);
    }

    QTemporaryDir dir;
    fs::path root{dir.path().toStdString()};
    fs::path installer = root / "downloads" / "rustdesk-1.3.0-x86_64.exe";
    // The host program itself is the elevated helper.
    PosixHostPlatform platform{root, TARNO_HOST_EXECUTABLE};

private:
    QByteArray _savedRoot;
};

TEST_F(RemoteDesktopStandinTest, TheToolAnswersTheProbeAndTheHelpersCommands) {
    const std::u16string tool = installedTool();
    ASSERT_FALSE(tool.empty());
    EXPECT_TRUE(IsTrustedToolFile(platform, tool, kToolSignerSubject));
    EXPECT_EQ(ResolveTrustedToolExecutable(platform, tool), tool);

    std::string id;
    std::string failure;
    ASSERT_TRUE(QueryToolId(platform, tool, id, &failure)) << failure;
    EXPECT_EQ(id, "123456789");
    standinTestWrite(root / "remote-desktop" / "id", "555666777");
    ASSERT_TRUE(QueryToolId(platform, tool, id, &failure)) << failure;
    EXPECT_EQ(id, "555666777");

    EXPECT_TRUE(SetToolOption(platform, tool, u"relay-server", u"relay.tarno.example"));
    EXPECT_EQ(option("relay-server"), "relay.tarno.example");

    EXPECT_FALSE(platform.queryToolServiceState().installed);
    ASSERT_TRUE(platform.runProcess(tool, {u"--install-service"}, 10000, nullptr, nullptr, nullptr));
    EXPECT_TRUE(platform.queryToolServiceState().installed);
    EXPECT_FALSE(platform.queryToolServiceState().running);

    ASSERT_TRUE(LaunchToolConnection(platform, tool, u"987654321", &failure)) << failure;
    EXPECT_TRUE(
        waitUntil([&] { return standinTestRead(root / "remote-desktop" / "connections") == "987654321\n"; }));

    // A failing command is a failure, not an empty answer.
    standinTestWrite(root / "remote-desktop" / "fail-get-id", "");
    EXPECT_FALSE(QueryToolId(platform, tool, id, &failure));
    // A copy that is not the signed file is not trusted.
    std::ofstream(PosixHostPlatform::toPath(tool), std::ios::binary | std::ios::app) << "tampered";
    EXPECT_FALSE(IsTrustedToolFile(platform, tool, kToolSignerSubject));
    EXPECT_TRUE(ResolveTrustedToolExecutable(platform, tool).empty());
}

TEST_F(RemoteDesktopStandinTest, TheElevatedHelperPreparesTheToolFromItsInstaller) {
    ManifestNameSource names;
    bool cancelled = true;
    std::string failure;
    ASSERT_TRUE(RunElevatedPreparation(platform, names, request(), cancelled, &failure)) << failure;
    EXPECT_FALSE(cancelled);

    const ToolServiceState service = platform.queryToolServiceState();
    EXPECT_TRUE(service.installed);
    EXPECT_TRUE(service.running);
    EXPECT_EQ(option("custom-rendezvous-server"), "id.tarno.example");
    EXPECT_EQ(option("relay-server"), "relay.tarno.example");
    EXPECT_EQ(option("key"), "c2VydmVyLWtleQ==");
    EXPECT_EQ(option("approve-mode"), "click");
    EXPECT_TRUE(IsTrustedToolFile(platform, platform.findInstalledExecutable(), kToolSignerSubject));
    // Neither the manifest nor the staged installer is left behind.
    EXPECT_TRUE(fs::is_empty(root / "temp"));
    EXPECT_TRUE(!fs::exists(root / "admin-staging") || fs::is_empty(root / "admin-staging"));
}

// The helper's codes (2001..2009) exceed an exit status's 8 bits here; each reaches the host
// whole and becomes its error code.
TEST_F(RemoteDesktopStandinTest, EveryHelperFailureReachesTheHostAsItsCode) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& root, const fs::path& installer)> arrange;
        std::string failure;
    };
    const std::vector<Case> cases{
        {"installer changed after its digest was taken",
         [](const fs::path& root, const fs::path& installer) {
             std::ofstream(installer, std::ios::binary | std::ios::app) << "x";
         },
         "installer_verification_failed"},
        {"installer fails",
         [](const fs::path& root, const fs::path& installer) {
             standinTestWrite(root / "remote-desktop" / "fail-silent-install", "");
         },
         "installer_execution_failed"},
        {"service cannot be installed",
         [](const fs::path& root, const fs::path& installer) {
             standinTestWrite(root / "remote-desktop" / "fail-install-service", "");
         },
         "service_install_failed"},
        {"options refused",
         [](const fs::path& root, const fs::path& installer) {
             standinTestWrite(root / "remote-desktop" / "fail-option", "");
         },
         "server_config_failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(root / "remote-desktop");
        fs::remove_all(root / "services");
        fs::remove_all(root / "Program Files");
        fs::copy_file(TARNO_REMOTE_DESKTOP_STANDIN, installer, fs::copy_options::overwrite_existing);
        const ElevatedPreparationRequest r = request();
        c.arrange(root, installer);
        ManifestNameSource names;
        bool cancelled = false;
        std::string failure;
        EXPECT_FALSE(RunElevatedPreparation(platform, names, r, cancelled, &failure));
        EXPECT_EQ(failure, c.failure);
        EXPECT_FALSE(cancelled);
    }

    // Another helper still holds the machine-wide guard.
    auto held = platform.acquireHelperMutex();
    ASSERT_NE(held, nullptr);
    ManifestNameSource names;
    bool cancelled = false;
    std::string failure;
    EXPECT_FALSE(RunElevatedPreparation(platform, names, request(), cancelled, &failure));
    EXPECT_EQ(failure, "helper_state_unknown");
}

}  // namespace
