#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <utility>

// One server-sent event: its name ("message" when none was given) and its data lines joined by LF.
struct SseFrame {
    QString event;
    QString data;

    bool operator==(const SseFrame& other) const = default;
};

// Frames a reply's bytes strictly: a frame or a leftover over 1 MiB, malformed UTF-8 and bytes
// left unframed at the end are protocol failures ("provider_protocol_error").
class StrictSseDecoder {
public:
    static constexpr qsizetype maxFrameBytes = 1048576;
    static constexpr qint64 maxResponseBytes = 8388608;

    // The frames the chunk completes, in stream order.
    QList<SseFrame> add(const QByteArray& chunk);
    // The byte source has ended; only CR and LF may be left.
    void close();

    qsizetype bufferedBytes() const { return _buffer.size(); }

private:
    // The first separator at or after `from`: its position and length; -1 when none.
    std::pair<qsizetype, qsizetype> boundary(qsizetype from) const;
    static std::optional<SseFrame> decode(QByteArrayView bytes);

    QByteArray _buffer;
    qsizetype _searched = 0;  // no separator starts before this position
};

// Watches the answer text of one message item and sends on only the decoded "markdown" string
// of an answer envelope, or the plain text when the answer is not an envelope. Never fails.
class ModelTurnResponseDeltaDecoder {
public:
    enum class Mode { undecided, plain, envelope, done };

    ModelTurnResponseDeltaDecoder(std::function<void(const QString&)> onDelta,
                                  std::function<void()> onMarkdownStart);

    void add(const QString& delta);
    Mode mode() const { return _mode; }

private:
    void consumeEnvelope(const QString& chunk);
    void consumeMarkdownString(QStringView chunk);

    std::function<void(const QString&)> _onDelta;
    std::function<void()> _onMarkdownStart;
    Mode _mode = Mode::undecided;
    QString _pending;
    bool _markdownStarted = false;
    bool _escaped = false;
    int _unicodeDigitsLeft = 0;
    char16_t _unicodeValue = 0;
};
