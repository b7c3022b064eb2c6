#include "model/basic/local/machine_vo.h"

#include "utils/json_fields.h"

MachineVo MachineVo::fromJson(const JsonValue& json) {
    const StrictJsonReader r(json, u"MachineVo");
    MachineVo vo;
    vo.createByAi = r.boolean(u"createByAi");
    vo.id = r.string(u"id");
    vo.tenantId = r.integer(u"tenantId");
    vo.factoryAreaId = r.string(u"factoryAreaId");
    vo.managedAreaId = r.string(u"managedAreaId");
    vo.machineTypeId = r.string(u"machineTypeId");
    vo.name = r.string(u"name");
    vo.modelNumber = r.string(u"modelNumber");
    vo.location = r.string(u"location");
    vo.layoutX = r.number(u"layoutX");
    vo.layoutY = r.number(u"layoutY");
    vo.productionStatus = r.string(u"productionStatus");
    vo.healthStatus = r.string(u"healthStatus");
    vo.maintenanceCycleDays = r.integer(u"maintenanceCycleDays");
    vo.lastMaintenanceDate = r.string(u"lastMaintenanceDate");
    vo.memo = r.string(u"memo");
    vo.productSts = r.string(u"productSts");
    vo.sts = r.string(u"sts");
    vo.relationUsers = r.list<QString>(u"relationUsers", &StrictJsonReader::stringValue);
    vo.createUserId = r.string(u"createUserId");
    vo.createDate = r.string(u"createDate");
    return vo;
}

JsonValue MachineVo::toJson() const {
    JsonRecordWriter w;
    w.put(QStringLiteral("createByAi"), createByAi);
    w.put(QStringLiteral("id"), id);
    w.put(QStringLiteral("tenantId"), tenantId);
    w.put(QStringLiteral("factoryAreaId"), factoryAreaId);
    w.put(QStringLiteral("managedAreaId"), managedAreaId);
    w.put(QStringLiteral("machineTypeId"), machineTypeId);
    w.put(QStringLiteral("name"), name);
    w.put(QStringLiteral("modelNumber"), modelNumber);
    w.put(QStringLiteral("location"), location);
    w.put(QStringLiteral("layoutX"), layoutX);
    w.put(QStringLiteral("layoutY"), layoutY);
    w.put(QStringLiteral("productionStatus"), productionStatus);
    w.put(QStringLiteral("healthStatus"), healthStatus);
    w.put(QStringLiteral("maintenanceCycleDays"), maintenanceCycleDays);
    w.put(QStringLiteral("lastMaintenanceDate"), lastMaintenanceDate);
    w.put(QStringLiteral("memo"), memo);
    w.put(QStringLiteral("productSts"), productSts);
    w.put(QStringLiteral("sts"), sts);
    w.putList(QStringLiteral("relationUsers"), relationUsers, [](const QString& s) { return JsonValue(s); });
    w.put(QStringLiteral("createUserId"), createUserId);
    w.put(QStringLiteral("createDate"), createDate);
    return w.toValue();
}
