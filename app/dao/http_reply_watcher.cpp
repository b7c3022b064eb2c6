#include "dao/http_reply_watcher.h"

#include "utils/app_clock.h"

#include <QNetworkReply>

namespace {

QString httpReplyWatcherTimeoutMessage(HttpErrorKind kind, std::chrono::milliseconds timeout) {
    const QString ms = QString::number(timeout.count());
    switch (kind) {
        case HttpErrorKind::connectionTimeout:
            return QStringLiteral("The connection took longer than %1 ms and was aborted").arg(ms);
        case HttpErrorKind::sendTimeout:
            return QStringLiteral("Sending the request took longer than %1 ms and was aborted").arg(ms);
        case HttpErrorKind::receiveTimeout:
            return QStringLiteral("No data was received for %1 ms; the request was aborted").arg(ms);
        default:
            return QStringLiteral("The request was aborted");
    }
}

HttpErrorKind httpReplyWatcherKindOf(QNetworkReply::NetworkError error) {
    switch (error) {
        case QNetworkReply::SslHandshakeFailedError:
            return HttpErrorKind::badCertificate;
        case QNetworkReply::OperationCanceledError:
            return HttpErrorKind::cancel;
        case QNetworkReply::TimeoutError:
            return HttpErrorKind::connectionTimeout;
        case QNetworkReply::ConnectionRefusedError:
        case QNetworkReply::RemoteHostClosedError:
        case QNetworkReply::HostNotFoundError:
        case QNetworkReply::TemporaryNetworkFailureError:
        case QNetworkReply::NetworkSessionFailedError:
        case QNetworkReply::UnknownNetworkError:
        case QNetworkReply::ProxyConnectionRefusedError:
        case QNetworkReply::ProxyConnectionClosedError:
        case QNetworkReply::ProxyNotFoundError:
        case QNetworkReply::ProxyTimeoutError:
        case QNetworkReply::UnknownProxyError:
            return HttpErrorKind::connectionError;
        default:
            return HttpErrorKind::unknown;
    }
}

bool httpReplyWatcherIsConnectionLevel(QNetworkReply::NetworkError error) {
    const int code = static_cast<int>(error);
    return code >= 1 && code <= 199;
}

}  // namespace

HttpReplyWatcher::HttpReplyWatcher(QNetworkReply* reply, HttpRequest request, AppClock& clock)
    : _reply(reply), _request(std::move(request)), _clock(clock) {
    // The reply lives as long as its watcher, also when its manager goes first.
    reply->setParent(this);
    connect(reply, &QNetworkReply::uploadProgress, this, &HttpReplyWatcher::onUploadProgress);
    connect(reply, &QNetworkReply::downloadProgress, this, &HttpReplyWatcher::onDownloadProgress);
    connect(reply, &QNetworkReply::requestSent, this, &HttpReplyWatcher::enterReceiving);
    connect(reply, &QNetworkReply::metaDataChanged, this, &HttpReplyWatcher::onMetaData);
    connect(reply, &QNetworkReply::readyRead, this, &HttpReplyWatcher::onReadyRead);
    connect(reply, &QNetworkReply::finished, this, &HttpReplyWatcher::onFinished);
    arm(_request.connectTimeout, HttpErrorKind::connectionTimeout);
    if (_request.cancelToken) {
        QPointer<HttpReplyWatcher> self(this);
        const QString reasonFallback = QStringLiteral("The request was cancelled");
        HttpCancelToken token = *_request.cancelToken;
        _cancelListener = token.addListener([self, token, reasonFallback] {
            if (self)
                self->abort(HttpErrorKind::cancel,
                            token.reason().isEmpty() ? reasonFallback : token.reason());
        });
    }
    if (reply->isFinished())
        onFinished();
}

HttpReplyWatcher::~HttpReplyWatcher() {
    if (_request.cancelToken && _cancelListener)
        _request.cancelToken->removeListener(_cancelListener);
    _timer.reset();
    _finishedHook = nullptr;
    _sink = nullptr;
    if (_reply) {
        _reply->disconnect(this);
        if (!_reply->isFinished())
            _reply->abort();
    }
}

QCoro::Task<> HttpReplyWatcher::waitForHead() {
    while (!_headReady && !_finished)
        co_await nextChange();
}

QCoro::Task<> HttpReplyWatcher::waitForFinished() {
    while (!_finished)
        co_await nextChange();
}

bool HttpReplyWatcher::hasTransportFailure() const {
    if (_abortKind)
        return true;
    if (!_finished || !_reply)
        return false;
    const QNetworkReply::NetworkError error = _reply->error();
    if (error == QNetworkReply::NoError)
        return false;
    // An error status (404, 500 ...) is a reply; a broken connection, even after the head, is not.
    const QVariant status = _reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return !status.isValid() || httpReplyWatcherIsConnectionLevel(error);
}

HttpException HttpReplyWatcher::transportFailure(std::optional<HttpResponse> response) const {
    if (_abortKind) {
        HttpException aborted(*_abortKind, _request, _abortMessage, std::move(response));
        if (*_abortKind == HttpErrorKind::connectionTimeout || *_abortKind == HttpErrorKind::sendTimeout ||
            *_abortKind == HttpErrorKind::receiveTimeout)
            aborted.setTransportCause(HttpTransportCause::timeout);
        return aborted;
    }
    const QNetworkReply::NetworkError error =
        _reply ? _reply->error() : QNetworkReply::OperationCanceledError;
    const QString message = _reply ? _reply->errorString() : QStringLiteral("The request was cancelled");
    HttpException failure(httpReplyWatcherKindOf(error), _request, message, std::move(response));
    failure.setTransportCause(HttpException::transportCauseOf(error));
    return failure;
}

HttpResponse HttpReplyWatcher::head() const {
    HttpResponse response;
    response.request = _request;
    if (!_reply)
        return response;
    response.statusCode = _reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    response.statusMessage =
        QString::fromUtf8(_reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray());
    for (const auto& [name, value] : _reply->rawHeaderPairs()) {
        const QString n = QString::fromLatin1(name);
        // Qt joins repeated Set-Cookie lines with line feeds.
        if (n.compare(u"set-cookie", Qt::CaseInsensitive) == 0) {
            for (const QByteArray& line : value.split('\n')) {
                if (!line.isEmpty())
                    response.headers.append(n, QString::fromUtf8(line));
            }
        } else {
            response.headers.append(n, QString::fromUtf8(value));
        }
    }
    response.realUri = _reply->url();
    return response;
}

QByteArray HttpReplyWatcher::takeBuffered() {
    return std::exchange(_buffer, QByteArray());
}

void HttpReplyWatcher::setChunkSink(std::function<void(const QByteArray&)> sink) {
    _sink = std::move(sink);
}

void HttpReplyWatcher::setFinishedHook(std::function<void()> hook) {
    _finishedHook = std::move(hook);
}

void HttpReplyWatcher::abort(HttpErrorKind kind, const QString& message) {
    if (_finished || _abortKind)
        return;
    _abortKind = kind;
    _abortMessage = message;
    _timer.reset();
    if (_reply)
        _reply->abort();  // finishes the reply; onFinished runs from inside
    if (!_finished)
        onFinished();
}

void HttpReplyWatcher::arm(std::chrono::milliseconds timeout, HttpErrorKind kind) {
    _timer.reset();
    if (timeout.count() <= 0 || _finished)
        return;
    QPointer<HttpReplyWatcher> self(this);
    _timer = _clock.singleShot(timeout, [self, kind, timeout] {
        if (self)
            self->abort(kind, httpReplyWatcherTimeoutMessage(kind, timeout));
    });
}

void HttpReplyWatcher::enterReceiving() {
    _phase = Phase::receiving;
    arm(_request.receiveTimeout, HttpErrorKind::receiveTimeout);
}

void HttpReplyWatcher::onUploadProgress(qint64 sent, qint64 total) {
    if (_phase == Phase::connecting && sent > 0)
        _phase = Phase::sending;
    if (_phase == Phase::sending)
        arm(_request.sendTimeout, HttpErrorKind::sendTimeout);
    if (_request.onSendProgress && total > 0)
        _request.onSendProgress(sent, total);
}

void HttpReplyWatcher::onDownloadProgress(qint64 received, qint64 total) {
    if (_finished)
        return;
    enterReceiving();
    if (_request.onReceiveProgress)
        _request.onReceiveProgress(received, total);
}

void HttpReplyWatcher::onMetaData() {
    if (!_reply || _finished)
        return;
    enterReceiving();
    const QVariant status = _reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return;
    // The head of a redirect that is being followed is not the reply.
    const int code = status.toInt();
    if (code >= 300 && code < 400 && _request.followRedirects &&
        _reply->attribute(QNetworkRequest::RedirectionTargetAttribute).isValid())
        return;
    if (!_headReady) {
        _headReady = true;
        notify();
    }
}

void HttpReplyWatcher::onReadyRead() {
    if (!_reply)
        return;
    enterReceiving();
    if (!_headReady && _reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        _headReady = true;
    const QByteArray chunk = _reply->readAll();
    if (!chunk.isEmpty()) {
        if (_sink)
            _sink(chunk);
        else
            _buffer += chunk;
    }
    notify();
}

void HttpReplyWatcher::onFinished() {
    if (_finished)
        return;
    if (_reply && !_abortKind && _reply->bytesAvailable() > 0)
        onReadyRead();
    _finished = true;
    _phase = Phase::done;
    _timer.reset();
    if (_request.cancelToken && _cancelListener) {
        _request.cancelToken->removeListener(_cancelListener);
        _cancelListener = 0;
    }
    if (_finishedHook) {
        auto hook = std::move(_finishedHook);
        _finishedHook = nullptr;
        hook();
    }
    notify();
}

void HttpReplyWatcher::notify() {
    QMetaObject::invokeMethod(
        this,
        [this] {
            Q_EMIT changed();
            // A resumed waiter may destroy this watcher: touch no member after resuming.
            const auto waiters = std::exchange(_waiters, {});
            for (const auto handle : waiters)
                handle.resume();
        },
        Qt::QueuedConnection);
}
