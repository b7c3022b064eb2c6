#include "model/basic/local/tooling_vo.h"

#include "utils/json_fields.h"

ToolingVo ToolingVo::fromJson(const JsonValue& json) {
    const StrictJsonReader r(json, u"ToolingVo");
    ToolingVo vo;
    vo.id = r.string(u"id");
    vo.tenantId = r.integer(u"tenantId");
    vo.name = r.string(u"name");
    vo.sts = r.string(u"sts");
    vo.disassemblyRequired = r.boolean(u"disassemblyRequired");
    vo.memo = r.string(u"memo");
    vo.createUserId = r.string(u"createUserId");
    vo.createDate = r.string(u"createDate");
    vo.compatibleMachineTypes = r.list<MachineTypeVo>(u"compatibleMachineTypes", &MachineTypeVo::fromJson);
    return vo;
}

JsonValue ToolingVo::toJson() const {
    JsonRecordWriter w;
    w.put(QStringLiteral("id"), id);
    w.put(QStringLiteral("tenantId"), tenantId);
    w.put(QStringLiteral("name"), name);
    w.put(QStringLiteral("sts"), sts);
    w.put(QStringLiteral("disassemblyRequired"), disassemblyRequired);
    w.put(QStringLiteral("memo"), memo);
    w.put(QStringLiteral("createUserId"), createUserId);
    w.put(QStringLiteral("createDate"), createDate);
    w.putList(QStringLiteral("compatibleMachineTypes"), compatibleMachineTypes,
              [](const MachineTypeVo& v) { return v.toJson(); });
    return w.toValue();
}
