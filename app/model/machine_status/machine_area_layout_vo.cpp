#include "model/machine_status/machine_area_layout_vo.h"

#include "utils/json_fields.h"

MachineAreaLayoutVo MachineAreaLayoutVo::fromJson(const JsonValue& json) {
    const StrictJsonReader r(json, u"MachineAreaLayoutVo");
    MachineAreaLayoutVo layout;
    layout.factoryAreaId = r.string(u"factoryAreaId");
    layout.canvasWidth = r.number(u"canvasWidth").value_or(2000);
    layout.canvasHeight = r.number(u"canvasHeight").value_or(1200);
    layout.gateDirection = r.string(u"gateDirection").value_or(QStringLiteral("south"));
    return layout;
}

JsonValue MachineAreaLayoutVo::toJson() const {
    JsonRecordWriter w;
    w.put(QStringLiteral("factoryAreaId"), factoryAreaId);
    w.putValue(QStringLiteral("canvasWidth"), canvasWidth);
    w.putValue(QStringLiteral("canvasHeight"), canvasHeight);
    w.putValue(QStringLiteral("gateDirection"), gateDirection);
    return w.toValue();
}
