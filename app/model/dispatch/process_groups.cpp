#include "model/dispatch/process_groups.h"

namespace ProcessGroups {

QString processGroupLabel(std::optional<qint64> groupNo) {
    if (!groupNo)
        return QStringLiteral("未分组");
    if (*groupNo == 1)
        return QStringLiteral("主工序");
    return QStringLiteral("替代工序") + QString::number(*groupNo);
}

bool dispatchUsesEquipment(const std::optional<QString>& nodeType) {
    return !nodeType || (*nodeType != u"Check" && *nodeType != u"Purchase" && *nodeType != u"Outsource");
}

bool hasAlternativeProcessGroup(qint64 groupNo, const QList<qint64>& groupNos) {
    if (groupNo > 1)
        return true;
    for (const qint64 n : groupNos) {
        if (n > 1)
            return true;
    }
    return false;
}

bool showDispatchProcessSummary(const QList<qint64>& groupNos, const std::optional<QString>& nodeType,
                                qint64 processCount, qint64 groupNo) {
    if (nodeType != QStringLiteral("Production") && nodeType != QStringLiteral("Assemble"))
        return false;
    return hasAlternativeProcessGroup(groupNo, groupNos) || processCount > 1;
}

}  // namespace ProcessGroups
