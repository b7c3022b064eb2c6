#include "ai_harness/core/decimal_input_type.h"

#include "utils/anchored_regex.h"

#include <QRegularExpression>
#include <algorithm>

DecimalInputType::DecimalInputType(int maxDigits) : _maxDigits(maxDigits) {}

QString DecimalInputType::category() const {
    return QStringLiteral("decimal");
}

JsonObject DecimalInputType::identity() const {
    JsonObject json = InputType::identity();
    json.appendUnique(QStringLiteral("max_digits"), _maxDigits);
    return json;
}

JsonObject DecimalInputType::describe() const {
    JsonObject json = identity();
    json.appendUnique(QStringLiteral("format"), QStringLiteral("decimal_string"));
    return json;
}

std::optional<QString> DecimalInputType::expandNumberText(QStringView text, int maxDigits) {
    static const QRegularExpression pattern =
        anchoredRegex(QStringLiteral(R"((-?)([0-9]+)(?:\.([0-9]+))?(?:[eE]([+-]?[0-9]+))?)"));
    if (text.size() > qsizetype(maxDigits) + 16)
        return std::nullopt;
    const QString owned = text.toString();
    const auto match = pattern.match(owned);
    if (!match.hasMatch())
        return std::nullopt;
    const QStringView integerDigits = match.capturedView(2);
    const QStringView fractionDigits = match.capturedView(3);
    qint64 exponent = 0;
    if (match.hasCaptured(4)) {
        bool ok = false;
        exponent = match.capturedView(4).toLongLong(&ok);
        if (!ok)
            return std::nullopt;
    }
    if (exponent > maxDigits || exponent < -qint64(maxDigits))
        return std::nullopt;
    const QString digits = integerDigits.toString() + fractionDigits.toString();
    const qint64 d = digits.size();
    const qint64 p = exponent + integerDigits.size();
    const qint64 written = p > 0 ? std::max(d, p) : d - p + 1;
    if (written > maxDigits)
        return std::nullopt;
    QString out = match.capturedView(1).toString();
    if (p <= 0)
        out += QStringLiteral("0.") + QString(-p, u'0') + digits;
    else if (p < d)
        out += digits.left(p) + u'.' + digits.mid(p);
    else
        out += digits + QString(p - d, u'0');
    return out;
}

JsonValue DecimalInputType::normalizeScalar(const JsonValue& value, const InputEnvironment& environment,
                                            const QString& path) const {
    const JsonNumber* number = value.asNumber();
    if (!number)
        return value;
    const auto expanded = expandNumberText(number->text(), _maxDigits);
    if (!expanded)
        reject(path, QStringLiteral("decimal_string"));
    environment.hit(path, QStringLiteral("decimal_number"));
    return JsonValue(*expanded);
}

InputValue DecimalInputType::parse(const JsonValue& value, const InputEnvironment&,
                                   const QString& path) const {
    static const QRegularExpression exact = anchoredRegex(QStringLiteral(R"(-?[0-9]+(?:\.[0-9]+)?)"));
    const QString* text = value.asString();
    if (!text || text->size() > qsizetype(_maxDigits) + 2 || !exact.match(*text).hasMatch())
        reject(path, QStringLiteral("decimal_string"));
    const qsizetype digits = text->size() - (text->startsWith(u'-') ? 1 : 0) - (text->contains(u'.') ? 1 : 0);
    if (digits > _maxDigits)
        reject(path, QStringLiteral("decimal_string"));
    return InputDecimal(*text);
}

JsonValue DecimalInputType::candidateValue(const InputValue& value) const {
    if (const InputDecimal* decimal = value.decimal())
        return decimal->text();
    return InputType::candidateValue(value);
}

bool DecimalInputType::acceptsCanonicalShape(const JsonValue& value) const {
    return value.isString();
}

bool DecimalInputType::acceptsEquivalentScalar(const JsonValue& value) const {
    return value.isNumber();
}
