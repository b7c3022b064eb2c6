#include "model/basic/local/common_local_vo.h"

#include "utils/json_fields.h"

void CommonLocalVo::readCommon(CommonLocalVo& vo, const JsonValue& json, QStringView record) {
    const StrictJsonReader r(json, record);
    vo.createByAi = r.boolean(u"createByAi");
    vo.id = r.string(u"id");
    vo.tenantId = r.integer(u"tenantId");
    vo.name = r.string(u"name");
    vo.sts = r.string(u"sts");
    vo.createUserId = r.string(u"createUserId");
    vo.createDate = r.string(u"createDate");
}

JsonValue CommonLocalVo::toJson() const {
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
