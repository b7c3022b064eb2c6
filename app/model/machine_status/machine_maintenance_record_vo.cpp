#include "model/machine_status/machine_maintenance_record_vo.h"

#include "utils/json_fields.h"

MachineMaintenanceRecordVo MachineMaintenanceRecordVo::fromJson(const JsonValue& json) {
    const StrictJsonReader r(json, u"MachineMaintenanceRecordVo");
    MachineMaintenanceRecordVo m;
    m.createByAi = r.boolean(u"createByAi");
    m.id = r.string(u"id");
    m.machineId = r.string(u"machineId");
    m.eventType = r.string(u"eventType");
    m.resultStatus = r.string(u"resultStatus");
    m.content = r.string(u"content");
    m.attachmentJson = r.string(u"attachmentJson");
    m.happenTime = r.string(u"happenTime");
    m.updateMaintenanceDate = r.boolean(u"updateMaintenanceDate");
    m.createUserId = r.string(u"createUserId");
    m.createDate = r.string(u"createDate");
    return m;
}

JsonValue MachineMaintenanceRecordVo::toJson() const {
    JsonRecordWriter w;
    w.put(QStringLiteral("createByAi"), createByAi);
    w.put(QStringLiteral("id"), id);
    w.put(QStringLiteral("machineId"), machineId);
    w.put(QStringLiteral("eventType"), eventType);
    w.put(QStringLiteral("resultStatus"), resultStatus);
    w.put(QStringLiteral("content"), content);
    w.put(QStringLiteral("attachmentJson"), attachmentJson);
    w.put(QStringLiteral("happenTime"), happenTime);
    w.put(QStringLiteral("updateMaintenanceDate"), updateMaintenanceDate);
    w.put(QStringLiteral("createUserId"), createUserId);
    w.put(QStringLiteral("createDate"), createDate);
    return w.toValue();
}
