#include "model/basic/local/machine_type_vo.h"

#include "utils/json_fields.h"

MachineTypeVo MachineTypeVo::fromJson(const JsonValue& json) {
    const StrictJsonReader r(json, u"MachineTypeVo");
    MachineTypeVo vo;
    vo.createByAi = r.boolean(u"createByAi");
    vo.id = r.string(u"id");
    vo.tenantId = r.integer(u"tenantId");
    vo.name = r.string(u"name");
    vo.layoutWidth = r.number(u"layoutWidth");
    vo.layoutHeight = r.number(u"layoutHeight");
    vo.sts = r.string(u"sts");
    vo.createUserId = r.string(u"createUserId");
    vo.createDate = r.string(u"createDate");
    return vo;
}

JsonValue MachineTypeVo::toJson() const {
    JsonRecordWriter w;
    w.put(QStringLiteral("createByAi"), createByAi);
    w.put(QStringLiteral("id"), id);
    w.put(QStringLiteral("tenantId"), tenantId);
    w.put(QStringLiteral("name"), name);
    w.put(QStringLiteral("layoutWidth"), layoutWidth);
    w.put(QStringLiteral("layoutHeight"), layoutHeight);
    w.put(QStringLiteral("sts"), sts);
    w.put(QStringLiteral("createUserId"), createUserId);
    w.put(QStringLiteral("createDate"), createDate);
    return w.toValue();
}
