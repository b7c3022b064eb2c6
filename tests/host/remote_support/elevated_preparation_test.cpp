#include "remote_support/elevated_preparation.h"

#include "host/fake_host_platform.h"

#include <gtest/gtest.h>

namespace {

const std::string kPreparationDigest(64, 'a');

ElevatedPreparationRequest validRequest() {
    ElevatedPreparationRequest request;
    request.installerPath = u"C:\\Users\\me\\Downloads\\rustdesk-1.4.1.exe";
    request.clientVersion = "1.4.1";
    request.sha256 = kPreparationDigest;
    request.signerSubject = u"PURSLANE";
    request.idServer = "rs.example.com";
    request.relayServer = "relay.example.com";
    request.publicKey = "PUBLICKEY=";
    request.approveMode = "click";
    return request;
}

TEST(ElevatedPreparationTest, RequestRules) {
    using Change = std::function<void(ElevatedPreparationRequest&)>;
    const std::vector<std::tuple<const char*, Change, bool>> cases{
        {"valid", [](auto&) {}, true},
        {"approve mode with capital C", [](auto& r) { r.approveMode = "Click"; }, false},
        {"63 digits", [](auto& r) { r.sha256 = std::string(63, 'a'); }, false},
        {"letter after f", [](auto& r) { r.sha256 = std::string(63, 'a') + 'g'; }, false},
        {"upper-case digest", [](auto& r) { r.sha256 = std::string(64, 'F'); }, true},
        {"lower-case signer", [](auto& r) { r.signerSubject = u"purslane"; }, true},
        {"longer signer", [](auto& r) { r.signerSubject = u"PURSLANE LTD"; }, false},
        {"empty signer", [](auto& r) { r.signerSubject = u""; }, false},
        {"empty relay", [](auto& r) { r.relayServer = ""; }, true},
        {"empty id server", [](auto& r) { r.idServer = ""; }, false},
        {"empty key", [](auto& r) { r.publicKey = ""; }, false},
        {"key of 512 bytes", [](auto& r) { r.publicKey = std::string(512, 'k'); }, true},
        {"key of 513 bytes", [](auto& r) { r.publicKey = std::string(513, 'k'); }, false},
        {"tab in id server", [](auto& r) { r.idServer = "rs\t.example.com"; }, false},
        {"DEL in relay", [](auto& r) { r.relayServer = "relay\x7f"; }, false},
        {"non-ASCII id server", [](auto& r) { r.idServer = "服务器.example.com"; }, true},
        {"empty installer", [](auto& r) { r.installerPath = u""; }, true},
        {"control in installer", [](auto& r) { r.installerPath = u"C:\\a\nb.exe"; }, false},
        {"installer too long", [](auto& r) { r.installerPath = std::u16string(32768, u'a'); }, false},
        {"control in client version", [](auto& r) { r.clientVersion = "1.4\n"; }, true},
    };
    for (const auto& [name, change, valid] : cases) {
        ElevatedPreparationRequest request = validRequest();
        change(request);
        EXPECT_EQ(IsValidPreparationRequest(request), valid) << name;
    }
}

TEST(ElevatedPreparationTest, HelperExitCodesMapToErrorCodes) {
    const std::vector<std::pair<std::uint32_t, const char*>> cases{
        {2001, "helper_invalid_parameters"},
        {2002, "installer_verification_failed"},
        {2003, "installer_execution_failed"},
        {2004, "installed_executable_missing"},
        {2005, "service_install_failed"},
        {2006, "server_config_failed"},
        {2007, "approve_mode_failed"},
        {2008, "service_start_failed"},
        {2009, "helper_state_unknown"},
        {7, "prepare_failed"},
        {2000, "prepare_failed"},
        {2010, "prepare_failed"},
        {0xC0000005, "prepare_failed"},
    };
    for (const auto& [exit, code] : cases)
        EXPECT_EQ(HelperExitCodeToErrorCode(exit), code) << exit;
}

struct PreparationRun {
    bool ok = false;
    bool cancelled = false;
    std::string failure;
};

PreparationRun runPreparation(FakeHostPlatform& platform,
                              const ElevatedPreparationRequest& request = validRequest()) {
    ManifestNameSource names;
    PreparationRun run;
    run.ok = RunElevatedPreparation(platform, names, request, run.cancelled, &run.failure);
    return run;
}

TEST(ElevatedPreparationTest, WritesTheManifestStartsTheHelperAndRemovesTheManifest) {
    FakeHostPlatform platform;
    ElevatedPreparationRequest request = validRequest();
    request.approveMode = "click";
    request.relayServer = "";
    const PreparationRun run = runPreparation(platform, request);
    EXPECT_TRUE(run.ok);
    EXPECT_FALSE(run.cancelled);
    ASSERT_EQ(platform.elevations.size(), 1u);
    const std::u16string manifest = u"C:\\Users\\me\\AppData\\Local\\Temp\\tarno-rustdesk-4242-1000-1.ini";
    EXPECT_EQ(platform.elevations[0].program, u"C:\\Program Files\\Tarno\\Tarno_Host.exe");
    EXPECT_EQ(platform.elevations[0].parameters, u"--remote-support-helper " + manifest);
    const std::map<std::u16string, std::u16string> expected{
        {u"schema", u"1"},
        {u"installer_path", request.installerPath},
        {u"client_version", u"1.4.1"},
        {u"sha256", std::u16string(64, u'a')},
        {u"signer_subject", u"PURSLANE"},
        {u"id_server", u"rs.example.com"},
        {u"relay_server", u""},
        {u"public_key", u"PUBLICKEY="},
        {u"approve_mode", u"click"},
    };
    EXPECT_EQ(platform.manifestAtStart, expected);
    EXPECT_TRUE(platform.files.empty());
    EXPECT_EQ(platform.deleted, std::vector<std::u16string>{manifest});
}

TEST(ElevatedPreparationTest, TwoPreparationsInOneTickGetDifferentManifests) {
    FakeHostPlatform platform;
    ManifestNameSource names;
    bool cancelled = false;
    EXPECT_TRUE(RunElevatedPreparation(platform, names, validRequest(), cancelled, nullptr));
    EXPECT_TRUE(RunElevatedPreparation(platform, names, validRequest(), cancelled, nullptr));
    ASSERT_EQ(platform.elevations.size(), 2u);
    EXPECT_NE(platform.elevations[0].parameters, platform.elevations[1].parameters);
}

TEST(ElevatedPreparationTest, AManifestPathWithASpaceIsQuoted) {
    FakeHostPlatform platform;
    platform.temp = u"C:\\Users\\Jane Doe\\Temp";
    runPreparation(platform);
    ASSERT_EQ(platform.elevations.size(), 1u);
    EXPECT_EQ(platform.elevations[0].parameters,
              u"--remote-support-helper \"C:\\Users\\Jane Doe\\Temp\\tarno-rustdesk-4242-1000-1.ini\"");
}

TEST(ElevatedPreparationTest, FailuresAndTheirTexts) {
    struct Case {
        const char* name;
        std::function<void(FakeHostPlatform&)> setup;
        std::string failure;
        bool cancelled = false;
        bool started = true;
    };
    using Wait = ElevatedProcess::Wait;
    const std::vector<Case> cases{
        {"no temporary folder", [](auto& p) { p.temp.clear(); }, "Unable to locate temporary directory",
         false, false},
        {"file cannot be made", [](auto& p) { p.createFails = true; },
         "Unable to create secure operation manifest", false, false},
        {"a key cannot be written", [](auto& p) { p.failWriteAt = 4; },
         "Unable to create elevated operation manifest", false, false},
        {"prompt declined", [](auto& p) { p.elevationError = 1223; }, "User cancelled administrator approval",
         true},
        {"start failed", [](auto& p) { p.elevationError = 5; },
         "Unable to start elevated RustDesk preparation"},
        {"helper times out",
         [](auto& p) {
             p.helperWaits = {Wait::TimedOut, Wait::Signalled};
         },
         "helper_timeout"},
        {"wait fails",
         [](auto& p) {
             p.helperWaits = {Wait::Failed, Wait::Signalled};
         },
         "prepare_failed"},
        {"helper cannot be ended",
         [](auto& p) {
             p.helperWaits = {Wait::TimedOut, Wait::TimedOut};
         },
         "helper_state_unknown"},
        {"helper exits 2004", [](auto& p) { p.helperExitCode = 2004; }, "installed_executable_missing"},
        {"helper exits 7", [](auto& p) { p.helperExitCode = 7; }, "prepare_failed"},
        {"exit code unreadable", [](auto& p) { p.helperExitCode = std::nullopt; }, "prepare_failed"},
    };
    for (const Case& c : cases) {
        FakeHostPlatform platform;
        c.setup(platform);
        const PreparationRun run = runPreparation(platform);
        EXPECT_FALSE(run.ok) << c.name;
        EXPECT_EQ(run.failure, c.failure) << c.name;
        EXPECT_EQ(run.cancelled, c.cancelled) << c.name;
        // The manifest never outlives the call.
        EXPECT_TRUE(platform.files.empty()) << c.name;
        EXPECT_EQ(platform.elevations.size(), c.started ? 1u : 0u) << c.name;
    }

    FakeHostPlatform invalid;
    ElevatedPreparationRequest request = validRequest();
    request.approveMode = "";
    const PreparationRun run = runPreparation(invalid, request);
    EXPECT_EQ(run.failure, "Invalid RustDesk preparation parameters");
    EXPECT_TRUE(invalid.deleted.empty());
    EXPECT_TRUE(invalid.elevations.empty());

    FakeHostPlatform timedOut;
    timedOut.helperWaits = {Wait::TimedOut, Wait::Signalled};
    runPreparation(timedOut);
    EXPECT_EQ(timedOut.terminatedWith, 1460u);
    EXPECT_EQ(timedOut.tick, 1000u + 360000u);
}

TEST(ElevatedPreparationTest, AnExistingFileOfTheSameNameIsLeftAlone) {
    FakeHostPlatform platform;
    const std::u16string taken = u"C:\\Users\\me\\AppData\\Local\\Temp\\tarno-rustdesk-4242-1000-1.ini";
    platform.files[taken][u"mine"] = u"yes";
    const PreparationRun run = runPreparation(platform);
    EXPECT_EQ(run.failure, "Unable to create secure operation manifest");
    EXPECT_EQ(platform.files[taken][u"mine"], u"yes");
    EXPECT_TRUE(platform.deleted.empty());
}

}  // namespace
