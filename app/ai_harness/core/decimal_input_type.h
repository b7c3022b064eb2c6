#pragma once

#include "ai_harness/core/input_type.h"

#include <optional>

// An exact decimal given as text (or as a JSON number, which is expanded to plain decimal text)
// with at most `maxDigits` digits; parses to an InputDecimal of exactly that text.
class DecimalInputType : public ScalarInputType {
public:
    explicit DecimalInputType(int maxDigits);
    int maxDigits() const { return _maxDigits; }

    QString category() const override;
    JsonObject identity() const override;
    JsonObject describe() const override;
    InputValue parse(const JsonValue& value, const InputEnvironment& environment,
                     const QString& path) const override;
    JsonValue candidateValue(const InputValue& value) const override;
    bool acceptsCanonicalShape(const JsonValue& value) const override;
    bool acceptsEquivalentScalar(const JsonValue& value) const override;

    // Plain decimal text of a number literal ("1.5e1" -> "15", "-2e-3" -> "-0.002", "1.50" stays),
    // nullopt when it is not one or would need more than `maxDigits` digits.
    static std::optional<QString> expandNumberText(QStringView text, int maxDigits);

protected:
    JsonValue normalizeScalar(const JsonValue& value, const InputEnvironment& environment,
                              const QString& path) const override;

private:
    int _maxDigits;
};
