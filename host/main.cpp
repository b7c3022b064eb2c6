#include "host_runner.h"

#include <QApplication>
#include <QDir>

#if defined(_WIN32)
#include "platform/win32/win32_window_support.h"
#endif

int main(int argc, char** argv) {
    // The elevated helper runs alone: no window, no app.
    HostServices services = defaultHostServices();
    if (const std::optional<int> helperExit = runHostHelperMode(argc, argv, *services.platform))
        return *helperExit;
#if defined(_WIN32)
    // A GUI program: the parent's console when started from one, a new one under a debugger.
    AttachHostConsole();
#endif
    QApplication application(argc, argv);
    QStringList arguments = application.arguments();
    arguments.removeFirst();
    const QString dataFolder = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data"));
    return runTarnoHost(application, arguments, dataFolder, std::move(services));
}
