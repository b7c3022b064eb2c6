#include "model/sys/abstract_customize_vo.h"

#include "utils/errors.h"

JsonValue AbstractCustomizeVoImpl::getValue(const QString& key) const {
    if (!customizeProps)
        return JsonValue();
    return customizeProps->value(key);
}

void AbstractCustomizeVoImpl::setValue(const QString& key, const JsonValue& value) {
    if (!customizeProps)
        customizeProps.emplace();
    if (value.isNull())
        customizeProps->remove(key);
    else
        customizeProps->insert(key, value);
}

std::optional<Decimal> AbstractCustomizeVoImpl::getDecimalValue(const QString& key) const {
    const JsonValue value = getValue(key);
    if (value.isNull())
        return std::nullopt;
    if (const QString* text = value.asString())
        return Decimal::tryParse(*text);
    throw FormatException(QStringLiteral("customizeProps.%1: expected decimal text but found %2")
                              .arg(key, JsonValue::typeName(value.type())));
}

void AbstractCustomizeVoImpl::setDecimalValue(const QString& key, const std::optional<Decimal>& value) {
    setValue(key, value ? JsonValue(value->toString()) : JsonValue());
}
