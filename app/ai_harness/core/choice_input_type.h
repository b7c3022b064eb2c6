#pragma once

#include "ai_harness/core/input_type.h"

#include <QList>
#include <functional>

// One option of a choice: its value (a text, number or boolean) and its label.
struct InputChoice {
    JsonValue value;
    QString text;
};

// Exact equality of a raw value with an option's value. Numbers compare by their digits, scale
// and sign (1.50, 1.5 and 15e-1 are equal; -0 equals 0); a text never equals a number; objects
// and lists compare member by member.
bool inputChoiceValuesEqual(const JsonValue& a, const JsonValue& b);

// A choice among registered options: dictionary entries, units or scoped options.
class ChoiceInputType : public InputType {
public:
    using Options = std::function<QList<InputChoice>(const InputEnvironment&)>;

    // `kind`: "dictionary", "unit" or "scoped_choice"; ArgumentError "Invalid choice registration"
    // for another kind or an empty source name. `valueType`: a text type the chosen value must satisfy.
    ChoiceInputType(QString kind, QString source, Options options, bool acceptsLabel = false,
                    InputTypePtr valueType = nullptr);

    const QString& source() const { return _source; }
    bool acceptsLabel() const { return _acceptsLabel; }
    const InputTypePtr& valueType() const { return _valueType; }
    QList<InputChoice> options(const InputEnvironment& environment) const { return _options(environment); }

    QString category() const override;
    JsonObject identity() const override;
    JsonObject describe() const override;
    JsonValue normalize(const JsonValue& value, const InputEnvironment& environment,
                        const QString& path) const override;
    InputValue parse(const JsonValue& value, const InputEnvironment& environment,
                     const QString& path) const override;
    bool acceptsCanonicalShape(const JsonValue& value) const override;
    bool acceptsEquivalentShape(const JsonValue& value) const override;
    bool acceptsEquivalentScalar(const JsonValue& value) const override;
    bool acceptsWrappedValue() const override { return true; }

private:
    JsonValue normalizeOperand(const JsonValue& value, const QList<InputChoice>& options,
                               const InputEnvironment& environment, const QString& path) const;

    QString _kind;
    QString _source;
    Options _options;
    bool _acceptsLabel;
    InputTypePtr _valueType;
};
