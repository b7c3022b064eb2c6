#include "ai_harness/adapters/provider/strict_sse_decoder.h"

#include "ai_harness/adapters/provider/model_turn_failure.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <cstring>

namespace {

[[noreturn]] void strictSseDecoderFail(const char16_t* message) {
    throw ModelTurnFailure(QStringLiteral("provider_protocol_error"), QString::fromUtf16(message));
}

}  // namespace

std::pair<qsizetype, qsizetype> StrictSseDecoder::boundary(qsizetype from) const {
    const char* data = _buffer.constData();
    const qsizetype size = _buffer.size();
    // Jump between line breaks with memchr; the next CR and the next LF are each found once.
    const auto next = [&](char c, qsizetype at) -> qsizetype {
        const void* hit = at < size ? std::memchr(data + at, c, static_cast<size_t>(size - at)) : nullptr;
        return hit ? static_cast<const char*>(hit) - data : size;
    };
    qsizetype lf = next('\n', from);
    qsizetype cr = next('\r', from);
    for (;;) {
        const qsizetype i = std::min(lf, cr);
        if (i + 1 >= size)
            return {-1, 0};
        const char c = data[i];
        const char after = data[i + 1];
        if (c == '\n' && after == '\n')
            return {i, 2};
        if (c == '\r' && after == '\r')
            return {i, 2};
        if (c == '\r' && after == '\n' && i + 3 < size && data[i + 2] == '\r' && data[i + 3] == '\n')
            return {i, 4};
        if (c == '\n')
            lf = next('\n', i + 1);
        else
            cr = next('\r', i + 1);
    }
}

QList<SseFrame> StrictSseDecoder::add(const QByteArray& chunk) {
    QList<SseFrame> frames;
    _buffer.append(chunk);
    qsizetype start = 0;  // frames taken so far end here; the buffer is compacted once at the end
    for (;;) {
        // A separator may straddle the previous end of the buffer: look back three bytes.
        const qsizetype from = std::max(start, _searched - 3);
        const auto [position, length] = boundary(from);
        if (position < 0) {
            _searched = std::max(start, _buffer.size());
            break;
        }
        if (position - start > maxFrameBytes)
            strictSseDecoderFail(u"Provider SSE 事件超过安全大小限制。");
        if (auto frame = decode(QByteArrayView(_buffer).sliced(start, position - start)))
            frames.append(std::move(*frame));
        start = position + length;
        _searched = start;
    }
    _buffer.remove(0, start);
    _searched -= start;
    if (_buffer.size() > maxFrameBytes)
        strictSseDecoderFail(u"Provider SSE 事件超过安全大小限制。");
    return frames;
}

void StrictSseDecoder::close() {
    for (const char c : std::as_const(_buffer)) {
        if (c != '\r' && c != '\n')
            strictSseDecoderFail(u"Provider SSE 事件未完整结束。");
    }
    _buffer.clear();
    _searched = 0;
}

std::optional<SseFrame> StrictSseDecoder::decode(QByteArrayView bytes) {
    if (bytes.isEmpty())
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        strictSseDecoderFail(u"Provider SSE 包含无效 UTF-8。");
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    std::optional<QString> event;
    QStringList data;
    bool hasData = false;
    for (const QStringView line : QStringView(text).split(u'\n')) {
        if (line.isEmpty() || line.startsWith(u':'))
            continue;
        const qsizetype colon = line.indexOf(u':');
        const QStringView name = colon < 0 ? line : line.first(colon);
        QStringView value = colon < 0 ? QStringView() : line.sliced(colon + 1);
        if (value.startsWith(u' '))
            value = value.sliced(1);
        if (name == u"event") {
            event = value.toString();
        } else if (name == u"data") {
            data.append(value.toString());
            hasData = true;
        }
    }
    if (!hasData)
        return std::nullopt;
    return SseFrame{event.value_or(QStringLiteral("message")), data.join(QLatin1Char('\n'))};
}

ModelTurnResponseDeltaDecoder::ModelTurnResponseDeltaDecoder(std::function<void(const QString&)> onDelta,
                                                             std::function<void()> onMarkdownStart)
    : _onDelta(std::move(onDelta)), _onMarkdownStart(std::move(onMarkdownStart)) {}

void ModelTurnResponseDeltaDecoder::add(const QString& delta) {
    if (delta.isEmpty() || !_onDelta)
        return;
    switch (_mode) {
        case Mode::undecided: {
            _pending += delta;
            qsizetype first = 0;
            while (first < _pending.size() && _pending[first].isSpace())
                ++first;
            if (first == _pending.size())
                return;
            if (_pending[first] == u'{') {
                _mode = Mode::envelope;
                consumeEnvelope(std::exchange(_pending, QString()));
            } else {
                _mode = Mode::plain;
                _onDelta(std::exchange(_pending, QString()));
            }
            return;
        }
        case Mode::plain:
            _onDelta(delta);
            return;
        case Mode::envelope:
            consumeEnvelope(delta);
            return;
        case Mode::done:
            return;
    }
}

void ModelTurnResponseDeltaDecoder::consumeEnvelope(const QString& chunk) {
    if (_markdownStarted) {
        consumeMarkdownString(chunk);
        return;
    }
    _pending += chunk;
    static const QRegularExpression key(QStringLiteral("\"markdown\"\\s*:\\s*\""),
                                        QRegularExpression::UseUnicodePropertiesOption);
    const auto match = key.match(_pending);
    if (!match.hasMatch())
        return;
    const QString rest = _pending.mid(match.capturedEnd(0));
    _pending.clear();
    _markdownStarted = true;
    if (_onMarkdownStart)
        _onMarkdownStart();
    consumeMarkdownString(rest);
}

void ModelTurnResponseDeltaDecoder::consumeMarkdownString(QStringView chunk) {
    QString piece;
    for (const QChar unit : chunk) {
        const char16_t c = unit.unicode();
        if (_unicodeDigitsLeft > 0) {
            int digit;
            if (c >= u'0' && c <= u'9')
                digit = c - u'0';
            else if (c >= u'a' && c <= u'f')
                digit = c - u'a' + 10;
            else if (c >= u'A' && c <= u'F')
                digit = c - u'A' + 10;
            else {
                _mode = Mode::done;
                return;
            }
            _unicodeValue = static_cast<char16_t>(_unicodeValue * 16 + digit);
            if (--_unicodeDigitsLeft == 0) {
                piece.append(QChar(_unicodeValue));
                _unicodeValue = 0;
            }
        } else if (_escaped) {
            _escaped = false;
            switch (c) {
                case u'"':
                case u'\\':
                case u'/':
                    piece.append(unit);
                    break;
                case u'b':
                    piece.append(QChar(0x08));
                    break;
                case u'f':
                    piece.append(QChar(0x0C));
                    break;
                case u'n':
                    piece.append(QLatin1Char('\n'));
                    break;
                case u'r':
                    piece.append(QLatin1Char('\r'));
                    break;
                case u't':
                    piece.append(QLatin1Char('\t'));
                    break;
                case u'u':
                    _unicodeDigitsLeft = 4;
                    break;
                default:
                    _mode = Mode::done;
                    return;
            }
        } else if (c == u'\\') {
            _escaped = true;
        } else if (c == u'"') {
            _mode = Mode::done;
            break;
        } else {
            piece.append(unit);
        }
    }
    if (!piece.isEmpty())
        _onDelta(piece);
}
