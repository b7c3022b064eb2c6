#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <utility>
#include <vector>

class AppClock;

// The state of the raw-input readers as the diagnostics show it.
enum class BizTagWindowsRawInputStatus { uninitialized, running, unavailable, disabled };
QString bizTagWindowsRawInputStatusName(BizTagWindowsRawInputStatus status);

// The scan log: every step of a card's road (hub, raw-input channel, listener) writes to
// it while it is switched on. One per process, owned by the app-wide state holder. It
// never holds key tokens: callers log card numbers and events, not keystrokes.
class BizTagScanDiagnostics {
public:
    static constexpr int capacity = 1200;
    using Listener = std::function<void()>;
    using ListenerId = int;

    explicit BizTagScanDiagnostics(AppClock& clock);

    bool enabled() const { return _enabled; }
    void setEnabled(bool enabled);
    void record(const QString& source, const QString& message);
    void mark();
    void clear();

    int entryCount() const { return static_cast<int>(_entries.size()); }
    QStringList snapshot() const;
    // Extra items are written in their given order.
    QString exportText(const std::vector<std::pair<QString, QString>>& extra) const;

    bool windowsRawInputEnabled() const { return _windowsRawInputEnabled; }
    void setWindowsRawInputEnabled(bool enabled);
    BizTagWindowsRawInputStatus windowsRawInputStatus() const { return _windowsRawInputStatus; }
    void setWindowsRawInputStatus(BizTagWindowsRawInputStatus status);

    // Called once per change of a raw-input setting, in order of addition.
    ListenerId addSettingsListener(Listener listener);
    void removeSettingsListener(ListenerId id);

private:
    void append(const QString& source, const QString& message);
    void notifySettings();

    AppClock& _clock;
    bool _enabled = false;
    std::deque<QString> _entries;
    qint64 _sequence = 0;
    bool _windowsRawInputEnabled = true;
    BizTagWindowsRawInputStatus _windowsRawInputStatus = BizTagWindowsRawInputStatus::uninitialized;
    ListenerId _nextListenerId = 0;
    std::vector<std::pair<ListenerId, Listener>> _listeners;
};
