#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QApplication;
class HostPlatform;
class RawInputPlatform;

// The operating-system services the host's channels use.
struct HostServices {
    std::shared_ptr<HostPlatform> platform;
    std::shared_ptr<RawInputPlatform> rawInput;
};

// The services of this machine: Win32 on Windows, the stand-ins elsewhere.
HostServices defaultHostServices();

// The host's start path: create the hidden main window, load the app from the data
// folder, hand it the window and the two channels, and run the event loop until the
// window is destroyed. Returns the process exit code.
int runTarnoHost(QApplication& application, const QStringList& appArguments, const QString& dataFolder,
                 HostServices services = defaultHostServices());

// The elevated helper mode: exactly "--remote-support-helper" and a manifest path, byte
// for byte. Returns the helper's exit code, or nullopt for the ordinary mode.
std::optional<int> runHostHelperMode(int argc, char** argv, HostPlatform& platform);
