#pragma once

#include <QString>
#include <functional>

class FakeMesServer;
class JsonObject;
class QObject;

// The server event stream of the demo: a hello (with each topic's last revision) on every
// new connection and a heartbeat every 30 s while one is open, plus the close call. Its
// timer is a child of `owner`. Answers the publisher of business events (topic, event
// type, scope), each one revision above the topic's last; call it on `owner`'s thread.
std::function<void(const QString&, const QString&, const JsonObject&)> installDemoEventStreamRoutes(
    FakeMesServer& server, QObject* owner);
