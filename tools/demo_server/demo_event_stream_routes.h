#pragma once

class FakeMesServer;
class QObject;

// The server event stream of the demo: a hello on every new connection and a heartbeat
// every 30 s while one is open, plus the close call. Its timer is a child of `owner`.
void installDemoEventStreamRoutes(FakeMesServer& server, QObject* owner);
