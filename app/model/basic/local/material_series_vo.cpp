#include "model/basic/local/material_series_vo.h"

#include "utils/json_fields.h"

MaterialSeriesVo MaterialSeriesVo::fromJson(const JsonValue& json) {
    const StrictJsonReader r(json, u"MaterialSeriesVo");
    MaterialSeriesVo vo;
    vo.createByAi = r.boolean(u"createByAi");
    vo.id = r.string(u"id");
    vo.tenantId = r.integer(u"tenantId");
    vo.name = r.string(u"name");
    vo.sts = r.string(u"sts");
    vo.createUserId = r.string(u"createUserId");
    vo.createDate = r.string(u"createDate");
    return vo;
}

JsonValue MaterialSeriesVo::toJson() const {
    return JsonRecordWriter()
        .put(QStringLiteral("createByAi"), createByAi)
        .put(QStringLiteral("id"), id)
        .put(QStringLiteral("tenantId"), tenantId)
        .put(QStringLiteral("name"), name)
        .put(QStringLiteral("sts"), sts)
        .put(QStringLiteral("createUserId"), createUserId)
        .put(QStringLiteral("createDate"), createDate)
        .toValue();
}
