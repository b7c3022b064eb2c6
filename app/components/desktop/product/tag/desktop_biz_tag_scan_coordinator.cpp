#include "components/desktop/product/tag/desktop_biz_tag_scan_coordinator.h"

#include "components/common/tag/nfc_card_no.h"
#include "utils/biz_tag_scan_diagnostics.h"

#include <Qt>

QString desktopBizTagScanSourceName(DesktopBizTagScanSource source) {
    return source == DesktopBizTagScanSource::hardwareKeyboard ? QStringLiteral("hardwareKeyboard")
                                                               : QStringLiteral("rawInput");
}

DesktopBizTagScanCoordinator::DesktopBizTagScanCoordinator(Accept accept, BizTagScanDiagnostics& diagnostics)
    : _accept(std::move(accept)), _diagnostics(diagnostics) {}

void DesktopBizTagScanCoordinator::record(const QString& message) const {
    _diagnostics.record(QStringLiteral("SCAN_COORDINATOR"), message);
}

bool DesktopBizTagScanCoordinator::submit(const QString& cardNo, const QDateTime& completedAt,
                                          DesktopBizTagScanSource source) {
    const QString sourceName = desktopBizTagScanSourceName(source);
    const auto normalized = NfcCardNo::normalize(cardNo);
    if (!normalized) {
        if (_diagnostics.enabled())
            record(QStringLiteral("rejected source=") + sourceName + QStringLiteral(" cardNo=") + cardNo +
                   QStringLiteral(" reason=invalid"));
        return false;
    }
    for (auto it = _scans.begin(); it != _scans.end();) {
        if (qAbs(it->completedAt.msecsTo(completedAt)) > duplicateWindowMs)
            it = _scans.erase(it);
        else
            ++it;
    }
    const auto previous = _scans.constFind(*normalized);
    if (previous != _scans.constEnd() && previous->source != source) {
        const qint64 delta = qAbs(previous->completedAt.msecsTo(completedAt));
        if (_diagnostics.enabled())
            record(QStringLiteral("duplicate source=") + sourceName + QStringLiteral(" cardNo=") +
                   *normalized + QStringLiteral(" previousSource=") +
                   desktopBizTagScanSourceName(previous->source) + QStringLiteral(" deltaMs=") +
                   QString::number(delta));
        return false;
    }
    _scans.insert(*normalized, AcceptedScan{source, completedAt});
    if (_diagnostics.enabled())
        record(QStringLiteral("accepted source=") + sourceName + QStringLiteral(" cardNo=") + *normalized +
               QStringLiteral(" completedAt=") + completedAt.toString(Qt::ISODateWithMs));
    if (_accept)
        _accept(*normalized, source);
    return true;
}
