#include "ai_harness/core/bounded_input_json.h"

#include "utils/errors.h"
#include "utils/json_reader.h"
#include "utils/json_writer.h"

JsonObject BoundedInputJson::decodeObject(QStringView text, qint64 byteBound) {
    if (byteBound < 1)
        throw ArgumentError(QStringLiteral("JSON limits must be positive"));
    if (utf8Length(text) > byteBound)
        throw FormatException(QStringLiteral("Arguments exceed byte limit at $"));
    JsonReadOptions options;
    options.rejectDuplicateKeys = true;
    options.maxDepth = kMaxDepth;
    options.maxValues = kMaxValues;
    qsizetype end = 0;
    JsonValue value = JsonReader::parsePrefix(text, &end, options);
    while (end < text.size()) {
        const QChar c = text[end];
        if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r')
            break;
        ++end;
    }
    if (end != text.size() || !value.isObject())
        throw FormatException(QStringLiteral("Expected one JSON object at $"));
    return value.toObject();
}

const JsonValue& BoundedInputJson::inputValue(const JsonObject& object, QStringView key) {
    return object.value(key);
}

const JsonValue& BoundedInputJson::inputValue(const JsonArray& array, qsizetype index) {
    if (index < 0 || index >= array.size())
        return JsonValue::null();
    return array.at(index);
}

const JsonValue& BoundedInputJson::inputValue(const JsonValue& container, QStringView key) {
    if (const JsonObject* object = container.asObject())
        return object->value(key);
    return JsonValue::null();
}

QString BoundedInputJson::canonicalJson(const JsonValue& value) {
    return JsonWriter::write(value, JsonWriter::KeyOrder::Sorted);
}

QString BoundedInputJson::canonicalJson(const JsonObject& object) {
    return JsonWriter::write(JsonValue(object), JsonWriter::KeyOrder::Sorted);
}

JsonObject BoundedInputJson::freezeObject(const JsonObject& object) {
    return object;
}

JsonObject BoundedInputJson::copyObject(const JsonObject& object,
                                        const std::function<bool(const QString&)>& include) {
    JsonObject copy;
    copy.reserve(object.size());
    for (const auto& [key, value] : object) {
        if (!include || include(key))
            copy.appendUnique(key, value);
    }
    return copy;
}

qint64 BoundedInputJson::utf8Length(QStringView text) {
    qint64 bytes = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80) {
            bytes += 1;
        } else if (c < 0x800) {
            bytes += 2;
        } else if (QChar::isHighSurrogate(c) && i + 1 < n && text[i + 1].isLowSurrogate()) {
            bytes += 4;
            ++i;
        } else {
            bytes += 3;
        }
    }
    return bytes;
}
