#include "utils/decimal.h"

#include "utils/errors.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace {

// Exponents beyond this are refused: they only serve to exhaust memory.
constexpr long kDecimalMaxExponent = 10000;

mpz_class decimalPow10(unsigned long n) {
    mpz_class r;
    mpz_ui_pow_ui(r.get_mpz_t(), 10, n);
    return r;
}

enum class DecimalRounding { Truncate, HalfAwayFromZero, Floor, Ceil };

Decimal decimalToScale(const mpq_class& q, int scale, DecimalRounding mode) {
    if (scale < 0)
        throw ArgumentError(QStringLiteral("scale must not be negative"));
    const mpz_class factor = decimalPow10(static_cast<unsigned long>(scale));
    mpq_class scaled = q * factor;
    mpz_class num = scaled.get_num();
    const mpz_class& den = scaled.get_den();
    mpz_class out;
    switch (mode) {
    case DecimalRounding::Truncate: mpz_tdiv_q(out.get_mpz_t(), num.get_mpz_t(), den.get_mpz_t()); break;
    case DecimalRounding::Floor: mpz_fdiv_q(out.get_mpz_t(), num.get_mpz_t(), den.get_mpz_t()); break;
    case DecimalRounding::Ceil: mpz_cdiv_q(out.get_mpz_t(), num.get_mpz_t(), den.get_mpz_t()); break;
    case DecimalRounding::HalfAwayFromZero: {
        // floor(|x| + 1/2) with the sign put back
        mpz_class twice = abs(num) * 2 + den;
        mpz_class d2 = den * 2;
        mpz_fdiv_q(out.get_mpz_t(), twice.get_mpz_t(), d2.get_mpz_t());
        if (sgn(num) < 0)
            out = -out;
        break;
    }
    }
    return Decimal(mpq_class(out, factor));
}

}  // namespace

Decimal::Decimal(qint64 value) {
    const std::string s = std::to_string(value);
    _q = mpq_class(mpz_class(s, 10));
}

std::optional<Decimal> Decimal::tryParse(QStringView text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    std::string digits;
    qsizetype fractionDigits = 0;
    while (i < n && text[i] >= u'0' && text[i] <= u'9') {
        digits.push_back(static_cast<char>(text[i].unicode()));
        ++i;
    }
    // Digits before the point and after it: ".5" and "5." are no decimal text.
    if (digits.empty())
        return std::nullopt;
    if (i < n && text[i] == u'.') {
        ++i;
        while (i < n && text[i] >= u'0' && text[i] <= u'9') {
            digits.push_back(static_cast<char>(text[i].unicode()));
            ++fractionDigits;
            ++i;
        }
        if (fractionDigits == 0)
            return std::nullopt;
    }
    long exponent = 0;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        bool expNegative = false;
        if (i < n && (text[i] == u'+' || text[i] == u'-')) {
            expNegative = text[i] == u'-';
            ++i;
        }
        if (i == n)
            return std::nullopt;
        while (i < n && text[i] >= u'0' && text[i] <= u'9') {
            exponent = exponent * 10 + (text[i].unicode() - u'0');
            if (exponent > kDecimalMaxExponent)
                return std::nullopt;
            ++i;
        }
        if (expNegative)
            exponent = -exponent;
    }
    if (i != n)
        return std::nullopt;
    mpz_class mantissa(digits, 10);
    if (negative)
        mantissa = -mantissa;
    const long shift = exponent - static_cast<long>(fractionDigits);
    mpq_class q(mantissa);
    if (shift > 0)
        q *= decimalPow10(static_cast<unsigned long>(shift));
    else if (shift < 0)
        q /= decimalPow10(static_cast<unsigned long>(-shift));
    return Decimal(q);
}

Decimal Decimal::parse(QStringView text) {
    if (auto d = tryParse(text))
        return *d;
    throw FormatException(QStringLiteral("Invalid decimal: ") + text.toString());
}

Decimal Decimal::fromDouble(double value) {
    if (!std::isfinite(value))
        throw ArgumentError(QStringLiteral("Not a finite number: ") + QString::number(value));
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    return parse(QString::fromLatin1(buf, res.ptr - buf));
}

qint64 Decimal::toInt() const {
    mpz_class t;
    mpz_tdiv_q(t.get_mpz_t(), _q.get_num_mpz_t(), _q.get_den_mpz_t());
    if (t > mpz_class(std::to_string(std::numeric_limits<qint64>::max())))
        return std::numeric_limits<qint64>::max();
    if (t < mpz_class(std::to_string(std::numeric_limits<qint64>::min())))
        return std::numeric_limits<qint64>::min();
    return std::stoll(t.get_str());
}

Decimal operator/(const Decimal& a, const Decimal& b) {
    if (b.isZero())
        throw ArgumentError(QStringLiteral("Division by zero"));
    return Decimal(mpq_class(a._q / b._q));
}

bool Decimal::hasFiniteExpansion() const {
    mpz_class d = _q.get_den();
    while (mpz_divisible_ui_p(d.get_mpz_t(), 2))
        d /= 2;
    while (mpz_divisible_ui_p(d.get_mpz_t(), 5))
        d /= 5;
    return d == 1;
}

int Decimal::scale() const {
    if (!hasFiniteExpansion())
        return round(20).scale();
    mpz_class d = _q.get_den();
    int twos = 0, fives = 0;
    while (mpz_divisible_ui_p(d.get_mpz_t(), 2)) {
        d /= 2;
        ++twos;
    }
    while (mpz_divisible_ui_p(d.get_mpz_t(), 5)) {
        d /= 5;
        ++fives;
    }
    return std::max(twos, fives);
}

QString Decimal::toString() const {
    if (!hasFiniteExpansion())
        return round(20).toString();
    const int s = scale();
    mpz_class scaled = _q.get_num() * decimalPow10(static_cast<unsigned long>(s)) / _q.get_den();
    const bool negative = sgn(scaled) < 0;
    std::string digits = mpz_class(::abs(scaled)).get_str();
    if (s > 0) {
        if (static_cast<int>(digits.size()) <= s)
            digits.insert(0, static_cast<size_t>(s) - digits.size() + 1, '0');
        digits.insert(digits.size() - static_cast<size_t>(s), 1, '.');
    }
    QString out = QString::fromLatin1(digits.data(), static_cast<qsizetype>(digits.size()));
    return negative ? u'-' + out : out;
}

Decimal Decimal::truncate(int scale) const { return decimalToScale(_q, scale, DecimalRounding::Truncate); }
Decimal Decimal::round(int scale) const { return decimalToScale(_q, scale, DecimalRounding::HalfAwayFromZero); }
Decimal Decimal::floor(int scale) const { return decimalToScale(_q, scale, DecimalRounding::Floor); }
Decimal Decimal::ceil(int scale) const { return decimalToScale(_q, scale, DecimalRounding::Ceil); }
