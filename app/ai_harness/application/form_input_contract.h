#pragma once

#include "ai_harness/core/business_resolution.h"
#include "ai_harness/core/choice_input_type.h"
#include "ai_harness/core/input_contract.h"
#include "ai_harness/core/input_type.h"
#include "utils/json_value.h"

#include <QList>
#include <QMap>
#include <QString>
#include <optional>
#include <variant>

struct FormFieldDefinition;
struct FormTypeDefinition;

// What the form's current evaluation says about its fields ("clearable", "editable",
// "available_choices", "available_units"), per field name.
using FormFieldExtensions = QMap<QString, JsonObject>;
using FormFieldScopes = QMap<QString, BusinessCandidateScope>;

struct FormInputOptions {
    FormFieldExtensions extensions = {};
    // The form reference (such as F2) that reference fields of this input belong to.
    std::optional<QString> owner = {};
    FormFieldScopes scopes = {};
};

// A change value: plain JSON (texts, decimal texts, operands, a business name as the model gave
// it) or the selection of a published business reference.
using FormChangeValue = std::variant<JsonValue, BusinessInputSelection>;

// One field change the form adapter applies.
struct FormFieldChange {
    enum class Slot { value, reference, values };

    QString field;
    Slot slot = Slot::value;
    FormChangeValue value = JsonValue();
    QList<FormChangeValue> values = {};
    bool explicitNull = false;  // a list field given null

    // {"field", "value"|"reference"|"values"[, "explicitNull": true]}; a selection as {"ref", "target"}.
    JsonObject toJson() const;
};

struct FormParsedInput {
    QList<FormFieldChange> changes;
    QList<JsonObject> issues;
};

// The options of a dictionary or unit field (or of a weight's unit) from its extension: a text is
// value and label; a map gives value = "value" else "name" (a text, else the option is skipped)
// and label = "text" else "name" else "value".
QList<InputChoice> formExtensionChoices(const JsonObject& extension, bool units);

// A weight: {"quantity": decimal text, "unit": one of the extension's "available_units"}. The
// object contract is built afresh from the extension on each use.
class FormWeightInputType : public InputType {
public:
    explicit FormWeightInputType(JsonObject extension);

    InputContractPtr contract() const;

    QString category() const override;
    JsonObject identity() const override;
    JsonObject describe() const override;
    JsonValue normalize(const JsonValue& value, const InputEnvironment& environment,
                        const QString& path) const override;
    InputValue parse(const JsonValue& value, const InputEnvironment& environment,
                     const QString& path) const override;
    JsonValue candidateValue(const InputValue& value) const override;
    bool acceptsStructure(const JsonValue& value) const override;

private:
    JsonObject _extension;
};

// One input field per form field, in definition order; `requireFields` makes required fields
// required. A value for a field that is not editable (definition, or extension "editable": false)
// is rejected "field_read_only".
InputContract formInputContract(const QList<FormFieldDefinition>& fields,
                                const FormInputOptions& options = {}, bool requireFields = false);

// Parses a form call's field values into changes and correctable issues. Throws the InputRejection
// of a structural fault (unknown field, unreadable shape, read-only field, reference problem).
FormParsedInput parseFormInput(const JsonValue& raw, const QList<FormFieldDefinition>& fields,
                               const InputEnvironment& environment, const FormInputOptions& options = {},
                               bool create = false);

// The input contract of the form's create call: its initial fields plus its creation choices.
InputContract formCreateInputContract(const FormTypeDefinition& form);
