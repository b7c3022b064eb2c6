#include "model/biz/biz_json.h"

#include "utils/errors.h"

std::optional<QStringList> BizJson::strings(const StrictJsonReader& r, QStringView key) {
    const JsonArray* array = r.arrayAt(key);
    if (!array)
        return std::nullopt;
    QStringList out;
    out.reserve(array->size());
    for (const JsonValue& v : *array) {
        const QString* text = v.asString();
        if (!text)
            r.wrongType(key, u"list of strings");
        out.append(*text);
    }
    return out;
}

std::optional<IsoDateTime> BizJson::dateTime(const StrictJsonReader& r, QStringView key) {
    const std::optional<QString> text = r.string(key);
    if (!text)
        return std::nullopt;
    return IsoDateTime::parse(*text);
}

JsonValue BizJson::stringsValue(const std::optional<QStringList>& list) {
    if (!list)
        return {};
    JsonArray array;
    array.reserve(list->size());
    for (const QString& text : *list)
        array.append(JsonValue(text));
    return JsonValue(std::move(array));
}

JsonValue BizJson::dateTimeValue(const std::optional<IsoDateTime>& value) {
    return value ? JsonValue(value->toString()) : JsonValue();
}
