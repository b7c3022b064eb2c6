#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <functional>

class BizTagScanDiagnostics;

// The two roads by which a card reaches the app; one reader often uses both at once.
enum class DesktopBizTagScanSource { hardwareKeyboard, rawInput };
QString desktopBizTagScanSourceName(DesktopBizTagScanSource source);

// Lets each read card through once: the copy of a card that arrives through the other
// road within 300 ms is dropped. Reads through the same road are never copies.
class DesktopBizTagScanCoordinator {
public:
    static constexpr qint64 duplicateWindowMs = 300;
    using Accept = std::function<void(const QString& cardNo, DesktopBizTagScanSource source)>;

    DesktopBizTagScanCoordinator(Accept accept, BizTagScanDiagnostics& diagnostics);

    // True when the card was accepted and handed on.
    bool submit(const QString& cardNo, const QDateTime& completedAt, DesktopBizTagScanSource source);
    int rememberedCount() const { return static_cast<int>(_scans.size()); }

private:
    struct AcceptedScan {
        DesktopBizTagScanSource source;
        QDateTime completedAt;
    };
    void record(const QString& message) const;

    Accept _accept;
    BizTagScanDiagnostics& _diagnostics;
    QHash<QString, AcceptedScan> _scans;
};
