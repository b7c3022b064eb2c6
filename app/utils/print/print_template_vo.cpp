#include "utils/print/print_template_vo.h"

#include "utils/errors.h"

namespace {

const JsonValue& printTemplateVoRequired(const JsonObject& o, QStringView key) {
    const JsonValue* v = o.find(key);
    if (!v || v->isNull())
        throw FormatException(QStringLiteral("PrintTemplateVo: missing ") + key.toString());
    return *v;
}

qint64 printTemplateVoInteger(const JsonValue& v, QStringView key) {
    if (!v.isNumber())
        throw FormatException(QStringLiteral("PrintTemplateVo: ") + key.toString() +
                              QStringLiteral(" must be a number"));
    return v.toNumber().toInt();
}

}  // namespace

PrintTemplateVo PrintTemplateVo::fromJson(const JsonValue& json) {
    const JsonObject& o = json.toObject();
    PrintTemplateVo vo;
    vo.id = printTemplateVoInteger(printTemplateVoRequired(o, u"id"), u"id");
    if (const JsonValue* t = o.find(u"tenantId"); t && !t->isNull())
        vo.tenantId = printTemplateVoInteger(*t, u"tenantId");
    vo.code = printTemplateVoRequired(o, u"code").toString();
    vo.name = printTemplateVoRequired(o, u"name").toString();
    if (const JsonValue* u = o.find(u"url"); u && !u->isNull())
        vo.url = u->toString();
    if (const JsonValue* v = o.find(u"urlVersionId"); v && !v->isNull())
        vo.urlVersionId = printTemplateVoInteger(*v, u"urlVersionId");
    vo.jsonTemplate = printTemplateVoRequired(o, u"jsonTemplate").toString();
    return vo;
}

JsonValue PrintTemplateVo::toJson() const {
    JsonObject o;
    o.appendUnique(QStringLiteral("id"), id);
    o.appendUnique(QStringLiteral("tenantId"), tenantId);
    o.appendUnique(QStringLiteral("code"), code);
    o.appendUnique(QStringLiteral("name"), name);
    o.appendUnique(QStringLiteral("url"), url ? JsonValue(*url) : JsonValue());
    o.appendUnique(QStringLiteral("urlVersionId"), urlVersionId ? JsonValue(*urlVersionId) : JsonValue());
    o.appendUnique(QStringLiteral("jsonTemplate"), jsonTemplate);
    return o;
}
