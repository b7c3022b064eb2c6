#include "utils/decimal.h"

#include "utils/errors.h"

#include <charconv>
#include <cmath>
#include <cstdint>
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
        case DecimalRounding::Truncate:
            mpz_tdiv_q(out.get_mpz_t(), num.get_mpz_t(), den.get_mpz_t());
            break;
        case DecimalRounding::Floor:
            mpz_fdiv_q(out.get_mpz_t(), num.get_mpz_t(), den.get_mpz_t());
            break;
        case DecimalRounding::Ceil:
            mpz_cdiv_q(out.get_mpz_t(), num.get_mpz_t(), den.get_mpz_t());
            break;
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

// `long` is 32 bits on Windows, so 64-bit values go through mpz_import.
void decimalSetUint64(mpz_t out, std::uint64_t magnitude, bool negative) {
    if (magnitude <= static_cast<std::uint64_t>(std::numeric_limits<long>::max()))
        mpz_set_si(out, static_cast<long>(magnitude));
    else
        mpz_import(out, 1, 1, sizeof magnitude, 0, 0, &magnitude);
    if (negative)
        mpz_neg(out, out);
}

constexpr std::uint64_t kDecimalPow10[] = {1ULL,
                                           10ULL,
                                           100ULL,
                                           1000ULL,
                                           10000ULL,
                                           100000ULL,
                                           1000000ULL,
                                           10000000ULL,
                                           100000000ULL,
                                           1000000000ULL,
                                           10000000000ULL,
                                           100000000000ULL,
                                           1000000000000ULL,
                                           10000000000000ULL,
                                           100000000000000ULL,
                                           1000000000000000ULL,
                                           10000000000000000ULL,
                                           100000000000000000ULL,
                                           1000000000000000000ULL};
constexpr int kDecimalFastDigits = 18;

// The common short decimal ("12.5000") without GMP's string parsing and division: the
// mantissa and 10^-shift fit 64 bits, and their shared factors 2 and 5 are taken out
// here so that the fraction is already in lowest terms.
std::optional<mpq_class> decimalFastRational(std::uint64_t mantissa, bool negative, long shift) {
    if (shift >= 0) {
        if (shift > kDecimalFastDigits ||
            mantissa > std::numeric_limits<std::uint64_t>::max() / kDecimalPow10[static_cast<size_t>(shift)])
            return std::nullopt;
        mpq_class q;
        decimalSetUint64(q.get_num_mpz_t(), mantissa * kDecimalPow10[static_cast<size_t>(shift)], negative);
        return q;
    }
    if (-shift > kDecimalFastDigits)
        return std::nullopt;
    mpq_class q;
    if (mantissa == 0)
        return q;
    long twos = -shift;
    long fives = -shift;
    while (twos > 0 && (mantissa & 1U) == 0) {
        mantissa >>= 1;
        --twos;
    }
    while (fives > 0 && mantissa % 5 == 0) {
        mantissa /= 5;
        --fives;
    }
    std::uint64_t denominator = 1;
    for (long i = 0; i < twos; ++i)
        denominator *= 2;
    for (long i = 0; i < fives; ++i)
        denominator *= 5;
    decimalSetUint64(q.get_num_mpz_t(), mantissa, negative);
    decimalSetUint64(q.get_den_mpz_t(), denominator, false);
    return q;
}

}  // namespace

Decimal::Decimal(qint64 value) {
    const bool negative = value < 0;
    // The magnitude of the smallest value does not fit qint64; unsigned wrap-around gives it.
    const std::uint64_t magnitude =
        negative ? std::uint64_t{0} - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    decimalSetUint64(_q.get_num_mpz_t(), magnitude, negative);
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
    // The mantissa while it still fits 18 digits (leading zeros do not count).
    std::uint64_t small = 0;
    int smallDigits = 0;
    const auto takeDigit = [&](char16_t c) {
        digits.push_back(static_cast<char>(c));
        if (smallDigits <= kDecimalFastDigits) {
            small = small * 10 + (c - u'0');
            if (small != 0)
                ++smallDigits;
        }
    };
    while (i < n && text[i] >= u'0' && text[i] <= u'9') {
        takeDigit(text[i].unicode());
        ++i;
    }
    // Digits before the point and after it: ".5" and "5." are no decimal text.
    if (digits.empty())
        return std::nullopt;
    if (i < n && text[i] == u'.') {
        ++i;
        while (i < n && text[i] >= u'0' && text[i] <= u'9') {
            takeDigit(text[i].unicode());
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
    if (smallDigits <= kDecimalFastDigits) {
        if (std::optional<mpq_class> q =
                decimalFastRational(small, negative, exponent - static_cast<long>(fractionDigits))) {
            Decimal out;
            out._q = std::move(*q);
            return out;
        }
    }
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

Decimal Decimal::truncate(int scale) const {
    return decimalToScale(_q, scale, DecimalRounding::Truncate);
}
Decimal Decimal::round(int scale) const {
    return decimalToScale(_q, scale, DecimalRounding::HalfAwayFromZero);
}
Decimal Decimal::floor(int scale) const {
    return decimalToScale(_q, scale, DecimalRounding::Floor);
}
Decimal Decimal::ceil(int scale) const {
    return decimalToScale(_q, scale, DecimalRounding::Ceil);
}
