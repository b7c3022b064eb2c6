#include "model/machine_status/machine_area_region_vo.h"

#include "utils/json_fields.h"

MachineAreaRegionVo MachineAreaRegionVo::fromJson(const JsonValue& json) {
    const StrictJsonReader r(json, u"MachineAreaRegionVo");
    MachineAreaRegionVo region;
    region.id = r.string(u"id");
    region.factoryAreaId = r.string(u"factoryAreaId");
    region.name = r.string(u"name");
    region.layoutX = r.number(u"layoutX");
    region.layoutY = r.number(u"layoutY");
    region.layoutWidth = r.number(u"layoutWidth");
    region.layoutHeight = r.number(u"layoutHeight");
    region.colorHex = r.string(u"colorHex");
    region.orderby = r.integer(u"orderby");
    return region;
}

JsonValue MachineAreaRegionVo::toJson() const {
    JsonRecordWriter w;
    w.put(QStringLiteral("id"), id);
    w.put(QStringLiteral("factoryAreaId"), factoryAreaId);
    w.put(QStringLiteral("name"), name);
    w.put(QStringLiteral("layoutX"), layoutX);
    w.put(QStringLiteral("layoutY"), layoutY);
    w.put(QStringLiteral("layoutWidth"), layoutWidth);
    w.put(QStringLiteral("layoutHeight"), layoutHeight);
    w.put(QStringLiteral("colorHex"), colorHex);
    w.put(QStringLiteral("orderby"), orderby);
    return w.toValue();
}
