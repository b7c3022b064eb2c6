#include "ai_harness/core/form_type_definition.h"

#include "ai_harness/core/capability_operation_catalog.h"
#include "ai_harness/core/object_input_type.h"
#include "utils/anchored_regex.h"
#include "utils/errors.h"

#include <QRegularExpression>
#include <QSet>

namespace {

[[noreturn]] void formTypeDefinitionFail(const char* message) {
    throw ArgumentError(QString::fromUtf8(message));
}

bool formTypeDefinitionFieldsValid(const QList<FormFieldDefinition>& fields) {
    QSet<QString> names;
    for (const FormFieldDefinition& field : fields) {
        if (!field.isValid() || names.contains(field.field))
            return false;
        names.insert(field.field);
    }
    return true;
}

bool formTypeDefinitionIsReservedListOutput(const QString& key) {
    static const QSet<QString> reserved{
        QStringLiteral("reference"),  QStringLiteral("type"),       QStringLiteral("state"),
        QStringLiteral("save_mode"),  QStringLiteral("save_modes"), QStringLiteral("fields"),
        QStringLiteral("evaluation"), QStringLiteral("issues"),     QStringLiteral("save_readiness"),
        QStringLiteral("operations"), QStringLiteral("calls")};
    return reserved.contains(key);
}

void formTypeDefinitionValidateLists(const std::vector<FormChildListDefinition>& lists, int depth,
                                     QSet<QString>& names, const CapabilityOperationCatalog& catalog) {
    for (const FormChildListDefinition& list : lists) {
        if (depth > 4)
            formTypeDefinitionFail("Form child-list depth exceeds four");
        if (list.name.isEmpty() || names.contains(list.name))
            formTypeDefinitionFail("Invalid Form child-list definition");
        names.insert(list.name);
        if (list.rowFields.isEmpty() || list.rowFields.size() > 32 ||
            !formTypeDefinitionFieldsValid(list.rowFields) || list.maxRows < 1 || list.maxRows > 200)
            formTypeDefinitionFail("Invalid Form child-list definition");
        QSet<QString> rowFields;
        for (const FormFieldDefinition& field : list.rowFields)
            rowFields.insert(field.field);
        for (const QStringList& readOnly : list.readOnlyByVariant) {
            for (const QString& field : readOnly) {
                if (!rowFields.contains(field))
                    formTypeDefinitionFail("Invalid Form child-list definition");
            }
        }
        QSet<QString> operations;
        for (const auto& [kind, operation] : list.mutationOperations) {
            if (operations.contains(operation))
                formTypeDefinitionFail("Invalid Form child-list definition");
            operations.insert(operation);
        }
        for (const auto& [kind, operation] : list.mutationOperations) {
            const CapabilityOperation* op = catalog.find(operation);
            if (!op || op->kind() != CapabilityOperationKind::form ||
                !op->allows(CapabilityOperationInvocationMode::bound))
                formTypeDefinitionFail("Invalid Form child mutation operation");
        }
        if (formTypeDefinitionIsReservedListOutput(list.outputKey))
            formTypeDefinitionFail("Invalid Form vNext reference tree output");
        formTypeDefinitionValidateLists(list.nestedLists, depth + 1, names, catalog);
    }
}

QString formTypeDefinitionJoinLabels(const QStringList& labels) {
    if (labels.size() <= 1)
        return labels.join(QString());
    return labels.mid(0, labels.size() - 1).join(u"、") + u"和" + labels.last();
}

}  // namespace

const EnumTable<FormSourceRequirement>& formSourceRequirements() {
    static const EnumTable<FormSourceRequirement> table{
        {FormSourceRequirement::none, QStringLiteral("none"), 0, {}},
        {FormSourceRequirement::operationBinding, QStringLiteral("operationBinding"), 1, {}},
    };
    return table;
}

const EnumTable<FormFieldKind>& formFieldKinds() {
    using K = FormFieldKind;
    static const EnumTable<K> table{
        {K::text, QStringLiteral("text"), 0, {}},
        {K::boolean, QStringLiteral("boolean"), 1, {}},
        {K::date, QStringLiteral("date"), 2, {}},
        {K::datetime, QStringLiteral("datetime"), 3, {}},
        {K::number, QStringLiteral("number"), 4, {}},
        {K::decimal, QStringLiteral("decimal"), 5, {}},
        {K::weight, QStringLiteral("weight"), 6, {}},
        {K::business, QStringLiteral("business"), 7, {}},
        {K::dictionary, QStringLiteral("dictionary"), 8, {}},
        {K::unit, QStringLiteral("unit"), 9, {}},
        {K::reference, QStringLiteral("reference"), 10, {}},
        {K::structured, QStringLiteral("structured"), 11, {}},
    };
    return table;
}

const EnumTable<FormFieldCardinality>& formFieldCardinalities() {
    static const EnumTable<FormFieldCardinality> table{
        {FormFieldCardinality::one, QStringLiteral("one"), 0, {}},
        {FormFieldCardinality::many, QStringLiteral("many"), 1, {}},
    };
    return table;
}

const EnumTable<FormChildMutationKind>& formChildMutationKinds() {
    using K = FormChildMutationKind;
    static const EnumTable<K> table{
        {K::add, QStringLiteral("add"), 0, {}},
        {K::update, QStringLiteral("update"), 1, {}},
        {K::remove, QStringLiteral("remove"), 2, {}},
        {K::move, QStringLiteral("move"), 3, {}},
    };
    return table;
}

bool FormFieldDefinition::isValid() const {
    if (field.isEmpty() || (label && label->isEmpty()) || (description && description->isEmpty()))
        return false;
    if ((kind == FormFieldKind::business) != bool(resolver) || (resolver && resolver->name.isEmpty()))
        return false;
    if ((kind == FormFieldKind::reference) != bool(referencePolicy) ||
        (referencePolicy && referencePolicy->purpose.isEmpty()))
        return false;
    if ((kind == FormFieldKind::structured) != bool(objectType))
        return false;
    for (const QString& rule : conditionalRules) {
        if (rule.isEmpty())
            return false;
    }
    return true;
}

std::optional<QString> FormCreationChoice::labelOf(const QString& value) const {
    for (const auto& [optionValue, label] : options) {
        if (optionValue == value)
            return label;
    }
    return std::nullopt;
}

QString FormCreationChoice::description() const {
    QString text = field + u"：";
    if (defaultValue)
        text += u"省略默认 " + *defaultValue + u"（" + labelOf(*defaultValue).value_or(QString()) + u"）";
    else
        text += u"创建时必填，无默认";
    QStringList described;
    for (const auto& [value, label] : options)
        described.append(value + u"（" + label + u"）");
    return text + u"；可选 " + described.join(u"、");
}

CapabilityReferenceChildListDefinition FormChildListDefinition::referenceTree() const {
    std::vector<CapabilityReferenceChildListDefinition> nested;
    for (const FormChildListDefinition& list : nestedLists)
        nested.push_back(list.referenceTree());
    return {name, outputKey, segment, true, CapabilityReferenceTreeDefinition(std::move(nested))};
}

QList<FormFieldDefinition> FormChildListDefinition::rowFieldsFor(
    const std::optional<QString>& variant) const {
    const QStringList readOnly = variant ? readOnlyByVariant.value(*variant) : QStringList();
    QList<FormFieldDefinition> out;
    for (FormFieldDefinition field : rowFields) {
        if (readOnly.contains(field.field)) {
            field.editable = false;
            field.clearable = false;
        }
        out.append(std::move(field));
    }
    return out;
}

std::optional<QString> FormChildListDefinition::mutationOperation(FormChildMutationKind kind) const {
    for (const auto& [k, operation] : mutationOperations) {
        if (k == kind)
            return operation;
    }
    return std::nullopt;
}

std::vector<const FormChildListDefinition*> FormTypeDefinition::flattenChildLists(
    const std::vector<FormChildListDefinition>& lists) {
    std::vector<const FormChildListDefinition*> out;
    for (const FormChildListDefinition& list : lists) {
        out.push_back(&list);
        for (const FormChildListDefinition* nested : flattenChildLists(list.nestedLists))
            out.push_back(nested);
    }
    return out;
}

QList<FormFieldDefinition> FormTypeDefinition::fieldsFor(const JsonObject& values) const {
    QSet<QString> excluded;
    for (const FormCreationChoice& choice : creationChoices) {
        const JsonValue& value = values.value(choice.field);
        if (!value.isString())
            continue;
        for (const QString& field : choice.excludedFields.value(value.toString()))
            excluded.insert(field);
    }
    QList<FormFieldDefinition> out;
    for (const FormFieldDefinition& field : fields) {
        if (!excluded.contains(field.field))
            out.append(field);
    }
    return out;
}

int FormTypeDefinition::optionalFieldCount() const {
    int count = 0;
    for (const FormFieldDefinition& field : fields) {
        if (field.editable && !field.required)
            ++count;
    }
    return count;
}

bool FormTypeDefinition::supportsChildMutations() const {
    for (const FormChildListDefinition* list : flattenChildLists(childLists)) {
        if (!list->mutationOperations.empty())
            return true;
    }
    return false;
}

CapabilityReferenceTreeDefinition FormTypeDefinition::effectiveReferenceTree() const {
    std::vector<CapabilityReferenceChildListDefinition> lists;
    for (const FormChildListDefinition& list : childLists)
        lists.push_back(list.referenceTree());
    return CapabilityReferenceTreeDefinition(std::move(lists));
}

QString FormTypeDefinition::entrypointDescription() const {
    QStringList parts{description};
    QStringList requiredInitial;
    for (const FormFieldDefinition& field : initialFields) {
        if (field.required)
            requiredInitial.append(field.field);
    }
    if (!requiredInitial.isEmpty())
        parts.append(u"创建时必填 " + requiredInitial.join(u"、"));
    if (!creationChoices.isEmpty()) {
        QStringList choices;
        for (const FormCreationChoice& choice : creationChoices)
            choices.append(choice.description());
        parts.append(u"在 form.create 的 input 选择业务模式：" + choices.join(u"；"));
        parts.append(QStringLiteral("创建后模式只读，切换须新建 Form"));
    }
    return parts.join(u"；");
}

QString FormTypeDefinition::summary() const {
    QStringList parts{entrypointDescription()};
    QStringList labels;
    for (const FormFieldDefinition& field : fields) {
        if (field.editable && field.required)
            labels.append(field.label.value_or(field.field));
    }
    if (!labels.isEmpty())
        parts.append(u"保存需要" + formTypeDefinitionJoinLabels(labels));
    if (notes)
        parts.append(*notes);
    if (progressive)
        parts.append(QStringLiteral("具体字段在创建后完整显示"));
    else if (const int optional = optionalFieldCount(); optional > 0)
        parts.append(u"另有 " + QString::number(optional) + u" 个可选字段，创建后显示");
    return parts.join(u"；");
}

void FormTypeDefinition::validate(const CapabilityOperationCatalog& catalog) const {
    static const QRegularExpression lowerIdentifier = anchoredRegex(QStringLiteral("[a-z][a-z0-9_]*"));
    const CapabilityOperationInvocationMode mode = sourceRequirement == FormSourceRequirement::none
                                                       ? CapabilityOperationInvocationMode::direct
                                                       : CapabilityOperationInvocationMode::bound;
    bool registered = false;
    for (const CapabilityOperation& op : catalog.operations()) {
        if (op.operation() == type && op.kind() == CapabilityOperationKind::form &&
            op.invocationModes() == QList<CapabilityOperationInvocationMode>{mode})
            registered = true;
    }
    if (!registered)
        formTypeDefinitionFail("Invalid Form vNext operation registration");

    bool saveModesValid = !saveModes.isEmpty() && saveModes.contains(defaultSaveMode) &&
                          QSet<QString>(saveModes.begin(), saveModes.end()).size() == saveModes.size() &&
                          !saveModes.contains(QString());
    for (const auto& [saveMode, text] : saveModeDescriptions)
        saveModesValid = saveModesValid && saveModes.contains(saveMode) && !text.isEmpty();
    if (!saveModesValid || (progressive && !fields.isEmpty()))
        formTypeDefinitionFail("Invalid progressive Form definition");
    if (!initialFields.isEmpty() && !progressive)
        formTypeDefinitionFail("Initial fields require a progressive Form");
    for (const FormFieldDefinition& field : createReferenceFields) {
        if (!progressive || field.kind != FormFieldKind::reference || !field.editable ||
            !field.referencePolicy)
            formTypeDefinitionFail("Create reference fields require progressive reference policies");
    }

    QSet<QString> choiceFields;
    for (const FormCreationChoice& choice : creationChoices)
        choiceFields.insert(choice.field);
    QSet<QString> seenChoices;
    for (const FormCreationChoice& choice : creationChoices) {
        bool valid = !seenChoices.contains(choice.field) && !choice.options.empty();
        seenChoices.insert(choice.field);
        QSet<QString> optionValues;
        for (const auto& [value, label] : choice.options) {
            valid = valid && !value.isEmpty() && !label.isEmpty();
            optionValues.insert(value);
        }
        if (choice.defaultValue)
            valid = valid && optionValues.contains(*choice.defaultValue);
        if (progressive) {
            valid = valid && lowerIdentifier.match(choice.field).hasMatch();
        } else {
            int matches = 0;
            for (const FormFieldDefinition& field : fields) {
                if (field.field != choice.field)
                    continue;
                ++matches;
                valid = valid && field.kind == FormFieldKind::text &&
                        field.cardinality == FormFieldCardinality::one && field.editable;
            }
            valid = valid && matches == 1;
        }
        if (!valid)
            formTypeDefinitionFail("Invalid Form creation choice");
        for (auto it = choice.excludedFields.cbegin(); it != choice.excludedFields.cend(); ++it) {
            if (!optionValues.contains(it.key()))
                formTypeDefinitionFail("Invalid creation field branch");
            for (const QString& excluded : it.value()) {
                // A progressive form's fields exist only after creation; its branches are checked then.
                const bool known =
                    progressive || std::any_of(fields.begin(), fields.end(),
                                               [&](const auto& field) { return field.field == excluded; });
                if (!known || choiceFields.contains(excluded))
                    formTypeDefinitionFail("Invalid creation field branch");
            }
        }
    }

    QSet<QString> listNames;
    formTypeDefinitionValidateLists(childLists, 1, listNames, catalog);
    effectiveReferenceTree().validate();

    if (!formTypeDefinitionFieldsValid(fields) || !formTypeDefinitionFieldsValid(initialFields) ||
        !formTypeDefinitionFieldsValid(createReferenceFields))
        formTypeDefinitionFail("Invalid Form field definition");
}
