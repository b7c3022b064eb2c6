#pragma once

#include "services/sse/sse_transport.h"
#include "utils/json_value.h"
#include "utils/json_writer.h"

#include <QCoroFuture>
#include <QFuture>
#include <QList>
#include <QPromise>
#include <deque>
#include <memory>
#include <variant>

// An open stream that the test drives by hand.
class FakeSseConnection final : public SseTransportConnection {
public:
    void start() override { started = true; }
    QCoro::Task<> close() override {
        closed = true;
        co_return;
    }
    void push(const QByteArray& bytes) { Q_EMIT received(bytes); }
    void end(const QString& error = {}) { Q_EMIT ended(error); }

    bool started = false;
    bool closed = false;
};

// A transport whose connect attempts the test answers: scripted answers are used at
// once, otherwise the attempt waits until answered. Every call is recorded.
class FakeSseTransport final : public SseTransport {
public:
    using Answer = std::variant<std::shared_ptr<FakeSseConnection>, std::exception_ptr>;

    struct Attempt {
        QPromise<void> promise;
        std::optional<Answer> answer;
        bool done = false;
    };

    struct CloseCall {
        QString connectionId;
        qint64 tenantId = 0;
    };

    QCoro::Task<std::shared_ptr<SseTransportConnection>> connect() override {
        ++connectCount;
        auto attempt = std::make_shared<Attempt>();
        attempt->promise.start();
        if (!script.empty()) {
            attempt->answer = std::move(script.front());
            script.pop_front();
            attempt->done = true;
            attempt->promise.finish();
        } else {
            pending = attempt;
        }
        co_await attempt->promise.future();
        if (pending == attempt)
            pending.reset();
        if (auto* failure = std::get_if<std::exception_ptr>(&*attempt->answer))
            std::rethrow_exception(*failure);
        auto connection = std::get<std::shared_ptr<FakeSseConnection>>(*attempt->answer);
        connections.append(connection);
        co_return connection;
    }

    QCoro::Task<> closeServerConnection(QString connectionId, qint64 tenantId) override {
        closeCalls.append({connectionId, tenantId});
        if (closeFailure)
            std::rethrow_exception(closeFailure);
        co_return;
    }

    QCoro::Task<> cancelPendingConnect() override {
        ++cancelCount;
        if (pending && !pending->done && !ignoreCancel)
            answerPending(std::make_exception_ptr(
                SseTransportException(SseConnectFailureKind::retryable, std::nullopt,
                                      QStringLiteral("SSE connection attempt cancelled"))));
        co_return;
    }

    // Answers the waiting attempt (its caller resumes on the next turn of the event loop).
    void answerPending(Answer answer) {
        auto attempt = pending;
        if (!attempt || attempt->done)
            return;
        attempt->answer = std::move(answer);
        attempt->done = true;
        attempt->promise.finish();
    }

    std::shared_ptr<FakeSseConnection> newConnection() {
        return makeSseTransportConnection<FakeSseConnection>();
    }
    // Queues a connection for the next connect and returns it.
    std::shared_ptr<FakeSseConnection> willConnect() {
        auto c = newConnection();
        script.emplace_back(c);
        return c;
    }
    void willFail(SseConnectFailureKind kind, std::optional<int> status = std::nullopt,
                  const QString& message = QStringLiteral("Unexpected SSE response")) {
        script.emplace_back(std::make_exception_ptr(SseTransportException(kind, status, message)));
    }
    void willThrow(std::exception_ptr error) { script.emplace_back(std::move(error)); }
    std::shared_ptr<FakeSseConnection> lastConnection() const {
        return connections.isEmpty() ? nullptr : connections.last();
    }

    std::deque<Answer> script;
    std::shared_ptr<Attempt> pending;
    QList<std::shared_ptr<FakeSseConnection>> connections;
    QList<CloseCall> closeCalls;
    int connectCount = 0;
    bool ignoreCancel = false;
    std::exception_ptr closeFailure;  // what the server-side close throws, if anything
    int cancelCount = 0;
};

// Frame builders.
inline QByteArray sseFrameBytes(const QByteArray& event, const JsonValue& data) {
    return "event: " + event + "\ndata: " + JsonWriter::writeUtf8(data) + "\n\n";
}

inline QByteArray sseHello(const JsonObject& revisions,
                           const QString& connectionId = QStringLiteral("conn-1")) {
    JsonObject o;
    o.insert(QStringLiteral("connectionId"), connectionId);
    o.insert(QStringLiteral("schemaVersion"), 1);
    o.insert(QStringLiteral("revisionAvailable"), true);
    o.insert(QStringLiteral("revisions"), revisions);
    return sseFrameBytes("system.hello", JsonValue(o));
}

inline QByteArray sseHeartbeat(const JsonObject& revisions) {
    JsonObject o;
    o.insert(QStringLiteral("schemaVersion"), 1);
    o.insert(QStringLiteral("revisions"), revisions);
    return sseFrameBytes("system.heartbeat", JsonValue(o));
}

inline JsonObject sseBusinessData(const QString& topic, const JsonValue& revision, const QString& eventType) {
    JsonObject o;
    o.insert(QStringLiteral("topic"), topic);
    o.insert(QStringLiteral("revision"), revision);
    o.insert(QStringLiteral("eventType"), eventType);
    o.insert(QStringLiteral("schemaVersion"), 1);
    o.insert(QStringLiteral("scope"), JsonObject());
    o.insert(QStringLiteral("occurredAt"), QStringLiteral("2026-01-01T08:00:00+08:00"));
    return o;
}

inline QByteArray sseBusiness(const QString& topic, qint64 revision, const QString& eventType) {
    return sseFrameBytes("business.event", JsonValue(sseBusinessData(topic, JsonValue(revision), eventType)));
}
