#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// One server-sent-events frame: its event name and its data lines joined by LF.
struct SseFrame {
    QString event;
    QString data;

    bool operator==(const SseFrame&) const = default;
};

// Cuts the event-stream bytes into frames. The buffer is bounded, so a server that
// never sends a separator cannot make memory grow without limit. One decoder per
// connection attempt: no bytes carry over from one connection to the next.
class SseFrameDecoder {
public:
    static constexpr qsizetype defaultMaxBufferedBytes = 1048576;

    explicit SseFrameDecoder(qsizetype maxBufferedBytes = defaultMaxBufferedBytes)
        : _maxBufferedBytes(maxBufferedBytes) {}

    // Takes one chunk and returns the whole frames it completed, in arrival order.
    // Oversized input is dropped as a whole; frames that are not valid UTF-8 or
    // have no data line are dropped. Never fails.
    QList<SseFrame> add(const QByteArray& chunk);

    qsizetype maxBufferedBytes() const { return _maxBufferedBytes; }
    qsizetype bufferedBytes() const { return _buffer.size(); }

    // One frame's bytes (without separator) as a frame; nullopt when it yields none.
    static std::optional<SseFrame> decodeFrame(QByteArrayView bytes);

private:
    qsizetype _maxBufferedBytes;
    QByteArray _buffer;
    // No separator begins before this offset of the buffer.
    qsizetype _scanFrom = 0;
};
