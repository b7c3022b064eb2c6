#pragma once

#include "ai_harness/core/business_resolution.h"
#include "ai_harness/core/capability_reference_tree.h"
#include "ai_harness/core/date_input_type.h"
#include "utils/enum_table.h"
#include "utils/json_value.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class CapabilityOperationCatalog;
class ObjectInputType;

// How a form is opened: directly by "form.create", or on a source reference that bound its operation.
enum class FormSourceRequirement { none, operationBinding };
const EnumTable<FormSourceRequirement>& formSourceRequirements();

enum class FormFieldKind {
    text,
    boolean,
    date,
    datetime,
    number,
    decimal,
    weight,
    business,
    dictionary,
    unit,
    reference,
    structured,
};
const EnumTable<FormFieldKind>& formFieldKinds();

enum class FormFieldCardinality { one, many };
const EnumTable<FormFieldCardinality>& formFieldCardinalities();

enum class FormChildMutationKind { add, update, remove, move };
const EnumTable<FormChildMutationKind>& formChildMutationKinds();

// Which references a reference field accepts: their purpose, and a test of the operand.
struct FormReferencePolicy {
    QString purpose;
    std::function<bool(const JsonValue& operand)> accepts = {};
};

struct FormFieldDefinition {
    QString field;
    std::optional<QString> label = {};
    std::optional<QString> description = {};
    FormFieldKind kind = FormFieldKind::text;
    InputDateTimeFormat dateTimeFormat = InputDateTimeFormat::businessLocalSeconds;
    InputDateTimeSeparator dateTimeSeparator = InputDateTimeSeparator::iso;
    std::optional<BusinessResolverKey> resolver = {};         // exactly for business fields
    std::optional<FormReferencePolicy> referencePolicy = {};  // exactly for reference fields
    std::shared_ptr<const ObjectInputType> objectType = {};   // exactly for structured fields
    FormFieldCardinality cardinality = FormFieldCardinality::one;
    bool required = false;
    bool recommended = false;
    bool editable = false;
    bool clearable = false;
    QStringList conditionalRules = {};

    // The field's own invariants (name, texts, kind-specific parts, rules).
    bool isValid() const;
};

// A business mode chosen in the input of "form.create".
struct FormCreationChoice {
    QString field;
    std::vector<std::pair<QString, QString>> options;  // value -> Chinese label, in order
    std::optional<QString> defaultValue = {};
    QMap<QString, QStringList> excludedFields = {};  // option value -> fields it removes

    std::optional<QString> labelOf(const QString& value) const;
    // "field：省略默认 v（label）；可选 a（A）、b（B）" or "field：创建时必填，无默认；可选 …".
    QString description() const;
};

struct FormChildListDefinition {
    QString name;
    QString outputKey;
    int segment = 1;
    QList<FormFieldDefinition> rowFields = {};
    int maxRows = 1;
    QMap<QString, QStringList> readOnlyByVariant = {};
    std::vector<std::pair<FormChildMutationKind, QString>> mutationOperations = {};
    std::vector<FormChildListDefinition> nestedLists = {};

    // Rows always get references; nested lists form the nested tree.
    CapabilityReferenceChildListDefinition referenceTree() const;
    // The row fields; those made read-only for the variant come back not editable and not clearable.
    QList<FormFieldDefinition> rowFieldsFor(const std::optional<QString>& variant) const;
    std::optional<QString> mutationOperation(FormChildMutationKind kind) const;
};

// Scoped to one form field: an operand of a candidate read through the form choices view.
struct FormScopedChoiceOperand {
    QString field;
    QString key;
    JsonValue value;
};

// Everything the model reads about one business form and how the runtime drives it.
struct FormTypeDefinition {
    QString type;  // "<family>.form.<verb>"
    QString description;
    std::optional<QString> notes = {};
    FormSourceRequirement sourceRequirement = FormSourceRequirement::none;
    QString defaultSaveMode = {};
    QStringList saveModes = {};
    std::vector<std::pair<QString, QString>> saveModeDescriptions = {};
    QList<FormFieldDefinition> fields = {};
    bool progressive = false;
    QList<FormCreationChoice> creationChoices = {};
    QList<FormFieldDefinition> initialFields = {};
    QMap<QString, QStringList> choiceDependencies = {};
    QList<FormFieldDefinition> createReferenceFields = {};
    QStringList creationLockedFields = {};
    QStringList definitionVariants = {};
    std::vector<FormChildListDefinition> childLists = {};
    int priority = 0;
    std::optional<QString> directEntrypointDescription = {};

    // The fields without those the current creation choices exclude, in definition order.
    QList<FormFieldDefinition> fieldsFor(const JsonObject& values) const;
    int optionalFieldCount() const;
    bool supportsChildMutations() const;
    CapabilityReferenceTreeDefinition effectiveReferenceTree() const;
    QString entrypointDescription() const;
    // The operation description the catalogue registers for the form.
    QString summary() const;

    // The checks the form runtime makes when it is built; ArgumentError with the fixed texts
    // ("Invalid Form vNext operation registration", "Invalid progressive Form definition", ...).
    void validate(const CapabilityOperationCatalog& catalog) const;

    // Every child list depth first: each list followed by its own nested lists.
    static std::vector<const FormChildListDefinition*> flattenChildLists(
        const std::vector<FormChildListDefinition>& lists);
};
