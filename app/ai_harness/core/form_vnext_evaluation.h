#pragma once

#include "ai_harness/core/bound_operation_declaration.h"
#include "ai_harness/core/business_resolution.h"
#include "ai_harness/core/capability_reference_tree.h"
#include "ai_harness/core/form_type_definition.h"
#include "utils/json_value.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <any>
#include <optional>

// A field the form set by itself, with the reasons ("creation_default" is the core's own).
struct FormDerivedChange {
    QString field;
    QStringList because;

    JsonObject toJson() const;  // {"field", "because"}
    bool operator==(const FormDerivedChange& other) const = default;
};

// What one input step applied: its explicitly set fields and what it derived from them.
struct FormInputProgress {
    QStringList applied;
    QList<FormDerivedChange> derived;
};

// The named values of an evaluation, each empty by default.
struct FormVNextEvaluationParts {
    QMap<QString, BusinessCandidateScope> businessScopes = {};
    std::optional<QString> businessIdentity = {};
    QList<FormFieldDefinition> fieldDefinitions = {};  // progressive forms only
    std::optional<QString> definitionVariant = {};
    QMap<QString, JsonObject> fieldExtensions = {};
    QStringList applied = {};
    QList<FormDerivedChange> derived = {};
    QList<JsonObject> issues = {};
    QStringList missingRequired = {};
    JsonObject resources = {};
    QList<FormBoundOperationDeclaration> boundOperations = {};
    QList<DirectOperationDeclaration> directOperations = {};  // always empty in this system
    QMap<QString, QList<CapabilityReferenceTreeNode>> childLists = {};
    QMap<QString, QList<BoundOperationDeclaration>> childListBindings = {};
    QMap<QString, QList<DirectOperationDeclaration>> childListDirectOperations = {};
};

// The evaluated state of one form draft, as the adapter returns it. Immutable: every
// derivation returns a new evaluation. `draft` is the adapter's own state, never opened by
// the runtime.
class FormVNextEvaluation {
public:
    FormVNextEvaluation(std::any draft, JsonObject values, FormVNextEvaluationParts parts = {});

    const std::any& draft() const { return _draft; }
    const JsonObject& values() const { return _values; }
    const FormVNextEvaluationParts& parts() const { return _parts; }
    const QMap<QString, BusinessCandidateScope>& businessScopes() const { return _parts.businessScopes; }
    const std::optional<QString>& businessIdentity() const { return _parts.businessIdentity; }
    const QList<FormFieldDefinition>& fieldDefinitions() const { return _parts.fieldDefinitions; }
    const std::optional<QString>& definitionVariant() const { return _parts.definitionVariant; }
    const QMap<QString, JsonObject>& fieldExtensions() const { return _parts.fieldExtensions; }
    const QStringList& applied() const { return _parts.applied; }
    const QList<FormDerivedChange>& derived() const { return _parts.derived; }
    const QList<JsonObject>& issues() const { return _parts.issues; }
    const QStringList& missingRequired() const { return _parts.missingRequired; }
    const JsonObject& resources() const { return _parts.resources; }
    const QList<FormBoundOperationDeclaration>& boundOperations() const { return _parts.boundOperations; }
    const QList<DirectOperationDeclaration>& directOperations() const { return _parts.directOperations; }
    const QMap<QString, QList<CapabilityReferenceTreeNode>>& childLists() const { return _parts.childLists; }
    const QMap<QString, QList<BoundOperationDeclaration>>& childListBindings() const {
        return _parts.childListBindings;
    }
    const QMap<QString, QList<DirectOperationDeclaration>>& childListDirectOperations() const {
        return _parts.childListDirectOperations;
    }

    // The old issues followed by the given ones.
    FormVNextEvaluation withAdditionalIssues(const QList<JsonObject>& issues) const;
    // The step's applied fields first, then the older ones; derived changes of applied fields drop out.
    FormVNextEvaluation withInputProgress(const FormInputProgress& progress) const;
    // The fields become derived with the reason "creation_default" instead of applied.
    FormVNextEvaluation withCreationDefaults(const QStringList& fields) const;
    // Narrowed to the fields of the chosen creation branch.
    FormVNextEvaluation forCreationBranch(const FormTypeDefinition& definition) const;

private:
    std::any _draft;
    JsonObject _values;
    FormVNextEvaluationParts _parts;
};
