#include "model/basic/local/shelf_vo.h"

#include "utils/json_fields.h"

ShelfVo ShelfVo::fromJson(const JsonValue& json) {
    const StrictJsonReader r(json, u"ShelfVo");
    ShelfVo vo;
    vo.createByAi = r.boolean(u"createByAi");
    vo.id = r.string(u"id");
    vo.tenantId = r.integer(u"tenantId");
    vo.name = r.string(u"name");
    vo.sts = r.string(u"sts");
    vo.warehsId = r.string(u"warehsId");
    vo.factoryAreaId = r.string(u"factoryAreaId");
    vo.layoutGroupId = r.string(u"layoutGroupId");
    vo.layoutRow = r.integer(u"layoutRow");
    vo.layoutColumn = r.integer(u"layoutColumn");
    vo.layoutX = r.number(u"layoutX");
    vo.layoutY = r.number(u"layoutY");
    vo.layoutWidth = r.number(u"layoutWidth");
    vo.layoutHeight = r.number(u"layoutHeight");
    vo.layoutOrderby = r.integer(u"layoutOrderby");
    vo.tagList = r.list<JsonObject>(u"tagList", [](const JsonValue& v) { return v.toObject(); });
    vo.createUserId = r.string(u"createUserId");
    vo.createDate = r.string(u"createDate");
    return vo;
}

JsonValue ShelfVo::toJson() const {
    JsonRecordWriter w;
    w.put(QStringLiteral("createByAi"), createByAi);
    w.put(QStringLiteral("id"), id);
    w.put(QStringLiteral("tenantId"), tenantId);
    w.put(QStringLiteral("name"), name);
    w.put(QStringLiteral("sts"), sts);
    w.put(QStringLiteral("warehsId"), warehsId);
    w.put(QStringLiteral("factoryAreaId"), factoryAreaId);
    w.put(QStringLiteral("layoutGroupId"), layoutGroupId);
    w.put(QStringLiteral("layoutRow"), layoutRow);
    w.put(QStringLiteral("layoutColumn"), layoutColumn);
    w.put(QStringLiteral("layoutX"), layoutX);
    w.put(QStringLiteral("layoutY"), layoutY);
    w.put(QStringLiteral("layoutWidth"), layoutWidth);
    w.put(QStringLiteral("layoutHeight"), layoutHeight);
    w.put(QStringLiteral("layoutOrderby"), layoutOrderby);
    w.putList(QStringLiteral("tagList"), tagList, [](const JsonObject& o) { return JsonValue(o); });
    w.put(QStringLiteral("createUserId"), createUserId);
    w.put(QStringLiteral("createDate"), createDate);
    return w.toValue();
}
