#include "remote_support/elevated_preparation.h"

#include "platform/host_platform.h"
#include "platform/text_utils.h"
#include "remote_support/remote_tool_probe.h"

#include <array>
#include <utility>

namespace {

constexpr std::uint32_t kPreparationHelperTimeoutMs = 360000;
constexpr std::uint32_t kPreparationTerminateWaitMs = 5000;
constexpr std::uint32_t kPreparationErrorTimeout = 1460;
constexpr std::uint32_t kPreparationErrorCancelled = 1223;
constexpr std::uint32_t kPreparationUnreadableExitCode = 31;

void elevatedPreparationFail(std::string* failure, std::string text) {
    if (failure)
        *failure = std::move(text);
}

bool elevatedPreparationIsHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

std::u16string elevatedPreparationJoin(const std::u16string& folder, const std::u16string& name) {
    if (folder.empty() || folder.back() == u'\\' || folder.back() == u'/')
        return folder + name;
    return folder + u'\\' + name;
}

std::u16string elevatedPreparationDecimal(std::uint64_t value) {
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

}  // namespace

bool IsSha256Hex(std::string_view text) {
    if (text.size() != 64)
        return false;
    for (char c : text) {
        if (!elevatedPreparationIsHex(c))
            return false;
    }
    return true;
}

bool IsPrintableText(std::string_view text, std::size_t maxLength, bool allowEmpty) {
    if (text.size() > maxLength || (text.empty() && !allowEmpty))
        return false;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            return false;
    }
    return true;
}

bool IsPrintableWide(std::u16string_view text, std::size_t maxLength, bool allowEmpty) {
    if (text.size() > maxLength || (text.empty() && !allowEmpty))
        return false;
    for (char16_t c : text) {
        if (c < 0x20 || c == 0x7F)
            return false;
    }
    return true;
}

bool IsValidPreparationRequest(const ElevatedPreparationRequest& request) {
    return request.approveMode == "click" && IsSha256Hex(request.sha256) &&
           IsPrintableWide(request.signerSubject, 128, false) &&
           ToLowerWide(request.signerSubject) == ToLowerWide(kToolSignerSubject) &&
           IsPrintableWide(request.installerPath, 32767, true) &&
           IsPrintableText(request.idServer, 255, false) && IsPrintableText(request.relayServer, 255, true) &&
           IsPrintableText(request.publicKey, 512, false);
}

std::string HelperExitCodeToErrorCode(std::uint32_t exitCode) {
    static constexpr std::array<const char*, 9> kCodes{
        "helper_invalid_parameters",    "installer_verification_failed", "installer_execution_failed",
        "installed_executable_missing", "service_install_failed",        "server_config_failed",
        "approve_mode_failed",          "service_start_failed",          "helper_state_unknown",
    };
    if (exitCode >= 2001 && exitCode <= 2009)
        return kCodes[exitCode - 2001];
    return "prepare_failed";
}

std::u16string ReadManifestValue(HostPlatform& platform, const std::u16string& manifestPath,
                                 std::u16string_view key) {
    std::u16string value =
        platform.readProfileString(manifestPath, std::u16string(kManifestSection), std::u16string(key));
    if (value.size() > 65535)
        value.resize(65535);
    return value;
}

bool RunElevatedPreparation(HostPlatform& platform, ManifestNameSource& names,
                            const ElevatedPreparationRequest& request, bool& cancelled,
                            std::string* failure) {
    cancelled = false;
    if (!IsValidPreparationRequest(request)) {
        elevatedPreparationFail(failure, "Invalid RustDesk preparation parameters");
        return false;
    }
    const std::u16string temp = platform.tempFolder();
    if (temp.empty()) {
        elevatedPreparationFail(failure, "Unable to locate temporary directory");
        return false;
    }
    const std::u16string manifest = elevatedPreparationJoin(
        temp, u"tarno-rustdesk-" + elevatedPreparationDecimal(platform.currentProcessId()) + u'-' +
                  elevatedPreparationDecimal(platform.tickCountMs()) + u'-' +
                  elevatedPreparationDecimal(names.next()) + u".ini");
    if (!platform.createOwnerOnlyFile(manifest)) {
        elevatedPreparationFail(failure, "Unable to create secure operation manifest");
        return false;
    }
    const std::u16string section(kManifestSection);
    const std::array<std::pair<std::u16string, std::u16string>, 9> entries{{
        {u"schema", u"1"},
        {u"installer_path", request.installerPath},
        {u"client_version", Utf8ToWide(request.clientVersion)},
        {u"sha256", Utf8ToWide(request.sha256)},
        {u"signer_subject", request.signerSubject},
        {u"id_server", Utf8ToWide(request.idServer)},
        {u"relay_server", Utf8ToWide(request.relayServer)},
        {u"public_key", Utf8ToWide(request.publicKey)},
        {u"approve_mode", u"click"},
    }};
    for (const auto& [key, value] : entries) {
        if (!platform.writeProfileString(manifest, section, key, value)) {
            platform.deleteFile(manifest);
            elevatedPreparationFail(failure, "Unable to create elevated operation manifest");
            return false;
        }
    }
    const std::u16string parameters = std::u16string(kHelperSwitch) + u' ' + QuoteArgument(manifest);
    HostPlatform::ElevatedStart started = platform.startElevated(platform.ownExecutablePath(), parameters);
    if (!started.process) {
        platform.deleteFile(manifest);
        if (started.error == kPreparationErrorCancelled) {
            cancelled = true;
            elevatedPreparationFail(failure, "User cancelled administrator approval");
        } else {
            elevatedPreparationFail(failure, "Unable to start elevated RustDesk preparation");
        }
        return false;
    }
    std::uint32_t waitError = 0;
    const ElevatedProcess::Wait wait = started.process->wait(kPreparationHelperTimeoutMs, waitError);
    if (wait != ElevatedProcess::Wait::Signalled) {
        const bool timedOut = wait == ElevatedProcess::Wait::TimedOut;
        started.process->terminate(timedOut ? kPreparationErrorTimeout : waitError);
        std::uint32_t ignored = 0;
        // A helper that does not end may still be installing: its outcome is unknown, and
        // its mutex keeps a retry from starting a second installation meanwhile.
        const bool ended =
            started.process->wait(kPreparationTerminateWaitMs, ignored) == ElevatedProcess::Wait::Signalled;
        started.process.reset();
        platform.deleteFile(manifest);
        elevatedPreparationFail(failure, !ended     ? "helper_state_unknown"
                                         : timedOut ? "helper_timeout"
                                                    : "prepare_failed");
        return false;
    }
    const std::uint32_t exitCode = started.process->exitCode().value_or(kPreparationUnreadableExitCode);
    started.process.reset();
    platform.deleteFile(manifest);
    if (exitCode == 0)
        return true;
    elevatedPreparationFail(failure, HelperExitCodeToErrorCode(exitCode));
    return false;
}
