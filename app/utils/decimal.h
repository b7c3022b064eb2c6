#pragma once

#include <QString>
#include <QStringView>
#include <compare>
#include <gmpxx.h>
#include <optional>

// An exact decimal (in truth an exact rational, so that quotients stay exact until
// a caller truncates or rounds them to a scale).
class Decimal {
public:
    Decimal() = default;
    Decimal(int value) : _q(value) {}
    Decimal(qint64 value);
    explicit Decimal(const mpq_class& value) : _q(value) { _q.canonicalize(); }

    // Plain decimal text: optional sign, digits with an optional fraction, optional exponent.
    // Throws FormatException for anything else (blanks, "NaN", "1,0", "").
    static Decimal parse(QStringView text);
    static std::optional<Decimal> tryParse(QStringView text);
    // The exact value of a finite double's shortest decimal text.
    static Decimal fromDouble(double value);

    // Without exponent and without trailing zeros ("1.5", "-0.25", "100").
    // A quotient with no finite expansion is rounded half away from zero to 20 decimals first.
    QString toString() const;
    bool hasFiniteExpansion() const;
    // Decimal places toString() writes.
    int scale() const;

    bool isZero() const { return sgn(_q) == 0; }
    bool isNegative() const { return sgn(_q) < 0; }
    bool isInteger() const { return _q.get_den() == 1; }
    int signum() const { return sgn(_q); }
    double toDouble() const { return _q.get_d(); }
    // Truncated toward zero; saturates at the 64-bit range.
    qint64 toInt() const;
    const mpq_class& rational() const { return _q; }

    Decimal operator-() const { return Decimal(mpq_class(-_q)); }
    Decimal abs() const { return Decimal(mpq_class(::abs(_q))); }
    friend Decimal operator+(const Decimal& a, const Decimal& b) { return Decimal(mpq_class(a._q + b._q)); }
    friend Decimal operator-(const Decimal& a, const Decimal& b) { return Decimal(mpq_class(a._q - b._q)); }
    friend Decimal operator*(const Decimal& a, const Decimal& b) { return Decimal(mpq_class(a._q * b._q)); }
    // Exact quotient; throws ArgumentError on a zero divisor.
    friend Decimal operator/(const Decimal& a, const Decimal& b);
    Decimal& operator+=(const Decimal& b) { return *this = *this + b; }
    Decimal& operator-=(const Decimal& b) { return *this = *this - b; }
    Decimal& operator*=(const Decimal& b) { return *this = *this * b; }
    Decimal& operator/=(const Decimal& b) { return *this = *this / b; }

    friend bool operator==(const Decimal& a, const Decimal& b) { return a._q == b._q; }
    friend std::strong_ordering operator<=>(const Decimal& a, const Decimal& b) {
        int c = cmp(a._q, b._q);
        return c < 0 ? std::strong_ordering::less : c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal;
    }

    // To `scale` decimals: toward zero, half away from zero, toward −∞, toward +∞.
    Decimal truncate(int scale) const;
    Decimal round(int scale) const;
    Decimal floor(int scale = 0) const;
    Decimal ceil(int scale = 0) const;

private:
    mpq_class _q;
};
