#include "ai_harness/core/form_vnext_evaluation.h"

#include <QSet>

namespace {

template <class T>
QMap<QString, T> formVNextEvaluationKeep(const QMap<QString, T>& map, const QSet<QString>& names) {
    QMap<QString, T> out;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (names.contains(it.key()))
            out.insert(it.key(), it.value());
    }
    return out;
}

QStringList formVNextEvaluationKeep(const QStringList& list, const QSet<QString>& names) {
    QStringList out;
    for (const QString& name : list) {
        if (names.contains(name))
            out.append(name);
    }
    return out;
}

}  // namespace

JsonObject FormDerivedChange::toJson() const {
    JsonArray reasons;
    for (const QString& reason : because)
        reasons.append(reason);
    return JsonObject{{QStringLiteral("field"), field}, {QStringLiteral("because"), std::move(reasons)}};
}

FormVNextEvaluation::FormVNextEvaluation(std::any draft, JsonObject values, FormVNextEvaluationParts parts)
    : _draft(std::move(draft)), _values(std::move(values)), _parts(std::move(parts)) {}

FormVNextEvaluation FormVNextEvaluation::withAdditionalIssues(const QList<JsonObject>& issues) const {
    FormVNextEvaluation next = *this;
    next._parts.issues.append(issues);
    return next;
}

FormVNextEvaluation FormVNextEvaluation::withInputProgress(const FormInputProgress& progress) const {
    FormVNextEvaluation next = *this;
    QStringList applied;
    for (const QString& name : progress.applied + _parts.applied) {
        if (!applied.contains(name))
            applied.append(name);
    }
    QList<FormDerivedChange> derived;
    for (const FormDerivedChange& change : progress.derived + _parts.derived) {
        if (!applied.contains(change.field))
            derived.append(change);
    }
    next._parts.applied = applied;
    next._parts.derived = derived;
    return next;
}

FormVNextEvaluation FormVNextEvaluation::withCreationDefaults(const QStringList& fields) const {
    FormVNextEvaluation next = *this;
    next._parts.applied.clear();
    for (const QString& name : _parts.applied) {
        if (!fields.contains(name))
            next._parts.applied.append(name);
    }
    next._parts.derived.clear();
    for (const FormDerivedChange& change : _parts.derived) {
        if (!fields.contains(change.field))
            next._parts.derived.append(change);
    }
    for (const QString& name : fields)
        next._parts.derived.append({name, {QStringLiteral("creation_default")}});
    return next;
}

FormVNextEvaluation FormVNextEvaluation::forCreationBranch(const FormTypeDefinition& definition) const {
    QSet<QString> names;
    for (const FormFieldDefinition& field : definition.fieldsFor(_values))
        names.insert(field.field);
    FormVNextEvaluation next = *this;
    JsonObject values;
    for (const auto& [key, value] : _values) {
        if (names.contains(key))
            values.appendUnique(key, value);
    }
    next._values = std::move(values);
    next._parts.businessScopes = formVNextEvaluationKeep(_parts.businessScopes, names);
    next._parts.fieldExtensions = formVNextEvaluationKeep(_parts.fieldExtensions, names);
    next._parts.applied = formVNextEvaluationKeep(_parts.applied, names);
    next._parts.missingRequired = formVNextEvaluationKeep(_parts.missingRequired, names);
    next._parts.derived.clear();
    for (const FormDerivedChange& change : _parts.derived) {
        if (names.contains(change.field))
            next._parts.derived.append(change);
    }
    next._parts.boundOperations.clear();
    for (FormBoundOperationDeclaration declaration : _parts.boundOperations) {
        declaration.fields = formVNextEvaluationKeep(declaration.fields, names);
        if (!declaration.fields.isEmpty())
            next._parts.boundOperations.append(std::move(declaration));
    }
    next._parts.directOperations.clear();
    return next;
}
