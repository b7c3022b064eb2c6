#include "model/basic/local/attri_vo.h"

#include "utils/json_fields.h"

AttriVo AttriVo::fromJson(const JsonValue& json) {
    const StrictJsonReader r(json, u"AttriVo");
    AttriVo vo;
    vo.createByAi = r.boolean(u"createByAi");
    vo.id = r.string(u"id");
    vo.tenantId = r.integer(u"tenantId");
    vo.name = r.string(u"name");
    vo.sts = r.string(u"sts");
    vo.createUserId = r.string(u"createUserId");
    vo.createDate = r.string(u"createDate");
    vo.attriValIds = r.list<QString>(u"attriValIds", &StrictJsonReader::stringValue);
    vo.attriValList = r.list<AttriValVo>(u"attriValList", &AttriValVo::fromJson);
    return vo;
}

JsonValue AttriVo::toJson() const {
    JsonRecordWriter w;
    w.put(QStringLiteral("createByAi"), createByAi);
    w.put(QStringLiteral("id"), id);
    w.put(QStringLiteral("tenantId"), tenantId);
    w.put(QStringLiteral("name"), name);
    w.put(QStringLiteral("sts"), sts);
    w.put(QStringLiteral("createUserId"), createUserId);
    w.put(QStringLiteral("createDate"), createDate);
    w.putList(QStringLiteral("attriValIds"), attriValIds, [](const QString& s) { return JsonValue(s); });
    w.putList(QStringLiteral("attriValList"), attriValList, [](const AttriValVo& v) { return v.toJson(); });
    return w.toValue();
}
