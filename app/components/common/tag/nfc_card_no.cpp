#include "components/common/tag/nfc_card_no.h"

#include "utils/anchored_regex.h"

#include <QRegularExpression>

namespace {

const QRegularExpression& nfcCardNoPattern() {
    static const QRegularExpression pattern = anchoredRegex(QStringLiteral("[0-9A-Fa-f]{14}"));
    return pattern;
}

const QRegularExpression& nfcCardNoHexPattern() {
    static const QRegularExpression pattern = anchoredRegex(QStringLiteral("[0-9A-Fa-f]"));
    return pattern;
}

}  // namespace

std::optional<QString> NfcCardNo::normalize(const std::optional<QString>& text) {
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty() || !nfcCardNoPattern().match(trimmed).hasMatch())
        return std::nullopt;
    return trimmed.toUpper();
}

bool NfcCardNo::isHexCharacter(const QString& text) {
    return nfcCardNoHexPattern().match(text).hasMatch();
}

std::optional<QString> BizTagTextScanAccumulator::addCodePoint(int code, qint64 timestampMs) {
    if (_lastTimestamp && timestampMs - *_lastTimestamp > maxGapMs)
        reset();
    _lastTimestamp = timestampMs;
    if (code == 13 || code == 10) {
        const QString taken = _overflow ? QString() : _buffer;
        reset();
        return NfcCardNo::normalize(taken);
    }
    if (_overflow)
        return std::nullopt;
    const char32_t ucs4 = static_cast<char32_t>(code);
    const QString character = code > 0 && code <= 0x10FFFF ? QString::fromUcs4(&ucs4, 1) : QString();
    if (!character.isEmpty() && NfcCardNo::isHexCharacter(character)) {
        if (_buffer.size() < cardLength) {
            _buffer += character.toUpper();
        } else {
            _buffer.clear();
            _overflow = true;
        }
        return std::nullopt;
    }
    reset();
    return std::nullopt;
}

void BizTagTextScanAccumulator::reset() {
    _buffer.clear();
    _lastTimestamp.reset();
    _overflow = false;
}
