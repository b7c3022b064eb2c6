#include "ai_harness/core/form_child_mutation.h"

#include "ai_harness/core/argument_value_error.h"

FormChildMutationEvaluationResult::FormChildMutationEvaluationResult(FormVNextEvaluation evaluation,
                                                                     std::optional<FormVNextEvaluation> after,
                                                                     QList<JsonObject> issues)
    : _evaluation(std::move(evaluation)), _after(std::move(after)), _issues(std::move(issues)) {}

FormChildMutationEvaluationResult FormChildMutationEvaluationResult::accepted(
    FormVNextEvaluation evaluation) {
    std::optional<FormVNextEvaluation> after = evaluation;
    return FormChildMutationEvaluationResult(std::move(evaluation), std::move(after), {});
}

FormChildMutationEvaluationResult FormChildMutationEvaluationResult::rejected(
    QList<JsonObject> issues, FormVNextEvaluation evaluation) {
    if (issues.isEmpty())
        throw ArgumentValueError(QStringLiteral("issues"), QStringLiteral("[]"),
                                 QStringLiteral("must not be empty"));
    return FormChildMutationEvaluationResult(std::move(evaluation), std::nullopt, std::move(issues));
}
