#pragma once

#include "dao/http_exception.h"

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <coroutine>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

class HttpReplyWatcher;

// The body of a stream reply, chunk by chunk as it arrives. Read it either through the
// signals (dataAvailable, then takeChunk) or by awaiting next(). Destroying or closing
// the stream aborts the transfer.
class HttpByteStream : public QObject {
    Q_OBJECT
public:
    explicit HttpByteStream(std::unique_ptr<HttpReplyWatcher> watcher);
    ~HttpByteStream() override;

    bool hasChunk() const { return !_chunks.empty(); }
    QByteArray takeChunk();
    QByteArray takeAll();
    // The transfer ended (normally or with a failure); chunks may still be waiting.
    bool isFinished() const { return _finished; }
    // The failure the transfer ended with, if any.
    const std::optional<HttpException>& error() const { return _error; }

    // The next chunk; nothing once the body ended; throws the transfer's failure.
    QCoro::Task<std::optional<QByteArray>> next();
    // Aborts the transfer; the stream ends with a cancellation failure carrying `reason`.
    void close(const QString& reason = QStringLiteral("The stream was closed"));

Q_SIGNALS:
    // Chunks are waiting.
    void dataAvailable();
    // The transfer ended (see error()); chunks may still be waiting. Emitted once.
    void finished();

private:
    struct ChangeAwaiter {
        HttpByteStream* stream;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) { stream->_waiters.push_back(handle); }
        void await_resume() const noexcept {}
    };
    void onChunk(const QByteArray& chunk);
    void onTransferFinished();
    void wakeReaders(bool ended);

    std::unique_ptr<HttpReplyWatcher> _watcher;
    std::deque<QByteArray> _chunks;
    bool _finished = false;
    std::optional<HttpException> _error;
    std::vector<std::coroutine_handle<>> _waiters;
};
