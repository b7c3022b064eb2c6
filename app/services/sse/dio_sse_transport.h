#pragma once

#include "dao/http_cancel_token.h"
#include "services/sse/sse_transport.h"

#include <QString>
#include <memory>
#include <optional>

class HttpByteStream;
class HttpClient;

// The event stream over the event-stream HTTP client (AppDio::createSseDio): that client
// brings the base URL, the cookie session, the stream headers and the tenant header.
class DioSseTransport final : public SseTransport {
public:
    static const QString defaultStreamPath;  // "application/g/event_stream.ajax"
    static const QString defaultClosePath;   // "application/g/event_stream/close.ajax"
    static constexpr std::chrono::seconds closeTimeout{2};
    // The body of a refused reply is read only this far; it is needed for its error code.
    static constexpr qsizetype maxFailureBodyBytes = 1048576;

    explicit DioSseTransport(std::unique_ptr<HttpClient> client, QString streamPath = defaultStreamPath,
                             QString closePath = defaultClosePath);
    ~DioSseTransport() override;

    QCoro::Task<std::shared_ptr<SseTransportConnection>> connect() override;
    QCoro::Task<> closeServerConnection(QString connectionId, qint64 tenantId) override;
    QCoro::Task<> cancelPendingConnect() override;

    HttpClient& client() const { return *_client; }
    bool hasPendingConnect() const { return _pendingConnectToken.has_value(); }

    // True for the server's answer to an ended login: 298 with the error code 103.
    static bool isExpiredSession(int status, const QString& body);

private:
    void clearPendingConnect(const HttpCancelToken& token);

    std::unique_ptr<HttpClient> _client;
    QString _streamPath;
    QString _closePath;
    std::optional<HttpCancelToken> _pendingConnectToken;
};

// One open stream: the reply body as it arrives, and the token that aborts it.
class DioSseTransportConnection final : public SseTransportConnection {
    Q_OBJECT
public:
    DioSseTransportConnection(std::shared_ptr<HttpByteStream> stream, HttpCancelToken token);
    ~DioSseTransportConnection() override;

    void start() override;
    QCoro::Task<> close() override;

private:
    void drain();

    std::shared_ptr<HttpByteStream> _stream;
    HttpCancelToken _token;
    bool _started = false;
    bool _ended = false;
};
