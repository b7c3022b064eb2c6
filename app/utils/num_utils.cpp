#include "utils/num_utils.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace {

// The double nearest to an exact rational (GMP's own conversion truncates).
double numUtilsNearestDouble(const mpq_class& q) {
    const double truncated = q.get_d();
    if (!std::isfinite(truncated))
        return truncated;
    const double away = std::nextafter(truncated, sgn(q) < 0 ? -std::numeric_limits<double>::infinity()
                                                             : std::numeric_limits<double>::infinity());
    if (!std::isfinite(away))
        return truncated;
    const mpq_class distanceTruncated = abs(q - mpq_class(truncated));
    const mpq_class distanceAway = abs(q - mpq_class(away));
    return distanceAway < distanceTruncated ? away : truncated;
}

}  // namespace

QString NumUtils::DecimalToString(const std::optional<Decimal>& value, int fixedNum,
                                  const QString& defaultStr, const std::optional<Decimal>& unitQuantity) {
    if (!value)
        return defaultStr;
    Decimal number = *value;
    if (unitQuantity) {
        number = number / *unitQuantity;
        if (!number.hasFiniteExpansion())
            number = number.truncate(fixedNum);
    }
    return number.round(fixedNum).toString();
}

QString NumUtils::doubleToString(std::optional<double> value, int fixedNum) {
    if (!value || *value == 0)
        return QStringLiteral("0");
    const double power = std::pow(10.0, fixedNum);
    double rounded = std::round(*value * power) / power;
    if (rounded == 0)
        rounded = 0;  // no "-0.0"
    char buffer[400];
    const auto format = std::fabs(rounded) < 1e21 ? std::chars_format::fixed : std::chars_format::general;
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, rounded, format);
    QString text = QString::fromLatin1(buffer, result.ptr - buffer);
    if (!text.contains(u'.') && !text.contains(u'e') && std::isfinite(rounded))
        text += QStringLiteral(".0");
    return text;
}

double NumUtils::divide(double a, double b) {
    return numUtilsNearestDouble(divideDec(a, b).rational());
}

Decimal NumUtils::divideDec(double a, double b) {
    return Decimal::fromDouble(a) / Decimal::fromDouble(b);
}

Decimal NumUtils::divideDecStr(const QString& a, const QString& b) {
    return Decimal::parse(a) / Decimal::parse(b);
}

Decimal NumUtils::max(const Decimal& a, const Decimal& b) {
    return a > b ? a : b;
}

qint64 NumUtils::parseDictionaryValue(const std::optional<QString>& text) {
    if (!text)
        return 0;
    bool ok = false;
    const qint64 value = text->trimmed().toLongLong(&ok, 10);
    return ok ? value : 0;
}
