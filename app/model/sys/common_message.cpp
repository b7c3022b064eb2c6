#include "model/sys/common_message.h"

#include "utils/errors.h"

namespace {

[[noreturn]] void commonMessageWrongType(QStringView key, QStringView expected, const JsonValue& found) {
    throw FormatException(QStringLiteral("CommonMessage.%1: expected %2 but found %3")
                              .arg(key.toString(), expected.toString(), JsonValue::typeName(found.type())));
}

}  // namespace

CommonMessage CommonMessage::fromJson(const JsonValue& json) {
    const JsonObject* map = json.asObject();
    if (!map)
        throw FormatException(QStringLiteral("CommonMessage: expected a JSON object but found ") +
                              JsonValue::typeName(json.type()));
    CommonMessage m;
    const JsonValue& success = map->value(u"success");
    if (!success.isBool())
        commonMessageWrongType(u"success", u"bool", success);
    m.success = success.toBool();
    const JsonValue& message = map->value(u"message");
    if (const QString* text = message.asString())
        m.message = *text;
    else if (!message.isNull())
        commonMessageWrongType(u"message", u"string", message);
    const JsonValue& errorCode = map->value(u"errorCode");
    if (const JsonNumber* n = errorCode.asNumber(); n && n->isInteger())
        m.errorCode = n->toInt();
    else if (!errorCode.isNull())
        commonMessageWrongType(u"errorCode", u"integer", errorCode);
    m.result = map->value(u"result");
    if (const QString* text = m.result.asString())
        m.resultText = *text;
    return m;
}

JsonValue CommonMessage::toJson() const {
    JsonObject o;
    o.appendUnique(QStringLiteral("success"), success);
    o.appendUnique(QStringLiteral("message"), message);
    o.appendUnique(QStringLiteral("errorCode"), errorCode ? JsonValue(*errorCode) : JsonValue());
    o.appendUnique(QStringLiteral("result"), result);
    return JsonValue(std::move(o));
}
