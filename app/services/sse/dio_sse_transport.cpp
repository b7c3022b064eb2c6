#include "services/sse/dio_sse_transport.h"

#include "dao/http_byte_stream.h"
#include "dao/http_client.h"
#include "dao/http_exception.h"
#include "dao/session_error_code.h"
#include "utils/app_clock.h"
#include "utils/json_reader.h"

#include <QPointer>

namespace {

// Every status that is there and below 600 is a reply, so 401, 403 and 298 can be told apart.
bool dioSseTransportAcceptsStatus(int status) {
    return status > 0 && status < 600;
}

SseTransportException dioSseTransportClassify(std::optional<int> status, const QString& fallbackMessage) {
    if (status == 401)
        return SseTransportException(SseConnectFailureKind::authenticationRequired, status,
                                     QStringLiteral("SSE authentication expired"));
    if (status == 403)
        return SseTransportException(SseConnectFailureKind::forbidden, status,
                                     QStringLiteral("SSE access forbidden"));
    return SseTransportException(SseConnectFailureKind::retryable, status, fallbackMessage);
}

}  // namespace

const QString DioSseTransport::defaultStreamPath = QStringLiteral("application/g/event_stream.ajax");
const QString DioSseTransport::defaultClosePath = QStringLiteral("application/g/event_stream/close.ajax");

DioSseTransport::DioSseTransport(std::unique_ptr<HttpClient> client, QString streamPath, QString closePath)
    : _client(std::move(client)), _streamPath(std::move(streamPath)), _closePath(std::move(closePath)) {}

DioSseTransport::~DioSseTransport() = default;

bool DioSseTransport::isExpiredSession(int status, const QString& body) {
    if (status != 298 || body.isEmpty())
        return false;
    try {
        return isSessionOverErrorCode(JsonReader::parse(QStringView(body)));
    } catch (const std::exception&) {
        return false;
    }
}

QCoro::Task<std::shared_ptr<SseTransportConnection>> DioSseTransport::connect() {
    HttpCancelToken token;
    _pendingConnectToken = token;
    std::exception_ptr failure;
    try {
        HttpRequestOptions options;
        options.responseType = HttpResponseType::stream;
        options.cancelToken = token;
        options.validateStatus = dioSseTransportAcceptsStatus;
        HttpResponse response = co_await _client->get(_streamPath, std::move(options));

        if (response.statusCode == 200 && response.stream) {
            const QString contentType = response.header(QStringLiteral("content-type"));
            if (!contentType.isNull() && contentType.contains(QLatin1String("text/event-stream"))) {
                auto connection =
                    makeSseTransportConnection<DioSseTransportConnection>(response.stream, token);
                clearPendingConnect(token);
                co_return connection;
            }
            token.cancel(QStringLiteral("Invalid SSE content type"));
            throw SseTransportException(SseConnectFailureKind::retryable, 200,
                                        QStringLiteral("SSE response is not text/event-stream"));
        }

        // Any other reply: read its body (as far as needed) and classify it.
        QByteArray body;
        if (response.stream) {
            while (std::optional<QByteArray> chunk = co_await response.stream->next()) {
                body += *chunk;
                if (body.size() > maxFailureBodyBytes) {
                    token.cancel(QStringLiteral("SSE connection attempt cancelled"));
                    break;
                }
            }
        } else {
            body = response.bytes;
        }
        const QString text = QString::fromUtf8(body);  // malformed sequences are replaced
        const int status = response.statusCode;
        if (status == 401 || isExpiredSession(status, text))
            throw SseTransportException(SseConnectFailureKind::authenticationRequired, status,
                                        QStringLiteral("SSE authentication expired"));
        if (status == 403)
            throw SseTransportException(SseConnectFailureKind::forbidden, status,
                                        QStringLiteral("SSE access forbidden"));
        throw SseTransportException(SseConnectFailureKind::retryable, status,
                                    QStringLiteral("Unexpected SSE response"));
    } catch (const SseTransportException&) {
        failure = std::current_exception();
    } catch (const HttpException& e) {
        failure = std::make_exception_ptr(dioSseTransportClassify(
            e.statusCode(), e.message().isEmpty() ? QStringLiteral("SSE connection failed") : e.message()));
    } catch (...) {
        failure = std::current_exception();
    }
    clearPendingConnect(token);
    std::rethrow_exception(failure);
}

QCoro::Task<> DioSseTransport::closeServerConnection(QString connectionId, qint64 tenantId) {
    HttpCancelToken token;
    // A slow server must not hold the abandoned connection's close for long.
    std::unique_ptr<AppTimer> timer = _client->clock().singleShot(closeTimeout, [token]() mutable {
        if (!token.isCancelled())
            token.cancel(QStringLiteral("SSE server close timed out"));
    });
    HttpRequestOptions options;
    options.responseType = HttpResponseType::json;
    options.cancelToken = token;
    options.headers.set(QStringLiteral("Accept"), QStringLiteral("application/json"));
    options.headers.set(QStringLiteral("X-SSE-Connection-Id"), connectionId);
    // The tenant of the abandoned connection, even when the app has switched since.
    options.extra.insert(QStringLiteral("sseTenantOverride"), QVariant::fromValue<qlonglong>(tenantId));
    try {
        co_await _client->post(_closePath, std::move(options));
    } catch (...) {
        timer->cancel();
        throw;
    }
    timer->cancel();
}

void DioSseTransport::clearPendingConnect(const HttpCancelToken& token) {
    if (_pendingConnectToken && *_pendingConnectToken == token)
        _pendingConnectToken.reset();
}

QCoro::Task<> DioSseTransport::cancelPendingConnect() {
    if (_pendingConnectToken && !_pendingConnectToken->isCancelled())
        _pendingConnectToken->cancel(QStringLiteral("SSE connection attempt cancelled"));
    co_return;
}

// ---- the open stream --------------------------------------------------------

DioSseTransportConnection::DioSseTransportConnection(std::shared_ptr<HttpByteStream> stream,
                                                     HttpCancelToken token)
    : _stream(std::move(stream)), _token(std::move(token)) {}

DioSseTransportConnection::~DioSseTransportConnection() {
    if (!_token.isCancelled() && !_stream->isFinished())
        _token.cancel(QStringLiteral("SSE connection closed"));
}

void DioSseTransportConnection::start() {
    if (_started)
        return;
    _started = true;
    QObject::connect(_stream.get(), &HttpByteStream::dataAvailable, this, &DioSseTransportConnection::drain);
    QObject::connect(_stream.get(), &HttpByteStream::finished, this, &DioSseTransportConnection::drain);
    // What came with the reply head, or an end that came before start().
    QMetaObject::invokeMethod(this, &DioSseTransportConnection::drain, Qt::QueuedConnection);
}

void DioSseTransportConnection::drain() {
    if (_ended)
        return;
    QPointer<DioSseTransportConnection> self(this);
    while (_stream->hasChunk()) {
        Q_EMIT received(_stream->takeChunk());
        if (!self || _ended)
            return;
    }
    if (_stream->isFinished()) {
        _ended = true;
        const auto& error = _stream->error();
        Q_EMIT ended(error ? error->message() : QString());
    }
}

QCoro::Task<> DioSseTransportConnection::close() {
    if (!_token.isCancelled())
        _token.cancel(QStringLiteral("SSE connection closed"));
    co_return;
}
