#pragma once

#include "ai_harness/core/capability_execution_context.h"
#include "ai_harness/core/form_child_mutation.h"
#include "ai_harness/core/form_type_definition.h"
#include "ai_harness/core/form_vnext_evaluation.h"
#include "ai_harness/core/form_vnext_save.h"
#include "ai_harness/core/resolved_operation_target.h"
#include "ai_harness/core/turn_cancellation_token.h"

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <memory>
#include <optional>

// The port of one form type's business adapter: it evaluates drafts and saves them.
class FormVNextSaveAdapter {
public:
    virtual ~FormVNextSaveAdapter() = default;

    // CapabilityFailure "reference_expired" when the signed-in user or tenant no longer match
    // the work's references, or while the app is still loading. Called before each
    // evaluation and each save.
    virtual void ensureScope() = 0;
    // On creation `current` is absent (a bound form gets the bound target); on update it is
    // the last evaluation, continued from a copy of its draft. Changes are {"field", "value", ...}.
    virtual QCoro::Task<FormVNextEvaluation> evaluate(std::optional<FormVNextEvaluation> current,
                                                      std::optional<ResolvedOperationTarget> target,
                                                      QList<JsonObject> changes,
                                                      const TurnCancellationToken& token,
                                                      CapabilityExecutionContext& context) = 0;
    // Throws FormVNextSaveFailure for every failure it can classify.
    virtual QCoro::Task<FormVNextSaveReceipt> save(FormVNextSaveEntry entry,
                                                   const TurnCancellationToken& token,
                                                   CapabilityExecutionContext& context) = 0;
};

// Optional: the adapter edits child rows. Without it, child mutations fail with capability_unavailable.
class FormVNextChildMutationAdapter {
public:
    virtual ~FormVNextChildMutationAdapter() = default;
    virtual QCoro::Task<FormChildMutationEvaluationResult> evaluateChildMutations(
        FormVNextEvaluation evaluation, QList<JsonObject> fieldChanges, QList<FormChildMutation> mutations,
        const TurnCancellationToken& token, CapabilityExecutionContext& context) = 0;
};

// Optional: the largest save result an entry can produce, measured in the worst-case result.
class FormVNextSaveResultBudget {
public:
    virtual ~FormVNextSaveResultBudget() = default;
    virtual JsonObject reserveSaveResult(const FormVNextSaveEntry& entry) = 0;
};

// Optional: the operations whose descriptions a save result may publish.
class FormVNextSaveResultOperationBudget {
public:
    virtual ~FormVNextSaveResultOperationBudget() = default;
    virtual QSet<QString> saveResultOperationIds(const FormVNextSaveEntry& entry) = 0;
};

// Optional: what was really saved when a save's outcome is unknown.
class FormVNextSaveRecovery {
public:
    virtual ~FormVNextSaveRecovery() = default;
    virtual std::optional<FormVNextSaveResult> recoveryResult(const FormVNextEvaluation& evaluation) = 0;
};

// Optional: how many characters of failure message the form's not-written entries can carry.
class FormVNextSaveFailureMessageBudget {
public:
    static constexpr int kDefaultCodePoints = 512;
    virtual ~FormVNextSaveFailureMessageBudget() = default;
    virtual int failureMessageCodePoints() const = 0;

    // Bytes to reserve for an adapter's failure message: four per character, 512 characters
    // unless the adapter declares its own budget.
    static qint64 reservedBytes(const FormVNextSaveAdapter& adapter);
};

// Binds a form definition to the adapter that evaluates and saves it.
struct FormTypeRegistration {
    FormTypeDefinition definition;
    std::shared_ptr<FormVNextSaveAdapter> adapter;
};
