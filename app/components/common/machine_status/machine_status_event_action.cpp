#include "components/common/machine_status/machine_status_event_action.h"

#include <array>

namespace {

enum class MachineStatusEventActionRight { inspection, repair, always };

struct MachineStatusEventActionRow {
    const char* action;
    const char* eventType;
    const char* resultStatus;  // null: unchanged
    bool updateMaintenanceDate;
    MachineStatusEventActionRight right;
};

constexpr std::array<MachineStatusEventActionRow, 8> machineStatusEventActionRows{{
    {"reportFault", "fault", "fault", false, MachineStatusEventActionRight::inspection},
    {"startRepair", "repair", "maintaining", false, MachineStatusEventActionRight::repair},
    {"repairRecovered", "recover", "normal", false, MachineStatusEventActionRight::repair},
    {"maintenanceRecovered", "maintenance", "normal", true, MachineStatusEventActionRight::repair},
    {"maintenanceMaintaining", "maintenance", "maintaining", true, MachineStatusEventActionRight::repair},
    {"inspectionNormal", "inspection", "normal", false, MachineStatusEventActionRight::inspection},
    {"inspectionFault", "inspection", "fault", false, MachineStatusEventActionRight::inspection},
    {"note", "note", nullptr, false, MachineStatusEventActionRight::always},
}};

MachineStatusEventActionMeta machineStatusEventActionMetaOf(const MachineStatusEventActionRow& row) {
    MachineStatusEventActionMeta meta;
    meta.eventType = QString::fromLatin1(row.eventType);
    if (row.resultStatus)
        meta.resultStatus = QString::fromLatin1(row.resultStatus);
    meta.updateMaintenanceDate = row.updateMaintenanceDate;
    return meta;
}

}  // namespace

QString MachineStatusEventActionMeta::resultStatusDisplayValue() const {
    return resultStatus.value_or(QStringLiteral("unchanged"));
}

const QStringList& MachineStatusEventAction::values() {
    static const QStringList all = [] {
        QStringList out;
        for (const MachineStatusEventActionRow& row : machineStatusEventActionRows)
            out.append(QString::fromLatin1(row.action));
        return out;
    }();
    return all;
}

MachineStatusEventActionMeta MachineStatusEventAction::metaOf(const QString& action) {
    for (const MachineStatusEventActionRow& row : machineStatusEventActionRows) {
        if (action == QLatin1String(row.action))
            return machineStatusEventActionMetaOf(row);
    }
    return machineStatusEventActionMetaOf(machineStatusEventActionRows.back());
}

QStringList MachineStatusEventAction::allowedValues(bool canInspect, bool canRepair) {
    QStringList out;
    for (const MachineStatusEventActionRow& row : machineStatusEventActionRows) {
        using Right = MachineStatusEventActionRight;
        if (row.right == Right::always || (row.right == Right::inspection && canInspect) ||
            (row.right == Right::repair && canRepair))
            out.append(QString::fromLatin1(row.action));
    }
    return out;
}
