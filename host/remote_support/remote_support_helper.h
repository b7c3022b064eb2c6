#pragma once

// The elevated helper mode of the host program: installs the remote-desktop tool from a
// verified installer, makes sure its service runs and sets its server options, as the
// helper manifest asks. Its exit code is all it reports.

#include <cstdint>
#include <string>

class HostPlatform;

enum HelperExitCode : int {
    kHelperSuccess = 0,
    kHelperInvalidParameters = 2001,
    kHelperInstallerVerificationFailed = 2002,
    kHelperInstallerExecutionFailed = 2003,
    kHelperExecutableMissing = 2004,
    kHelperServiceInstallFailed = 2005,
    kHelperServerConfigFailed = 2006,
    kHelperApproveModeFailed = 2007,
    kHelperServiceStartFailed = 2008,
    // Another helper still runs: what it does to the installation is not known.
    kHelperAlreadyRunning = 2009,
};

int RunRemoteSupportHelper(HostPlatform& platform, const std::u16string& manifestPath);
// Sets one option of the installed tool and reads it back; true when it reads back equal.
bool SetToolOption(HostPlatform& platform, const std::u16string& executable, const std::u16string& name,
                   const std::u16string& value);
