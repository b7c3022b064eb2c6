#include "services/sse/sse_frame_decoder.h"

#include <QStringDecoder>

namespace {

struct SseFrameDecoderBoundary {
    qsizetype index = -1;
    qsizetype length = 0;
};

// The earliest of CR LF CR LF, LF LF and CR CR at or after `from`. A separator that
// may still be completed by the next chunk only begins in the last three bytes,
// and nothing complete can begin after it, so the first match is the earliest one.
SseFrameDecoderBoundary sseFrameDecoderFindBoundary(const QByteArray& buffer, qsizetype from) {
    const char* b = buffer.constData();
    const qsizetype size = buffer.size();
    for (qsizetype i = from; i + 1 < size; ++i) {
        if (b[i] == '\n') {
            if (b[i + 1] == '\n')
                return {i, 2};
        } else if (b[i] == '\r') {
            if (b[i + 1] == '\r')
                return {i, 2};
            if (i + 3 < size && b[i + 1] == '\n' && b[i + 2] == '\r' && b[i + 3] == '\n')
                return {i, 4};
        }
    }
    return {};
}

}  // namespace

QList<SseFrame> SseFrameDecoder::add(const QByteArray& chunk) {
    if (!chunk.isEmpty()) {
        _buffer.append(chunk);
        if (_buffer.size() > _maxBufferedBytes) {
            _buffer.clear();
            _buffer.squeeze();
            _scanFrom = 0;
            return {};
        }
    }
    QList<SseFrame> frames;
    qsizetype start = 0;
    qsizetype scan = _scanFrom;
    for (;;) {
        const SseFrameDecoderBoundary boundary = sseFrameDecoderFindBoundary(_buffer, scan);
        if (boundary.index < 0)
            break;
        if (auto frame = decodeFrame(QByteArrayView(_buffer).sliced(start, boundary.index - start)))
            frames.append(std::move(*frame));
        start = boundary.index + boundary.length;
        scan = start;
    }
    if (start > 0)
        _buffer.remove(0, start);
    // Positions before the last three bytes are settled: none starts a separator.
    _scanFrom = std::max<qsizetype>(0, _buffer.size() - 3);
    return frames;
}

std::optional<SseFrame> SseFrameDecoder::decodeFrame(QByteArrayView bytes) {
    if (bytes.isEmpty())
        return std::nullopt;
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));

    std::optional<QString> event;
    QStringList dataLines;
    for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        if (line.isEmpty() || line.startsWith(QLatin1Char(':')))
            continue;
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        const QStringView field = colon < 0 ? line : line.left(colon);
        QStringView value = colon < 0 ? QStringView() : line.mid(colon + 1);
        if (value.startsWith(QLatin1Char(' ')))
            value = value.mid(1);
        if (field == QLatin1String("event"))
            event = value.toString();
        else if (field == QLatin1String("data"))
            dataLines.append(value.toString());
    }
    if (dataLines.isEmpty())
        return std::nullopt;
    return SseFrame{event ? *event : QStringLiteral("message"), dataLines.join(QLatin1Char('\n'))};
}
