#include "components/desktop/product/tag/global_tag_raw_input_buffers.h"

#include "services/windows/biz_tag_windows_raw_input.h"
#include "utils/biz_tag_scan_diagnostics.h"

GlobalTagRawInputBuffers::GlobalTagRawInputBuffers(BizTagScanDiagnostics& diagnostics)
    : _diagnostics(diagnostics) {}

void GlobalTagRawInputBuffers::record(const QString& category, const QString& message) const {
    _diagnostics.record(category, message);
}

QString GlobalTagRawInputBuffers::bufferOf(qint64 deviceId) const {
    const auto it = _accumulators.constFind(deviceId);
    return it == _accumulators.constEnd() ? QString() : it->buffer();
}

QString GlobalTagRawInputBuffers::describeCodePoint(qint32 token) {
    switch (token) {
        case 9:
            return QStringLiteral("\\t");
        case 10:
            return QStringLiteral("\\n");
        case 13:
            return QStringLiteral("\\r");
        default:
            break;
    }
    if (token >= 32 && token <= 126)
        return QString(QChar(token));
    return QStringLiteral("U+") + QString::number(token, 16).toUpper().rightJustified(4, QLatin1Char('0'));
}

void GlobalTagRawInputBuffers::reset(std::optional<qint64> deviceId) {
    if (deviceId) {
        _accumulators.remove(*deviceId);
        _timestamps.remove(*deviceId);
        return;
    }
    _accumulators.clear();
    _timestamps.clear();
}

std::optional<QString> GlobalTagRawInputBuffers::handle(const BizTagWindowsRawInputEvent& event,
                                                        bool sensitive) {
    const QString id = QString::number(event.deviceId);
    switch (event.type) {
        case BizTagWindowsRawInputEventType::deviceRemoved: {
            const int previous = static_cast<int>(bufferOf(event.deviceId).size());
            reset(event.deviceId);
            record(QStringLiteral("RAW_INPUT_DEVICE"), QStringLiteral("removed deviceId=") + id +
                                                           QStringLiteral(" previousLength=") +
                                                           QString::number(previous));
            return std::nullopt;
        }
        case BizTagWindowsRawInputEventType::deviceArrived:
            record(QStringLiteral("RAW_INPUT_DEVICE"), QStringLiteral("arrived deviceId=") + id);
            return std::nullopt;
        case BizTagWindowsRawInputEventType::key:
            break;
    }
    if (!event.token || !event.timestampMs)
        return std::nullopt;
    BizTagTextScanAccumulator& accumulator = _accumulators[event.deviceId];
    const int previousLength = static_cast<int>(accumulator.buffer().size());
    const qint32 token = *event.token;
    if (token < 0) {
        if (previousLength > 0)
            record(QStringLiteral("RAW_INPUT_BUFFER"), QStringLiteral("reset reason=non-hex key deviceId=") +
                                                           id + QStringLiteral(" previousLength=") +
                                                           QString::number(previousLength));
        accumulator.reset();
        _timestamps.remove(event.deviceId);
        return std::nullopt;
    }
    if (_diagnostics.enabled())
        record(QStringLiteral("RAW_INPUT_EVENT"),
               QStringLiteral("deviceId=") + id + QStringLiteral(" token=") +
                   (sensitive ? QStringLiteral("*") : describeCodePoint(token)) +
                   QStringLiteral(" timestampMs=") + QString::number(*event.timestampMs) +
                   QStringLiteral(" bufferLength=") + QString::number(previousLength));
    const auto last = _timestamps.constFind(event.deviceId);
    const std::optional<qint64> gap =
        last == _timestamps.constEnd() ? std::nullopt : std::optional<qint64>(*event.timestampMs - *last);
    _timestamps.insert(event.deviceId, *event.timestampMs);
    const std::optional<QString> card = accumulator.addCodePoint(token, *event.timestampMs);
    if (_diagnostics.enabled()) {
        const int length = static_cast<int>(accumulator.buffer().size());
        QString outcome;
        if (card)
            outcome = QStringLiteral("commit accepted deviceId=") + id + QStringLiteral(" cardNo=") + *card;
        else if (gap && *gap > BizTagTextScanAccumulator::maxGapMs)
            outcome = QStringLiteral("reset reason=idle timeout deviceId=") + id +
                      QStringLiteral(" deltaMs=") + QString::number(*gap) +
                      QStringLiteral(" then append bufferLength=") + QString::number(length);
        else if (token == 13 || token == 10)
            outcome = previousLength > 0
                          ? QString(QStringLiteral("reset reason=terminator rejected deviceId=") + id +
                                    QStringLiteral(" previousLength=") + QString::number(previousLength))
                          : QString(QStringLiteral("reset reason=empty terminator deviceId=") + id);
        else if (length > previousLength)
            outcome = QStringLiteral("append deviceId=") + id + QStringLiteral(" bufferLength=") +
                      QString::number(length);
        else if (accumulator.overflow())
            outcome = QStringLiteral("reset reason=overflow deviceId=") + id +
                      QStringLiteral("; discarding until terminator");
        else
            outcome = QStringLiteral("reset reason=invalid deviceId=") + id + QStringLiteral(" token=") +
                      (sensitive ? QStringLiteral("*") : QString::number(token));
        record(QStringLiteral("RAW_INPUT_BUFFER"), outcome);
    }
    return card;
}
