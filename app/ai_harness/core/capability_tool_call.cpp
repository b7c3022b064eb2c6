#include "ai_harness/core/capability_tool_call.h"

#include "ai_harness/core/bounded_input_json.h"
#include "utils/errors.h"
#include "utils/json_reader.h"

#include <QCryptographicHash>

QString CapabilityToolCall::canonicalArgumentsJson() const {
    return BoundedInputJson::canonicalJson(arguments);
}

JsonObject CapabilityToolCall::argumentsFromOwnedItem() const {
    const auto invalid = [] { return FormatException(QStringLiteral("Invalid owned function-call item")); };
    JsonValue item;
    try {
        item = JsonReader::parse(ownerItemJson);
    } catch (const FormatException&) {
        throw invalid();
    }
    const JsonObject* object = item.asObject();
    if (!object || object->value(u"type") != JsonValue("function_call") ||
        object->value(u"call_id") != JsonValue(callId) || !object->value(u"arguments").isString())
        throw invalid();
    const QString& text = object->value(u"arguments").toString();
    JsonObject decoded = BoundedInputJson::decodeObject(text, BoundedInputJson::utf8Length(text) + 1);
    if (BoundedInputJson::canonicalJson(decoded) != canonicalArgumentsJson())
        throw FormatException(QStringLiteral("Execution arguments differ from the function-call owner"));
    return decoded;
}

QString CapabilityRejectedCall::unregisteredCapabilityId(const QString& toolName) {
    const QByteArray digest = QCryptographicHash::hash(toolName.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QStringLiteral("provider.unregistered.") + QString::fromLatin1(digest.left(16));
}
