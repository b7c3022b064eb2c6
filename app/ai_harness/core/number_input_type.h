#pragma once

#include "ai_harness/core/input_type.h"

#include <optional>

// A number, or an integer for the integer-only kind, within optional bounds.
class NumberInputType : public ScalarInputType {
public:
    explicit NumberInputType(bool integerOnly, std::optional<JsonNumber> minimum = std::nullopt,
                             std::optional<JsonNumber> maximum = std::nullopt);

    bool integerOnly() const { return _integerOnly; }

    QString category() const override;  // "integer" or "number"
    JsonObject identity() const override;
    InputValue parse(const JsonValue& value, const InputEnvironment& environment,
                     const QString& path) const override;
    bool acceptsCanonicalShape(const JsonValue& value) const override;
    bool acceptsEquivalentScalar(const JsonValue& value) const override;

protected:
    JsonValue normalizeScalar(const JsonValue& value, const InputEnvironment& environment,
                              const QString& path) const override;

private:
    bool _integerOnly;
    std::optional<JsonNumber> _minimum;
    std::optional<JsonNumber> _maximum;
};
