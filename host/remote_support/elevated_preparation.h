#pragma once

// Preparing the remote-desktop tool with administrator rights: the request rules both
// processes apply, the helper manifest they share, and the start of the elevated helper.

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

class HostPlatform;

struct ElevatedPreparationRequest {
    std::u16string installerPath;
    std::string clientVersion;
    std::string sha256;
    std::u16string signerSubject;
    std::string idServer;
    std::string relayServer;
    std::string publicKey;
    std::string approveMode;
};

inline constexpr std::u16string_view kHelperSwitch = u"--remote-support-helper";
inline constexpr std::u16string_view kManifestSection = u"remote_support";

// Exactly 64 hexadecimal digits, either case.
bool IsSha256Hex(std::string_view text);
// At most maxLength bytes, empty only when allowed, no byte below 0x20 nor 0x7F.
bool IsPrintableText(std::string_view text, std::size_t maxLength, bool allowEmpty);
bool IsPrintableWide(std::u16string_view text, std::size_t maxLength, bool allowEmpty);
// The request rules in their fixed order; the helper applies them to the manifest again.
bool IsValidPreparationRequest(const ElevatedPreparationRequest& request);
// "helper_invalid_parameters" for 2001 … "service_start_failed" for 2008, else "prepare_failed".
std::string HelperExitCodeToErrorCode(std::uint32_t exitCode);
std::u16string ReadManifestValue(HostPlatform& platform, const std::u16string& manifestPath,
                                 std::u16string_view key);

// Manifest names of one host process: two preparations in the same millisecond still differ.
class ManifestNameSource {
public:
    std::uint64_t next() { return _counter.fetch_add(1) + 1; }

private:
    std::atomic<std::uint64_t> _counter{0};
};

// Writes the manifest, starts the elevated helper, waits for it and removes the manifest.
// True when the helper succeeded; otherwise cancelled tells a declined prompt and failure
// holds an error code or sentence.
bool RunElevatedPreparation(HostPlatform& platform, ManifestNameSource& names,
                            const ElevatedPreparationRequest& request, bool& cancelled, std::string* failure);
