// The demo server of ./dev run: the fixture server with the seeded demo data.
//   demo_server [--port-file FILE] [--data DIR]
#include "demo_board_routes.h"
#include "demo_data_path.h"
#include "demo_event_stream_routes.h"
#include "demo_routes.h"
#include "fake_mes_server.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <csignal>
#include <cstdio>

namespace {
volatile std::sig_atomic_t demoServerStop = 0;
void demoServerOnSignal(int) {
    demoServerStop = 1;
}
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QString portFile;
    QString dataFolder = demoDataPath(QStringLiteral(TARNO_DEMO_DATA_DIR));
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == u"--port-file")
            portFile = args[++i];
        else if (args[i] == u"--data")
            dataFolder = QFileInfo(args[++i]).absoluteFilePath();
    }
    FakeMesServer server;
    const DemoTagShelfMove moveTagShelves = installDemoRoutes(server, dataFolder);
    auto publish = installDemoEventStreamRoutes(server, &app);
    installDemoBoardRoutes(server, QStringLiteral(TARNO_DEMO_STOCK_DATA), publish, &app, moveTagShelves);
    std::printf("demo_server: listening at %s\n", qPrintable(server.baseUrl()));
    std::fflush(stdout);
    if (!portFile.isEmpty()) {
        QFile f(portFile);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(server.baseUrl().toUtf8());
    }
    std::signal(SIGINT, demoServerOnSignal);
    std::signal(SIGTERM, demoServerOnSignal);
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (demoServerStop)
            app.quit();
    });
    timer.start(100);
    return app.exec();
}
