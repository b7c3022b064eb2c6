#include "ai_harness/core/number_input_type.h"

#include "utils/anchored_regex.h"

#include <QRegularExpression>

namespace {

const QRegularExpression& numberInputTypeIntegerPattern() {
    static const QRegularExpression pattern = anchoredRegex(QStringLiteral("-?(?:0|[1-9][0-9]*)"));
    return pattern;
}

// Negative, zero or positive as a is below, equal to or above b; by value.
int numberInputTypeCompare(const JsonNumber& a, const JsonNumber& b) {
    if (a.isInteger() && b.isInteger())
        return a.toInt() < b.toInt() ? -1 : a.toInt() > b.toInt() ? 1 : 0;
    const double x = a.toDouble();
    const double y = b.toDouble();
    return x < y ? -1 : x > y ? 1 : 0;
}

}  // namespace

NumberInputType::NumberInputType(bool integerOnly, std::optional<JsonNumber> minimum,
                                 std::optional<JsonNumber> maximum)
    : _integerOnly(integerOnly), _minimum(std::move(minimum)), _maximum(std::move(maximum)) {}

QString NumberInputType::category() const {
    return _integerOnly ? QStringLiteral("integer") : QStringLiteral("number");
}

JsonObject NumberInputType::identity() const {
    JsonObject json = InputType::identity();
    json.appendUnique(QStringLiteral("minimum"), _minimum ? JsonValue(*_minimum) : JsonValue());
    json.appendUnique(QStringLiteral("maximum"), _maximum ? JsonValue(*_maximum) : JsonValue());
    return json;
}

JsonValue NumberInputType::normalizeScalar(const JsonValue& value, const InputEnvironment& environment,
                                           const QString& path) const {
    if (!_integerOnly)
        return ScalarInputType::normalizeScalar(value, environment, path);
    if (const QString* text = value.asString()) {
        if (text->size() <= 20 && numberInputTypeIntegerPattern().match(*text).hasMatch()) {
            bool fits = false;
            const qint64 integer = text->toLongLong(&fits);
            if (!fits)
                reject(path);
            environment.hit(path, QStringLiteral("integer_string"));
            return JsonValue(integer);
        }
        return value;
    }
    if (const JsonNumber* number = value.asNumber()) {
        if (!number->isInteger() || !numberInputTypeIntegerPattern().match(number->text()).hasMatch())
            reject(path);
        return JsonValue(number->toInt());
    }
    return value;
}

InputValue NumberInputType::parse(const JsonValue& value, const InputEnvironment&,
                                  const QString& path) const {
    const JsonNumber* number = value.asNumber();
    if (!number || (_integerOnly && !number->isInteger()))
        reject(path);
    if ((_minimum && numberInputTypeCompare(*number, *_minimum) < 0) ||
        (_maximum && numberInputTypeCompare(*number, *_maximum) > 0)) {
        reject(path);
    }
    return value;
}

bool NumberInputType::acceptsCanonicalShape(const JsonValue& value) const {
    return value.isNumber();
}

bool NumberInputType::acceptsEquivalentScalar(const JsonValue& value) const {
    const QString* text = value.asString();
    return _integerOnly && text && numberInputTypeIntegerPattern().match(*text).hasMatch();
}
