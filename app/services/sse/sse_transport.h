#pragma once

#include "utils/enum_table.h"

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QString>
#include <exception>
#include <memory>
#include <optional>

enum class SseConnectFailureKind {
    retryable,               // try again later
    authenticationRequired,  // the server session is gone; sign in again
    forbidden,               // the user may not open the stream; do not retry
};
const EnumTable<SseConnectFailureKind>& sseConnectFailureKinds();

// A classified failure to open the event stream.
class SseTransportException : public std::exception {
public:
    SseTransportException(SseConnectFailureKind kind, std::optional<int> statusCode, QString message);

    SseConnectFailureKind kind() const { return _kind; }
    std::optional<int> statusCode() const { return _statusCode; }
    const QString& message() const { return _message; }
    // "SseTransportException(SseConnectFailureKind.retryable, 200, message)"
    QString toString() const;
    const char* what() const noexcept override { return _what.constData(); }

private:
    SseConnectFailureKind _kind;
    std::optional<int> _statusCode;
    QString _message;
    QByteArray _what;
};

// One open event stream. The reply body arrives through received() as it comes in,
// then ended() once. Nothing is delivered before start(); bytes that came with the
// reply head are delivered first, on a later turn of the event loop.
class SseTransportConnection : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void start() = 0;
    // Aborts the reply; ended() may follow or not.
    virtual QCoro::Task<> close() = 0;

Q_SIGNALS:
    void received(const QByteArray& chunk);
    // A null error: the server ended the reply properly.
    void ended(const QString& error);
};

// Connections are released with deleteLater(): a connection may be dropped by a
// slot of its own signal.
template <class T, class... Args>
std::shared_ptr<T> makeSseTransportConnection(Args&&... args) {
    return std::shared_ptr<T>(new T(std::forward<Args>(args)...), [](T* c) { c->deleteLater(); });
}

// What the event manager needs of the event-stream transport.
class SseTransport {
public:
    virtual ~SseTransport() = default;
    // Opens the stream; fails with SseTransportException for every classified failure.
    virtual QCoro::Task<std::shared_ptr<SseTransportConnection>> connect() = 0;
    // Tells the server that a connection is abandoned.
    virtual QCoro::Task<> closeServerConnection(QString connectionId, qint64 tenantId) = 0;
    // Aborts a connect that is still waiting for the reply head. Never fails.
    virtual QCoro::Task<> cancelPendingConnect() = 0;
};
