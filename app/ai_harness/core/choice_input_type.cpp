#include "ai_harness/core/choice_input_type.h"

#include "ai_harness/core/bounded_input_json.h"
#include "utils/anchored_regex.h"
#include "utils/errors.h"

#include <QRegularExpression>
#include <limits>

namespace {

// A number as (digits without leading or trailing zeros, power of ten, negative); zero is
// ("", 0, false) whatever its sign. nullopt when the text is no number or its exponent does not fit.
struct ChoiceInputNumber {
    QString digits;
    qint64 scale = 0;
    bool negative = false;
    bool operator==(const ChoiceInputNumber& other) const = default;
};

std::optional<ChoiceInputNumber> choiceInputReduce(const QString& text) {
    static const QRegularExpression pattern =
        anchoredRegex(QStringLiteral(R"((-?)([0-9]+)(?:\.([0-9]+))?(?:[eE]([+-]?[0-9]+))?)"));
    const auto match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    qint64 exponent = 0;
    if (match.hasCaptured(4)) {
        bool ok = false;
        exponent = match.captured(4).toLongLong(&ok);
        if (!ok)
            return std::nullopt;
    }
    const QString fraction = match.captured(3);
    QString digits = match.captured(2) + fraction;
    qsizetype lead = 0;
    while (lead < digits.size() && digits[lead] == u'0')
        ++lead;
    digits.remove(0, lead);
    if (digits.isEmpty())
        return ChoiceInputNumber{};
    qsizetype trailing = 0;
    while (digits[digits.size() - 1 - trailing] == u'0')
        ++trailing;
    digits.chop(trailing);
    // Both parts are far from the 64-bit ends unless the exponent is, so only that can overflow.
    const qint64 shift = qint64(trailing) - qint64(fraction.size());
    if ((shift > 0 && exponent > std::numeric_limits<qint64>::max() - shift) ||
        (shift < 0 && exponent < std::numeric_limits<qint64>::min() - shift)) {
        return std::nullopt;
    }
    return ChoiceInputNumber{digits, exponent + shift, !match.captured(1).isEmpty()};
}

bool choiceInputSingleMember(const JsonValue& value, QStringView name, const JsonValue** member = nullptr) {
    const JsonObject* object = value.asObject();
    if (!object || object->size() != 1 || !object->contains(name))
        return false;
    if (member)
        *member = &BoundedInputJson::inputValue(*object, name);
    return true;
}

}  // namespace

bool inputChoiceValuesEqual(const JsonValue& a, const JsonValue& b) {
    if (a.isNumber() || b.isNumber()) {
        if (!a.isNumber() || !b.isNumber())
            return false;
        const auto x = choiceInputReduce(a.toNumber().text());
        const auto y = choiceInputReduce(b.toNumber().text());
        return x && y && *x == *y;
    }
    if (a.type() != b.type())
        return false;
    switch (a.type()) {
        case JsonValue::Type::Null:
            return true;
        case JsonValue::Type::Bool:
            return a.toBool() == b.toBool();
        case JsonValue::Type::String:
            return a.toString() == b.toString();
        case JsonValue::Type::Array: {
            const JsonArray& x = a.toArray();
            const JsonArray& y = b.toArray();
            if (x.size() != y.size())
                return false;
            for (qsizetype i = 0; i < x.size(); ++i) {
                if (!inputChoiceValuesEqual(x[i], y[i]))
                    return false;
            }
            return true;
        }
        case JsonValue::Type::Object: {
            const JsonObject& x = a.toObject();
            const JsonObject& y = b.toObject();
            if (x.size() != y.size())
                return false;
            for (const auto& [key, member] : x) {
                const JsonValue* other = y.find(key);
                if (!other || !inputChoiceValuesEqual(member, *other))
                    return false;
            }
            return true;
        }
        case JsonValue::Type::Number:
            break;
    }
    return false;
}

ChoiceInputType::ChoiceInputType(QString kind, QString source, Options options, bool acceptsLabel,
                                 InputTypePtr valueType)
    : _kind(std::move(kind))
    , _source(std::move(source))
    , _options(std::move(options))
    , _acceptsLabel(acceptsLabel)
    , _valueType(std::move(valueType)) {
    if ((_kind != u"dictionary" && _kind != u"unit" && _kind != u"scoped_choice") || _source.isEmpty() ||
        !_options)
        throw ArgumentError(QStringLiteral("Invalid choice registration"));
}

QString ChoiceInputType::category() const {
    return _kind;
}

JsonObject ChoiceInputType::identity() const {
    JsonObject json = InputType::identity();
    json.appendUnique(QStringLiteral("source"), _source);
    json.appendUnique(QStringLiteral("accepts_label"), _acceptsLabel);
    json.appendUnique(QStringLiteral("value_type"),
                      _valueType ? JsonValue(_valueType->identity()) : JsonValue());
    return json;
}

JsonObject ChoiceInputType::describe() const {
    JsonArray list;
    for (const InputChoice& choice : _options(InputEnvironment{})) {
        JsonObject option;
        option.appendUnique(QStringLiteral("value"), choice.value);
        option.appendUnique(QStringLiteral("text"), choice.text);
        list.append(std::move(option));
    }
    JsonObject json = InputType::identity();
    json.appendUnique(QStringLiteral("source"), _source);
    json.appendUnique(QStringLiteral("options"), std::move(list));
    return json;
}

JsonValue ChoiceInputType::normalizeOperand(const JsonValue& value, const QList<InputChoice>& options,
                                            const InputEnvironment& environment, const QString& path) const {
    for (const InputChoice& option : options) {
        if (inputChoiceValuesEqual(option.value, value))
            return value;
    }
    if (_acceptsLabel && value.isString()) {
        for (const InputChoice& option : options) {
            if (option.text == value.toString())
                return value;
        }
    }
    if (value.isNumber())
        return value;
    if (_valueType && !value.isObject() && !value.isArray())
        return _valueType->normalize(value, environment, path);
    return value;
}

JsonValue ChoiceInputType::normalize(const JsonValue& value, const InputEnvironment& environment,
                                     const QString& path) const {
    const QList<InputChoice> options = _options(environment);
    for (const InputChoice& option : options) {
        if (inputChoiceValuesEqual(option.value, value))
            return value;
    }
    const JsonValue* member = nullptr;
    if (choiceInputSingleMember(value, u"value", &member)) {
        if (member->isObject() || member->isArray())
            reject(path, QStringLiteral("registered_choice_type"));
        environment.hit(path, QStringLiteral("choice_value"));
        return normalizeOperand(*member, options, environment, path);
    }
    if ((_kind == u"unit" || _acceptsLabel) && choiceInputSingleMember(value, u"name", &member) &&
        member->isString()) {
        const QString& name = member->toString();
        const InputChoice* labelled = nullptr;
        int labelledCount = 0;
        for (const InputChoice& option : options) {
            if (option.text == name) {
                labelled = &option;
                ++labelledCount;
            }
        }
        bool conflict = false;
        if (labelledCount == 1) {
            for (const InputChoice& option : options) {
                if (inputChoiceValuesEqual(option.value, JsonValue(name)) &&
                    !inputChoiceValuesEqual(option.value, labelled->value)) {
                    conflict = true;
                }
            }
        }
        if (labelledCount != 1 || conflict)
            reject(path, QStringLiteral("current_unique_choice"));
        environment.hit(path, QStringLiteral("choice_name"));
        return labelled->value;
    }
    return normalizeOperand(value, options, environment, path);
}

InputValue ChoiceInputType::parse(const JsonValue& value, const InputEnvironment& environment,
                                  const QString& path) const {
    const QList<InputChoice> options = _options(environment);
    QList<const InputChoice*> matches;
    for (const InputChoice& option : options) {
        if (inputChoiceValuesEqual(option.value, value))
            matches.append(&option);
    }
    if (matches.isEmpty() && _acceptsLabel && value.isString()) {
        for (const InputChoice& option : options) {
            if (option.text == value.toString())
                matches.append(&option);
        }
    }
    if (matches.size() != 1)
        reject(path, QStringLiteral("current_unique_choice"));
    const JsonValue& selected = matches.front()->value;
    if (_valueType)
        return _valueType->read(selected, environment, path);
    if (!selected.isString() && !selected.isBool() && !selected.isNumber())
        reject(path, QStringLiteral("registered_choice_type"));
    return selected;
}

bool ChoiceInputType::acceptsCanonicalShape(const JsonValue& value) const {
    if (_valueType)
        return _valueType->acceptsCanonicalShape(value);
    return value.isString() || value.isBool() || value.isNumber();
}

bool ChoiceInputType::acceptsEquivalentShape(const JsonValue& value) const {
    const JsonValue* member = nullptr;
    if ((_kind == u"unit" || _acceptsLabel) && choiceInputSingleMember(value, u"name", &member) &&
        member->isString())
        return true;
    return acceptsEquivalentScalar(value);
}

bool ChoiceInputType::acceptsEquivalentScalar(const JsonValue& value) const {
    return _valueType && _valueType->acceptsEquivalentScalar(value);
}
