#pragma once

#include "ai_harness/core/business_resolution.h"
#include "utils/json_value.h"

#include <QString>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

// The exact text of a parsed decimal ("-0", "0012.300" stay as written).
class InputDecimal {
public:
    // ArgumentError "Invalid exact decimal" unless the text matches ^-?[0-9]+(?:\.[0-9]+)?$.
    explicit InputDecimal(QString text);
    const QString& text() const { return _text; }
    bool operator==(const InputDecimal& other) const = default;

private:
    QString _text;
};

// A parsed published reference: its text and the operand the input authority resolved it to.
struct InputReferenceValue {
    QString reference;
    JsonValue target;
};

// Parsed values of input kinds defined outside the agent core derive from this.
class InputExtensionValue {
public:
    virtual ~InputExtensionValue() = default;
};

class InputValue;

// The fields of an input that were given (or defaulted) and parsed, in declaration order;
// a cleared field is held as null.
class ValidatedInput {
public:
    using Field = std::pair<QString, InputValue>;

    ValidatedInput();
    explicit ValidatedInput(std::vector<Field> fields);

    // The field's value; a null value when the field is not held.
    const InputValue& get(QStringView name) const;
    bool contains(QStringView name) const;
    const std::vector<Field>& fields() const;
    qsizetype size() const;

private:
    struct Data;
    std::shared_ptr<const Data> _data;
};

// What an input type's parse hands to the business code: a JSON value (texts, numbers, booleans,
// choice values, dates; null for a clear), an exact decimal, a resolved reference, a business
// selection, a list of parsed items, a nested validated input, or a value of an outside kind.
class InputValue {
public:
    using List = std::vector<InputValue>;

    InputValue() = default;
    InputValue(JsonValue json) : _value(std::move(json)) {}
    InputValue(InputDecimal decimal) : _value(std::move(decimal)) {}
    InputValue(InputReferenceValue reference) : _value(std::move(reference)) {}
    InputValue(BusinessSelectionResult selection) : _value(std::move(selection)) {}
    InputValue(List items) : _value(std::make_shared<const List>(std::move(items))) {}
    InputValue(ValidatedInput input) : _value(std::move(input)) {}
    InputValue(std::shared_ptr<const InputExtensionValue> extension) : _value(std::move(extension)) {}

    // A JSON null: a cleared field or an absent value.
    bool isNull() const;
    const JsonValue* json() const { return std::get_if<JsonValue>(&_value); }
    const InputDecimal* decimal() const { return std::get_if<InputDecimal>(&_value); }
    const InputReferenceValue* reference() const { return std::get_if<InputReferenceValue>(&_value); }
    const BusinessSelectionResult* businessSelection() const {
        return std::get_if<BusinessSelectionResult>(&_value);
    }
    const List* list() const;
    const ValidatedInput* validatedInput() const { return std::get_if<ValidatedInput>(&_value); }
    const InputExtensionValue* extension() const;

private:
    std::variant<JsonValue, InputDecimal, InputReferenceValue, BusinessSelectionResult,
                 std::shared_ptr<const List>, ValidatedInput, std::shared_ptr<const InputExtensionValue>>
        _value;
};
