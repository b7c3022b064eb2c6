#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// What recording one machine event action means: its event type, the machine status that
// follows (none: unchanged) and whether it renews the maintenance date.
struct MachineStatusEventActionMeta {
    QString eventType;
    std::optional<QString> resultStatus;
    bool updateMaintenanceDate = false;

    // The "machine_status_event_result" value shown: the status, or "unchanged".
    QString resultStatusDisplayValue() const;
    bool operator==(const MachineStatusEventActionMeta&) const = default;
};

// The eight machine event actions, in their fixed order; the wire value is the name.
class MachineStatusEventAction {
public:
    static const QStringList& values();
    // Any text that is not an action gives the meta of "note".
    static MachineStatusEventActionMeta metaOf(const QString& action);
    // The actions a user may record, in table order; "note" always.
    static QStringList allowedValues(bool canInspect, bool canRepair);

    static constexpr const char* inspectionRight = "biz_machine_status_event_inspection";
    static constexpr const char* repairRight = "biz_machine_status_event_repair";
};
