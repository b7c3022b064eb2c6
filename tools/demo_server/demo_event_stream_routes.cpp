#include "demo_event_stream_routes.h"

#include "fake_mes_server.h"
#include "utils/json_writer.h"

#include <QObject>
#include <QTimer>

namespace {

QByteArray demoEventStreamControlFrame(const QString& connectionId) {
    JsonObject data;
    if (!connectionId.isEmpty())
        data.insert(QStringLiteral("connectionId"), connectionId);
    data.insert(QStringLiteral("schemaVersion"), 1);
    data.insert(QStringLiteral("revisionAvailable"), true);
    data.insert(QStringLiteral("revisions"), JsonObject());
    return JsonWriter::writeUtf8(JsonValue(data));
}

}  // namespace

void installDemoEventStreamRoutes(FakeMesServer& server, QObject* owner) {
    auto channel = server.eventStream(QStringLiteral("application/g/event_stream.ajax"));
    server.route(QStringLiteral("application/g/event_stream/close.ajax"),
                 [](const RecordedRequest&) { return FakeReply::success(); });

    auto* timer = new QTimer(owner);
    timer->setInterval(500);
    auto seen = std::make_shared<int>(0);
    auto sinceHeartbeat = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [channel, seen, sinceHeartbeat] {
        const int connections = channel->connectionCount();
        if (connections != *seen) {
            *seen = connections;
            *sinceHeartbeat = 0;
            channel->pushEvent("system.hello",
                               demoEventStreamControlFrame(QStringLiteral("demo-%1").arg(connections)));
            return;
        }
        // Frames wait for the next connection while none is open: send none then.
        if (channel->isConnected() && ++*sinceHeartbeat >= 60) {
            *sinceHeartbeat = 0;
            channel->pushEvent("system.heartbeat", demoEventStreamControlFrame(QString()));
        }
    });
    timer->start();
}
