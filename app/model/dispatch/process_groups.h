#pragma once

#include <QList>
#include <QString>
#include <optional>

// Process groups of a node: 1 is the main route, every number above 1 an alternative
// route, none is ungrouped.
namespace ProcessGroups {
// "主工序", "未分组", or "替代工序" followed by the number.
QString processGroupLabel(std::optional<qint64> groupNo);
// Whether a dispatch of the node type assigns machines (not inspection, purchase, outsourcing).
bool dispatchUsesEquipment(const std::optional<QString>& nodeType);
bool hasAlternativeProcessGroup(qint64 groupNo, const QList<qint64>& groupNos);
// Whether a dispatch form shows the process summary rows; pass 1 as the group when the
// form has none yet.
bool showDispatchProcessSummary(const QList<qint64>& groupNos, const std::optional<QString>& nodeType,
                                qint64 processCount, qint64 groupNo);
}  // namespace ProcessGroups
