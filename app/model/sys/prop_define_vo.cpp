#include "model/sys/prop_define_vo.h"

#include "utils/json_fields.h"

PropDefineVo PropDefineVo::fromJson(const JsonValue& json) {
    const StrictJsonReader r(json, u"PropDefineVo");
    PropDefineVo vo;
    vo.id = r.integer(u"id");
    if (auto v = r.string(u"location"))
        vo.location = *v;
    else
        r.wrongType(u"location", u"string");
    if (auto v = r.string(u"vname"))
        vo.vname = *v;
    else
        r.wrongType(u"vname", u"string");
    if (auto v = r.string(u"prop"))
        vo.prop = *v;
    else
        r.wrongType(u"prop", u"string");
    vo.valueProp = r.string(u"valueProp");
    if (auto v = r.string(u"propType"))
        vo.propType = *v;
    else
        r.wrongType(u"propType", u"string");
    vo.parameter = r.string(u"parameter");
    vo.secProp = r.string(u"secProp");
    vo.secValueProp = r.string(u"secValueProp");
    vo.required = r.boolean(u"required").value_or(false);
    vo.search = r.boolean(u"search").value_or(false);
    vo.form = r.boolean(u"form").value_or(false);
    vo.list = r.boolean(u"list").value_or(false);
    vo.width = r.number(u"width");
    vo.listWidth = r.number(u"listWidth");
    return vo;
}

JsonValue PropDefineVo::toJson() const {
    JsonRecordWriter w;
    w.put(QStringLiteral("id"), id);
    w.put(QStringLiteral("location"), std::optional<QString>(location));
    w.put(QStringLiteral("vname"), std::optional<QString>(vname));
    w.put(QStringLiteral("prop"), std::optional<QString>(prop));
    w.put(QStringLiteral("valueProp"), valueProp);
    w.put(QStringLiteral("propType"), std::optional<QString>(propType));
    w.put(QStringLiteral("parameter"), parameter);
    w.put(QStringLiteral("secProp"), secProp);
    w.put(QStringLiteral("secValueProp"), secValueProp);
    w.put(QStringLiteral("required"), std::optional<bool>(required));
    w.put(QStringLiteral("search"), std::optional<bool>(search));
    w.put(QStringLiteral("form"), std::optional<bool>(form));
    w.put(QStringLiteral("list"), std::optional<bool>(list));
    w.put(QStringLiteral("width"), width);
    w.put(QStringLiteral("listWidth"), listWidth);
    return w.toValue();
}
