#include "model/sys/dictionary_vo.h"

#include "utils/json_fields.h"

DictionaryVo DictionaryVo::fromJson(const JsonValue& json) {
    const StrictJsonReader r(json, u"DictionaryVo");
    DictionaryVo vo;
    if (auto v = r.string(u"value"))
        vo.value = *v;
    else
        r.wrongType(u"value", u"string");
    vo.text = r.string(u"text");
    vo.webClass = r.string(u"webClass");
    vo.orderby = r.integer(u"orderby");
    return vo;
}

JsonValue DictionaryVo::toJson() const {
    JsonRecordWriter w;
    w.put(QStringLiteral("value"), std::optional<QString>(value));
    w.put(QStringLiteral("text"), text);
    w.put(QStringLiteral("webClass"), webClass);
    w.put(QStringLiteral("orderby"), orderby);
    return w.toValue();
}
