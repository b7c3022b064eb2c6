#include "model/basic/local/process_template_vo.h"

#include "utils/json_fields.h"

ProcessTemplateVo ProcessTemplateVo::fromJson(const JsonValue& json) {
    const StrictJsonReader r(json, u"ProcessTemplateVo");
    ProcessTemplateVo vo;
    vo.createByAi = r.boolean(u"createByAi");
    vo.id = r.string(u"id");
    vo.tenantId = r.integer(u"tenantId");
    vo.name = r.string(u"name");
    vo.versionCode = r.string(u"versionCode");
    vo.configurationRevision = r.string(u"configurationRevision");
    vo.sts = r.string(u"sts");
    vo.systemTmp = r.boolean(u"systemTmp");
    vo.processList = r.list<JsonObject>(u"processList", [](const JsonValue& v) { return v.toObject(); });
    vo.createUserId = r.string(u"createUserId");
    vo.createDate = r.string(u"createDate");
    return vo;
}

JsonValue ProcessTemplateVo::toJson() const {
    JsonRecordWriter w;
    w.put(QStringLiteral("createByAi"), createByAi);
    w.put(QStringLiteral("id"), id);
    w.put(QStringLiteral("tenantId"), tenantId);
    w.put(QStringLiteral("name"), name);
    w.put(QStringLiteral("versionCode"), versionCode);
    w.put(QStringLiteral("configurationRevision"), configurationRevision);
    w.put(QStringLiteral("sts"), sts);
    w.put(QStringLiteral("systemTmp"), systemTmp);
    w.putList(QStringLiteral("processList"), processList, [](const JsonObject& o) { return JsonValue(o); });
    w.put(QStringLiteral("createUserId"), createUserId);
    w.put(QStringLiteral("createDate"), createDate);
    return w.toValue();
}

QString ProcessTemplateVo::vname() const {
    const QString base = name.value_or(QString());
    if (versionCode)
        return base + u'v' + *versionCode;
    return base;
}
