#include "ai_harness/core/input_value.h"

#include "utils/anchored_regex.h"
#include "utils/errors.h"

#include <QRegularExpression>
#include <algorithm>

struct ValidatedInput::Data {
    std::vector<Field> fields;
};

InputDecimal::InputDecimal(QString text) : _text(std::move(text)) {
    static const QRegularExpression exact = anchoredRegex(QStringLiteral(R"(-?[0-9]+(?:\.[0-9]+)?)"));
    if (!exact.match(_text).hasMatch())
        throw ArgumentError(QStringLiteral("Invalid exact decimal"));
}

ValidatedInput::ValidatedInput() : _data(std::make_shared<const Data>()) {}

ValidatedInput::ValidatedInput(std::vector<Field> fields)
    : _data(std::make_shared<const Data>(Data{std::move(fields)})) {}

const InputValue& ValidatedInput::get(QStringView name) const {
    static const InputValue none;
    for (const auto& [key, value] : _data->fields) {
        if (key == name)
            return value;
    }
    return none;
}

bool ValidatedInput::contains(QStringView name) const {
    return std::any_of(_data->fields.begin(), _data->fields.end(),
                       [&](const Field& f) { return f.first == name; });
}

const std::vector<ValidatedInput::Field>& ValidatedInput::fields() const {
    return _data->fields;
}

qsizetype ValidatedInput::size() const {
    return static_cast<qsizetype>(_data->fields.size());
}

bool InputValue::isNull() const {
    const JsonValue* value = json();
    return value && value->isNull();
}

const InputValue::List* InputValue::list() const {
    const auto* items = std::get_if<std::shared_ptr<const List>>(&_value);
    return items ? items->get() : nullptr;
}

const InputExtensionValue* InputValue::extension() const {
    const auto* value = std::get_if<std::shared_ptr<const InputExtensionValue>>(&_value);
    return value ? value->get() : nullptr;
}
