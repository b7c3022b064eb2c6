#include "host_runner.h"

#include "app/host_channel.h"
#include "app/main.h"

#include <QApplication>
#include <QDir>
#include <QLibrary>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <cstdio>

namespace {

// Until the host's native services exist, a channel's messages from the app have nowhere to go.
class HostRunnerChannel final : public HostChannel {
public:
    explicit HostRunnerChannel(QString name) : _name(std::move(name)) {}
    QString name() const override { return _name; }
    void sendToHost(const QByteArray&) override {}

private:
    QString _name;
};

}  // namespace

int runTarnoHost(QApplication& application, const QStringList& appArguments, const QString& dataFolder) {
    QPointer<QWidget> window = new QWidget(nullptr, Qt::Window);
    window->setObjectName(QStringLiteral("TarnoMainWindow"));
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setGeometry(10, 10, 1920, 1080);
    window->winId();  // creates the native window now, while it stays hidden
    if (!window->windowHandle()) {
        std::fprintf(stderr, "Tarno_Host: the main window could not be created\n");
        delete window;
        return 1;
    }

    QLibrary library(QDir(dataFolder).filePath(QStringLiteral("app")));
    auto entry = reinterpret_cast<TarnoAppMainFunction>(library.resolve("tarno_app_main"));
    if (!entry) {
        std::fprintf(stderr, "Tarno_Host: cannot load the app: %s\n", library.errorString().toLocal8Bit().constData());
        delete window;
        return 1;
    }

    HostRunnerChannel rawInput(QStringLiteral("app.channel.biz_tag_raw_input"));
    HostRunnerChannel remoteSupport(QStringLiteral("app.channel.remote_support"));
    TarnoHostContext context;
    context.window = window;
    context.arguments = appArguments;
    context.channels = {&rawInput, &remoteSupport};

    QObject::connect(window, &QObject::destroyed, &application, &QCoreApplication::quit);
    application.setQuitOnLastWindowClosed(false);
    if (entry(&context) != 0) {
        std::fprintf(stderr, "Tarno_Host: the app failed to start\n");
        delete window;
        return 1;
    }
    application.exec();
    delete window;  // when the loop ended for another reason
    return 0;
}
