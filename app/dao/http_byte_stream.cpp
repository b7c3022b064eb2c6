#include "dao/http_byte_stream.h"

#include "dao/http_reply_watcher.h"

HttpByteStream::HttpByteStream(std::unique_ptr<HttpReplyWatcher> watcher) : _watcher(std::move(watcher)) {
    const QByteArray buffered = _watcher->takeBuffered();
    if (!buffered.isEmpty())
        _chunks.push_back(buffered);
    _watcher->setChunkSink([this](const QByteArray& chunk) { onChunk(chunk); });
    if (_watcher->isFinished())
        onTransferFinished();
    else
        _watcher->setFinishedHook([this] { onTransferFinished(); });
    if (!_chunks.empty())
        wakeReaders(false);
}

HttpByteStream::~HttpByteStream() = default;

QByteArray HttpByteStream::takeChunk() {
    if (_chunks.empty())
        return QByteArray();
    QByteArray chunk = std::move(_chunks.front());
    _chunks.pop_front();
    return chunk;
}

QByteArray HttpByteStream::takeAll() {
    QByteArray all;
    while (!_chunks.empty())
        all += takeChunk();
    return all;
}

QCoro::Task<std::optional<QByteArray>> HttpByteStream::next() {
    while (true) {
        if (!_chunks.empty())
            co_return takeChunk();
        if (_finished) {
            if (_error)
                throw *_error;
            co_return std::nullopt;
        }
        co_await ChangeAwaiter{this};
    }
}

void HttpByteStream::close(const QString& reason) {
    _watcher->abort(HttpErrorKind::cancel, reason);
}

void HttpByteStream::onChunk(const QByteArray& chunk) {
    _chunks.push_back(chunk);
    wakeReaders(false);
}

// Signals and awaiting readers are served from the event loop, never from inside the
// network reply's own stack.
void HttpByteStream::wakeReaders(bool ended) {
    QMetaObject::invokeMethod(
        this,
        [this, ended] {
            if (!_chunks.empty())
                Q_EMIT dataAvailable();
            if (ended)
                Q_EMIT finished();
            const auto waiters = std::exchange(_waiters, {});
            for (const auto handle : waiters)
                handle.resume();
        },
        Qt::QueuedConnection);
}

void HttpByteStream::onTransferFinished() {
    if (_finished)
        return;
    _finished = true;
    if (_watcher->hasTransportFailure())
        _error = _watcher->transportFailure();
    wakeReaders(true);
}
