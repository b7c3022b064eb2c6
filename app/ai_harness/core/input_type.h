#pragma once

#include "ai_harness/core/business_resolution.h"
#include "ai_harness/core/capability_failure.h"
#include "ai_harness/core/input_value.h"
#include "ai_harness/core/turn_calendar_context.h"
#include "utils/json_value.h"

#include <QString>
#include <memory>
#include <optional>

class InputAcceptance;

// One bad input value: a capability failure whose argument issue names where it stands and the
// rule it broke ("text", "decimal_string", "required_field", ...). It carries no message of its
// own; the taxonomy supplies the Chinese message for its code.
class InputRejection : public CapabilityFailure {
public:
    InputRejection(QString path, QString reason, QString code = QStringLiteral("invalid_arguments"),
                   std::optional<BusinessSelectionIssue> selectionIssue = std::nullopt);

    const QString& path() const { return argumentIssue()->path; }
    const QString& reason() const { return argumentIssue()->reason; }
    // When a business name did not resolve to exactly one object.
    const std::optional<BusinessSelectionIssue>& selectionIssue() const { return _selectionIssue; }

private:
    std::optional<BusinessSelectionIssue> _selectionIssue;
};

// The reference store's input authority of one call (implemented by the capability harness).
class InputReferenceAuthority {
public:
    virtual ~InputReferenceAuthority() = default;
    // The operand held for a published reference of this work and that purpose. Throws a
    // CapabilityFailure ("invalid_arguments", "reference_expired").
    virtual JsonValue resolveOperand(const QString& reference, const QString& purpose) = 0;
};

// What normalisation and parsing may consult; every member may be absent (an empty environment
// serves descriptions and submission facts). The acceptance is the current call's: equivalent
// forms are recorded into it, and nowhere when it is absent.
struct BusinessViewInputEnvironment;

struct InputEnvironment {
    std::optional<TurnCalendarContext> turnCalendar;
    std::shared_ptr<InputReferenceAuthority> inputAuthority;
    std::shared_ptr<BusinessResolutionSession> businessSession;
    std::shared_ptr<InputAcceptance> acceptance;
    // Set by a BusinessViewInputEnvironment to itself; a copy of the base part (which is
    // no business-view environment) keeps the original's address and so does not count.
    const BusinessViewInputEnvironment* businessView = nullptr;

    void hit(const QString& path, const QString& rule) const;
};

// The input type of one field: what a raw JSON value from the model may look like, how its
// equivalent forms become one canonical form, how that form becomes the business value, how the
// type describes itself, and the identity that enters the contract's fingerprint.
class InputType {
public:
    virtual ~InputType();

    // The kind word; the reason of a rejection when a value cannot even be normalised.
    virtual QString category() const = 0;
    // {"kind": category} unless a kind adds its rules.
    virtual JsonObject identity() const;
    // The model-facing description; the identity unless a kind says otherwise.
    virtual JsonObject describe() const;
    // The canonical raw form; null means absent. Throws InputRejection.
    virtual JsonValue normalize(const JsonValue& value, const InputEnvironment& environment,
                                const QString& path) const;
    // The business value of a normalised value. Throws InputRejection.
    virtual InputValue parse(const JsonValue& value, const InputEnvironment& environment,
                             const QString& path) const = 0;
    // normalize, then parse; a value normalised to null is rejected with the category.
    InputValue read(const JsonValue& value, const InputEnvironment& environment, const QString& path) const;
    // The raw JSON that would submit a parsed value again.
    virtual JsonValue candidateValue(const InputValue& value) const;
    // Whether a raw value has a shape this type can normalise (null always has).
    virtual bool acceptsStructure(const JsonValue& value) const;

    // Shapes behind acceptsStructure: the canonical one, the equivalent ones, the equivalent
    // scalar forms (boolean text, decimal number, integer text), and whether {"value": x} wraps.
    virtual bool acceptsCanonicalShape(const JsonValue& value) const;
    virtual bool acceptsEquivalentShape(const JsonValue& value) const;
    virtual bool acceptsEquivalentScalar(const JsonValue& value) const;
    virtual bool acceptsWrappedValue() const;

protected:
    [[noreturn]] void reject(const QString& path, const QString& reason) const;
    [[noreturn]] void reject(const QString& path) const;  // with the category
};

using InputTypePtr = std::shared_ptr<const InputType>;

// The scalar kinds share one normalisation: {"value": x} unwraps (rule "scalar_value"), then the
// kind's own step (normalizeScalar).
class ScalarInputType : public InputType {
public:
    JsonValue normalize(const JsonValue& value, const InputEnvironment& environment,
                        const QString& path) const final;
    bool acceptsWrappedValue() const override { return true; }

protected:
    // A JSON number becomes its plain value; anything else stays.
    virtual JsonValue normalizeScalar(const JsonValue& value, const InputEnvironment& environment,
                                      const QString& path) const;
    static JsonValue plainNumber(const JsonNumber& number);
};
