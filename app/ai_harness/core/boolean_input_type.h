#pragma once

#include "ai_harness/core/input_type.h"

// true or false; the texts "true" and "false" are accepted for them.
class BooleanInputType : public ScalarInputType {
public:
    QString category() const override;
    InputValue parse(const JsonValue& value, const InputEnvironment& environment,
                     const QString& path) const override;
    bool acceptsCanonicalShape(const JsonValue& value) const override;
    bool acceptsEquivalentScalar(const JsonValue& value) const override;

protected:
    JsonValue normalizeScalar(const JsonValue& value, const InputEnvironment& environment,
                              const QString& path) const override;
};
