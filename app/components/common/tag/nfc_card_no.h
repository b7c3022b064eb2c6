#pragma once

#include <QString>
#include <optional>

// The card-number rule of the whole system: 14 hexadecimal characters after trimming;
// the normal form is upper case.
class NfcCardNo {
public:
    static std::optional<QString> normalize(const std::optional<QString>& text);
    static bool isHexCharacter(const QString& text);
};

// Turns the codes typed by one device into card numbers: 14 hexadecimal characters
// ended by CR or LF, each within 200 ms of the previous one.
class BizTagTextScanAccumulator {
public:
    static constexpr qint64 maxGapMs = 200;
    static constexpr int cardLength = 14;

    // The card number this code completes, or none. Time stamps come from one monotonic clock.
    std::optional<QString> addCodePoint(int code, qint64 timestampMs);
    void reset();

    const QString& buffer() const { return _buffer; }
    bool overflow() const { return _overflow; }

private:
    QString _buffer;
    std::optional<qint64> _lastTimestamp;
    bool _overflow = false;
};
