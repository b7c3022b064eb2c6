#pragma once

#include "components/common/tag/nfc_card_no.h"

#include <QHash>
#include <QString>
#include <optional>

class BizTagScanDiagnostics;
struct BizTagWindowsRawInputEvent;

// One card accumulator per raw-input device: the host reports each key of each reader,
// and every device's card number is read on its own.
class GlobalTagRawInputBuffers {
public:
    explicit GlobalTagRawInputBuffers(BizTagScanDiagnostics& diagnostics);

    // The card number the event completes, or none. While the focus is in a hidden field
    // (a password), the records mask the keys.
    std::optional<QString> handle(const BizTagWindowsRawInputEvent& event, bool sensitive = false);
    // One device's half-read card, or (without a device) every device's.
    void reset(std::optional<qint64> deviceId = std::nullopt);

    int deviceCount() const { return static_cast<int>(_accumulators.size()); }
    QString bufferOf(qint64 deviceId) const;

    // A code point as the records show it: \t \n \r, printable ASCII, else U+XXXX.
    static QString describeCodePoint(qint32 token);

private:
    void record(const QString& category, const QString& message) const;

    BizTagScanDiagnostics& _diagnostics;
    QHash<qint64, BizTagTextScanAccumulator> _accumulators;
    QHash<qint64, qint64> _timestamps;
};
