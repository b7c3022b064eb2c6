#pragma once

#include "utils/json_value.h"

struct TestTlsIdentity;

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

// One field or file of a multipart/form-data request.
struct RecordedPart {
    QString name;
    QString fileName;
    QByteArray contentType;
    QByteArray content;
};

// One request as the server received it.
struct RecordedRequest {
    QString method;
    QString path;  // below the base path, e.g. "application/g/login.ajax"
    QList<std::pair<QString, QString>> query;
    QString rawQuery;                                  // the query as sent, not decoded
    QList<std::pair<QByteArray, QByteArray>> headers;  // names in lower case, in arrival order
    QByteArray body;                                   // empty for multipart/form-data: see parts
    QList<RecordedPart> parts;                         // the fields and files of a multipart/form-data body

    QString queryValue(const QString& key) const;
    QByteArray header(const QByteArray& name) const;  // case-insensitive
    bool hasHeader(const QByteArray& name) const;
    JsonValue json() const;  // the body read as JSON
};

struct FakeReply {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json;charset=UTF-8";
    QList<std::pair<QByteArray, QByteArray>> headers;

    static FakeReply json(const JsonValue& value, int status = 200);
    // The server's reply envelope: success, message, errorCode, result.
    static FakeReply envelope(bool success, const JsonValue& result = {}, const QString& message = {},
                              std::optional<int> errorCode = std::nullopt, int status = 200);
    static FakeReply success(const JsonValue& result = {}, const QString& message = {});
    static FakeReply failure(const QString& message, std::optional<int> errorCode = std::nullopt);
    // The server's own statuses: 297 no right, 298 session over, 299 business error.
    static FakeReply noRight(const QString& message = QStringLiteral("无权限"));
    static FakeReply sessionOver(const QString& message = QStringLiteral("登录已过期"),
                                 std::optional<int> errorCode = std::nullopt);
    static FakeReply businessError(const QString& message, std::optional<int> errorCode = std::nullopt);
    static FakeReply text(int status, const QByteArray& body, const QByteArray& contentType = "text/plain");
    FakeReply& withHeader(const QByteArray& name, const QByteArray& value);
};

using FakeHandler = std::function<FakeReply(const RecordedRequest&)>;

// An event-stream (text/event-stream) route. Frames pushed by the test reach the
// open connection; frames pushed while none is open wait for the next one.
class EventStreamChannel {
public:
    EventStreamChannel();
    ~EventStreamChannel();

    // Raw bytes, sent as they are.
    void push(const QByteArray& bytes);
    // One frame: "event:", "id:" when given, one "data:" line per line of data, blank line.
    void pushEvent(const QByteArray& event, const QByteArray& data, const QByteArray& id = {});
    // Holds frames back (the connection stays open and silent) until resumed.
    void stall(bool stalled = true);
    // Breaks the open connection without a proper end.
    void cut();
    // Ends the open connection properly.
    void finish();
    int connectionCount() const;  // connections opened so far
    bool isConnected() const;
    void setReplyHeaders(QList<std::pair<QByteArray, QByteArray>> headers);

    struct State;
    std::shared_ptr<State> state() const { return _state; }

private:
    std::shared_ptr<State> _state;
};

// The manufacturing server of the tests: cpp-httplib on 127.0.0.1 with a free port
// in its own thread. Routes are set per test; every request is recorded.
class FakeMesServer {
public:
    explicit FakeMesServer(QString basePath = QStringLiteral("/kyv-qum-webapi/"));
    // The same server over TLS with the given identity; clients trust its authority.
    explicit FakeMesServer(const TestTlsIdentity& tls, QString basePath = QStringLiteral("/kyv-qum-webapi/"));
    ~FakeMesServer();
    FakeMesServer(const FakeMesServer&) = delete;
    FakeMesServer& operator=(const FakeMesServer&) = delete;

    int port() const;
    // "http://127.0.0.1:<port>/kyv-qum-webapi/" ("https://" over TLS)
    QString baseUrl() const;

    // Paths are below the base path ("application/g/login.ajax"); a route answers any method
    // unless one is given.
    void route(const QString& path, FakeHandler handler);
    void route(const QString& method, const QString& path, FakeHandler handler);
    void routeJson(const QString& path, const JsonValue& value);
    void routeSuccess(const QString& path, const JsonValue& result = {});
    // The handler that now answers any method on the path, if any: a later route can hand on
    // what it does not know to the one it replaces.
    FakeHandler handler(const QString& path) const;
    std::shared_ptr<EventStreamChannel> eventStream(const QString& path);
    // Answers requests no route matches (404 when unset).
    void setFallback(FakeHandler handler);

    QList<RecordedRequest> requests() const;
    QList<RecordedRequest> requests(const QString& path) const;
    std::optional<RecordedRequest> lastRequest(const QString& path) const;
    int requestCount(const QString& path) const;
    void clearRequests();

    class Impl;

private:
    std::unique_ptr<Impl> _impl;
};
