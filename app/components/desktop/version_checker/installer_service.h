#pragma once

#include <QCoroTask>
#include <QString>

// How a run of a downloaded installer ended.
struct InstallerLaunch {
    enum class Outcome {
        finished,            // verified, started with "/SILENT" and ended
        verificationFailed,  // no valid signature of the expected publisher: not started, deleted
        startFailed,         // verified, but the process could not be started
        missing,             // no file at the path
    };
    Outcome outcome = Outcome::missing;
    QString error;
};

// The operating system's part of installing an update: Authenticode verification of the
// file against the expected publisher and starting it, with the file held open (nobody may
// change or replace it) from the check until the process has ended. On Windows the host
// serves it through WinVerifyTrust and CreateProcess; elsewhere a stand-in behaves alike.
class InstallerService {
public:
    virtual ~InstallerService() = default;
    virtual QCoro::Task<InstallerLaunch> verifyAndRun(QString path, QString publisherSubject) = 0;
    // Shows the folder in the system's file manager (Explorer on Windows).
    virtual void openFolder(QString folder) = 0;
};
