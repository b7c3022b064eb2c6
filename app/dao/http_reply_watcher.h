#pragma once

#include "dao/http_exception.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AppClock;
class AppTimer;
#include <QNetworkReply>

// Follows one network reply for the client: its time-outs (on the client's clock), its
// cancellation, the arrival of its head and body, and the kind of failure it ended with.
// It owns the reply and aborts it when destroyed early.
class HttpReplyWatcher : public QObject {
    Q_OBJECT
public:
    HttpReplyWatcher(QNetworkReply* reply, HttpRequest request, AppClock& clock);
    ~HttpReplyWatcher() override;

    const HttpRequest& request() const { return _request; }
    QNetworkReply* reply() const { return _reply.data(); }

    bool isHeadReady() const { return _headReady; }
    bool isFinished() const { return _finished; }
    // Waits (on the event loop) until the reply head is in or the transfer ended.
    QCoro::Task<> waitForHead();
    QCoro::Task<> waitForFinished();

    // True when the transfer ended without a usable reply: a time-out, a cancellation, a
    // connection or certificate failure, or a break after the head.
    bool hasTransportFailure() const;
    HttpException transportFailure(std::optional<HttpResponse> response = std::nullopt) const;

    // The reply head (status, headers, final URL) as a response without body.
    HttpResponse head() const;
    QByteArray takeBuffered();
    // From now on, body data goes to `sink` instead of the buffer.
    void setChunkSink(std::function<void(const QByteArray&)> sink);
    // Called once when the transfer ends.
    void setFinishedHook(std::function<void()> hook);

    // Ends the transfer with a failure of this kind (a no-op once it ended).
    void abort(HttpErrorKind kind, const QString& message);

    // Suspends until the next change, resumed from the event loop (never from inside a
    // caller's stack, and safe against several changes queued at once).
    struct ChangeAwaiter {
        HttpReplyWatcher* watcher;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) { watcher->_waiters.push_back(handle); }
        void await_resume() const noexcept {}
    };
    ChangeAwaiter nextChange() { return ChangeAwaiter{this}; }

Q_SIGNALS:
    // Something changed; emitted from the event loop.
    void changed();

private:
    enum class Phase { connecting, sending, receiving, done };
    void arm(std::chrono::milliseconds timeout, HttpErrorKind kind);
    void enterReceiving();
    void onUploadProgress(qint64 sent, qint64 total);
    void onDownloadProgress(qint64 received, qint64 total);
    void onMetaData();
    void onReadyRead();
    void onFinished();
    void notify();

    QPointer<QNetworkReply> _reply;
    HttpRequest _request;
    AppClock& _clock;
    Phase _phase = Phase::connecting;
    std::unique_ptr<AppTimer> _timer;
    int _cancelListener = 0;
    bool _headReady = false;
    bool _finished = false;
    std::optional<HttpErrorKind> _abortKind;
    QString _abortMessage;
    QByteArray _buffer;
    std::function<void(const QByteArray&)> _sink;
    std::function<void()> _finishedHook;
    std::vector<std::coroutine_handle<>> _waiters;
};
