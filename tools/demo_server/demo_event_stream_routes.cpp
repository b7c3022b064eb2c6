#include "demo_event_stream_routes.h"

#include "fake_mes_server.h"
#include "utils/json_writer.h"

#include <QObject>
#include <QTimer>

namespace {

QByteArray demoEventStreamControlFrame(const QString& connectionId, const JsonObject& revisions) {
    JsonObject data;
    if (!connectionId.isEmpty())
        data.insert(QStringLiteral("connectionId"), connectionId);
    data.insert(QStringLiteral("schemaVersion"), 1);
    data.insert(QStringLiteral("revisionAvailable"), true);
    data.insert(QStringLiteral("revisions"), revisions);
    return JsonWriter::writeUtf8(JsonValue(data));
}

}  // namespace

std::function<void(const QString&, const QString&, const JsonObject&)> installDemoEventStreamRoutes(
    FakeMesServer& server, QObject* owner) {
    auto channel = server.eventStream(QStringLiteral("application/g/event_stream.ajax"));
    server.route(QStringLiteral("application/g/event_stream/close.ajax"),
                 [](const RecordedRequest&) { return FakeReply::success(); });

    auto* timer = new QTimer(owner);
    timer->setInterval(500);
    auto seen = std::make_shared<int>(0);
    auto sinceHeartbeat = std::make_shared<int>(0);
    // Each topic's last revision; the hello lists them so a new connection continues from there.
    auto revisions = std::make_shared<JsonObject>();
    QObject::connect(timer, &QTimer::timeout, [channel, seen, sinceHeartbeat, revisions] {
        const int connections = channel->connectionCount();
        if (connections != *seen) {
            *seen = connections;
            *sinceHeartbeat = 0;
            channel->pushEvent("system.hello", demoEventStreamControlFrame(
                                                   QStringLiteral("demo-%1").arg(connections), *revisions));
            return;
        }
        // Frames wait for the next connection while none is open: send none then.
        if (channel->isConnected() && ++*sinceHeartbeat >= 60) {
            *sinceHeartbeat = 0;
            channel->pushEvent("system.heartbeat", demoEventStreamControlFrame(QString(), *revisions));
        }
    });
    timer->start();
    return [channel, revisions](const QString& topic, const QString& eventType, const JsonObject& scope) {
        const JsonValue* last = revisions->find(topic);
        const qint64 revision = (last && last->isNumber() ? last->toNumber().text().toLongLong() : 0) + 1;
        revisions->insert(topic, JsonValue(revision));
        JsonObject data;
        data.insert(QStringLiteral("schemaVersion"), 1);
        data.insert(QStringLiteral("topic"), JsonValue(topic));
        data.insert(QStringLiteral("revision"), JsonValue(revision));
        data.insert(QStringLiteral("eventType"), JsonValue(eventType));
        data.insert(QStringLiteral("scope"), JsonValue(scope));
        channel->pushEvent("business.event", JsonWriter::writeUtf8(JsonValue(data)));
    };
}
