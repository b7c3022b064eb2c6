#pragma once

#include "ai_harness/core/form_type_definition.h"
#include "ai_harness/core/form_vnext_evaluation.h"
#include "utils/json_value.h"

#include <QList>
#include <QMap>
#include <QString>
#include <any>
#include <optional>

// What an adapter binds, as the target of a bound declaration, to a child-row operation.
struct FormChildMutationBindingTarget {
    FormChildMutationKind kind = FormChildMutationKind::add;
    QString list;                               // a key of the form definition's child lists
    std::any row = {};                          // names the row or list owner for the adapter
    QMap<QString, JsonObject> fieldFacts = {};  // per-field facts used when the row input is parsed
};

// One requested child-row change, as the runtime resolved it from the tool call.
struct FormChildMutation {
    QString path;  // argument path of the change, used in issue paths
    FormChildMutationKind kind = FormChildMutationKind::add;
    QString operation;
    QString list;                        // list reference (for add: the one the call named)
    std::optional<QString> row = {};     // absent for add
    std::optional<QString> before = {};  // the row the added or moved row goes before
    QList<JsonObject> changes = {};      // field changes parsed from the row input
    FormChildMutationBindingTarget bindingTarget = {};
};

// The adapter's answer to child mutations.
class FormChildMutationEvaluationResult {
public:
    static FormChildMutationEvaluationResult accepted(FormVNextEvaluation evaluation);
    // ArgumentValueError ("issues", "must not be empty") without issues.
    static FormChildMutationEvaluationResult rejected(QList<JsonObject> issues,
                                                      FormVNextEvaluation evaluation);

    // After the change when accepted; unchanged when rejected.
    const FormVNextEvaluation& evaluation() const { return _evaluation; }
    const std::optional<FormVNextEvaluation>& after() const { return _after; }
    const QList<JsonObject>& issues() const { return _issues; }

private:
    FormChildMutationEvaluationResult(FormVNextEvaluation evaluation,
                                      std::optional<FormVNextEvaluation> after, QList<JsonObject> issues);

    FormVNextEvaluation _evaluation;
    std::optional<FormVNextEvaluation> _after;
    QList<JsonObject> _issues;
};
