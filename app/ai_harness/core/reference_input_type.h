#pragma once

#include "ai_harness/core/input_type.h"

#include <functional>

// A published reference the agent obtained earlier: {"ref": text}, or the plain text. Parses to
// the operand the input authority holds for it under the type's purpose.
class ReferenceInputType : public InputType {
public:
    // Extra test of the resolved operand; throws a CapabilityFailure to refuse it.
    using Check = std::function<void(const JsonValue& target, const InputEnvironment& environment)>;

    explicit ReferenceInputType(QString purpose, Check check = nullptr);
    const QString& purpose() const { return _purpose; }

    QString category() const override;
    JsonObject identity() const override;
    JsonObject describe() const override;
    JsonValue normalize(const JsonValue& value, const InputEnvironment& environment,
                        const QString& path) const override;
    InputValue parse(const JsonValue& value, const InputEnvironment& environment,
                     const QString& path) const override;
    JsonValue candidateValue(const InputValue& value) const override;
    bool acceptsCanonicalShape(const JsonValue& value) const override;
    bool acceptsEquivalentShape(const JsonValue& value) const override;

    // The text of {"ref": text} (exactly that one member), nullopt otherwise.
    static std::optional<QString> referenceText(const JsonValue& value);
    // Resolves {"ref": text} for a purpose; every refusal is a rejection at the path with the
    // reason "published_ref" (a capability failure keeps its code).
    static InputReferenceValue resolve(const JsonValue& value, const QString& purpose, const Check& check,
                                       const InputEnvironment& environment, const QString& path);

private:
    QString _purpose;
    Check _check;
};
