#include "host_runner.h"

#include <QApplication>
#include <QDir>

int main(int argc, char** argv) {
    // The elevated helper runs alone: no window, no app.
    HostServices services = defaultHostServices();
    if (const std::optional<int> helperExit = runHostHelperMode(argc, argv, *services.platform))
        return *helperExit;
    QApplication application(argc, argv);
    QStringList arguments = application.arguments();
    arguments.removeFirst();
    const QString dataFolder = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data"));
    return runTarnoHost(application, arguments, dataFolder, std::move(services));
}
