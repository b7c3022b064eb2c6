#include "utils/biz_tag_scan_diagnostics.h"

#include "utils/app_clock.h"

#include <QDateTime>

namespace {

QString bizTagScanDiagnosticsLocalIso(const QDateTime& time) {
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

}  // namespace

QString bizTagWindowsRawInputStatusName(BizTagWindowsRawInputStatus status) {
    switch (status) {
        case BizTagWindowsRawInputStatus::uninitialized:
            return QStringLiteral("uninitialized");
        case BizTagWindowsRawInputStatus::running:
            return QStringLiteral("running");
        case BizTagWindowsRawInputStatus::unavailable:
            return QStringLiteral("unavailable");
        case BizTagWindowsRawInputStatus::disabled:
            return QStringLiteral("disabled");
    }
    return {};
}

BizTagScanDiagnostics::BizTagScanDiagnostics(AppClock& clock) : _clock(clock) {}

void BizTagScanDiagnostics::setEnabled(bool enabled) {
    if (enabled == _enabled)
        return;
    if (enabled) {
        _enabled = true;
        append(QStringLiteral("CONFIG"), QStringLiteral("diagnostics enabled"));
    } else {
        append(QStringLiteral("CONFIG"), QStringLiteral("diagnostics disabled"));
        _enabled = false;
    }
}

void BizTagScanDiagnostics::record(const QString& source, const QString& message) {
    if (_enabled)
        append(source, message);
}

void BizTagScanDiagnostics::mark() {
    if (_enabled)
        append(QStringLiteral("MARK"), QStringLiteral("========== 现场刷卡测试开始 =========="));
}

void BizTagScanDiagnostics::clear() {
    _entries.clear();
    _sequence = 0;
    if (_enabled)
        append(QStringLiteral("CONFIG"), QStringLiteral("diagnostics buffer cleared"));
}

QStringList BizTagScanDiagnostics::snapshot() const {
    return QStringList(_entries.begin(), _entries.end());
}

QString BizTagScanDiagnostics::exportText(const std::vector<std::pair<QString, QString>>& extra) const {
    QString out;
    out += QStringLiteral("BizTag keyboard diagnostics\n");
    out += QStringLiteral("exportedAt=") + bizTagScanDiagnosticsLocalIso(_clock.now()) + u'\n';
    out += QStringLiteral("enabled=") + (_enabled ? QStringLiteral("true") : QStringLiteral("false")) + u'\n';
    out += QStringLiteral("entries=%1/%2\n").arg(_entries.size()).arg(capacity);
    for (const auto& [key, value] : extra)
        out += key + u'=' + value + u'\n';
    out += QStringLiteral("---\n");
    for (const QString& entry : _entries)
        out += entry + u'\n';
    return out;
}

void BizTagScanDiagnostics::setWindowsRawInputEnabled(bool enabled) {
    if (enabled == _windowsRawInputEnabled)
        return;
    _windowsRawInputEnabled = enabled;
    notifySettings();
}

void BizTagScanDiagnostics::setWindowsRawInputStatus(BizTagWindowsRawInputStatus status) {
    if (status == _windowsRawInputStatus)
        return;
    _windowsRawInputStatus = status;
    notifySettings();
}

BizTagScanDiagnostics::ListenerId BizTagScanDiagnostics::addSettingsListener(Listener listener) {
    const ListenerId id = ++_nextListenerId;
    _listeners.emplace_back(id, std::move(listener));
    return id;
}

void BizTagScanDiagnostics::removeSettingsListener(ListenerId id) {
    std::erase_if(_listeners, [id](const auto& entry) { return entry.first == id; });
}

void BizTagScanDiagnostics::append(const QString& source, const QString& message) {
    ++_sequence;
    QString text = message;
    text.replace(u'\r', QStringLiteral("\\r")).replace(u'\n', QStringLiteral("\\n"));
    _entries.push_back(QStringLiteral("%1 %2 [%3] %4")
                           .arg(_sequence, 5, 10, QLatin1Char('0'))
                           .arg(bizTagScanDiagnosticsLocalIso(_clock.now()), source, text));
    while (_entries.size() > static_cast<std::size_t>(capacity))
        _entries.pop_front();
}

void BizTagScanDiagnostics::notifySettings() {
    const auto listeners = _listeners;
    for (const auto& [id, listener] : listeners)
        listener();
}
