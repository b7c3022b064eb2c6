#pragma once

#include "ai_harness/application/form_input_contract.h"
#include "ai_harness/core/bound_operation_declaration.h"
#include "ai_harness/core/business_resolution.h"
#include "ai_harness/core/business_view_definition.h"
#include "ai_harness/core/form_type_definition.h"
#include "utils/json_value.h"

#include <QCoroTask>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

// The tenant's master-data candidates for business form fields.
class FormBusinessResolutionService {
public:
    struct Page {
        QList<JsonObject> choices;
        bool more = false;
    };

    virtual ~FormBusinessResolutionService() = default;
    // At most 20 candidates per read. BusinessResolutionFailure while the cache is not ready;
    // ArgumentError "Invalid candidate search window" for a negative offset, a limit outside 1..20
    // or a search text longer than 200 characters. `restriction`: the only values allowed.
    virtual Page searchCandidates(const BusinessResolverKey& key, const std::optional<JsonArray>& restriction,
                                  qint64 limit, qint64 offset, const BusinessCandidateScope& scope,
                                  const QString& search, const QString& workId) = 0;
};

// An operand of a choice view's object, usable only in the form it was read for. Carried in the
// object's operands as {"form_scoped_choice": {"form", "key", "operand"}}.
JsonValue formScopedChoiceOperandJson(const FormScopedChoiceOperand& operand);
std::optional<FormScopedChoiceOperand> formScopedChoiceOperandFrom(const JsonValue& value);

// What the form runtime binds to "form.view.choices" when it publishes a draft form.
struct FormBusinessChoicesTarget {
    QString operation = QStringLiteral("form.view.choices");
    QString formReference;
    QList<FormFieldDefinition> fields;  // editable fields that can offer choices
    FormFieldScopes scopes;
    FormFieldExtensions extensions;
    QMap<QString, BoundOperationDeclaration> fieldChoiceViews;
    QMap<QString, JsonObject> disclosures;       // per choice view operation
    QMap<QString, QStringList> missingSources;   // field -> selections still missing
    std::function<void()> checkCurrent = [] {};  // throws "state_conflict" once no longer a draft

    // "invalid_arguments" for an unknown field or one that is not editable now.
    const FormFieldDefinition& requireField(const QString& field) const;
    // {"value", "text"} per option of a dictionary or unit field.
    QList<JsonObject> finiteChoices(const QString& field) const;
    // What the model is told about the field's choices: the "form.view.choices" input, the facts of
    // the view serving it and, inline, at most 10 choices ("more": true instead when there are
    // more). A cache that is not ready answers "status": "cache_unavailable"; an inline business
    // field without a resolution service fails "projection_error".
    JsonObject disclosure(FormBusinessResolutionService* service, const QString& workId, const QString& field,
                          bool inlineChoices) const;
    FormBusinessResolutionService::Page read(FormBusinessResolutionService& service, const QString& workId,
                                             const QString& field, qint64 limit, qint64 offset = 0,
                                             const QString& search = {}) const;
};

// The view behind "form.view.choices": one page of choices for one field of a draft form.
class FormBusinessChoicesAdapter : public BusinessViewAdapter {
public:
    FormBusinessChoicesAdapter(std::shared_ptr<FormBusinessResolutionService> resolutionService,
                               QMap<QString, BusinessViewRegistration> choiceViews);

    // The form's own checkCurrent guards every read.
    void ensureScope() override {}
    // The target holds a std::shared_ptr<const FormBusinessChoicesTarget>.
    QCoro::Task<BusinessViewReadResult> load(ValidatedInput input, const TurnCancellationToken& token,
                                             CapabilityExecutionContext& context,
                                             std::optional<ResolvedOperationTarget> target,
                                             InputOperationOptions options) override;

private:
    QCoro::Task<BusinessViewReadResult> delegate(ValidatedInput input, const TurnCancellationToken& token,
                                                 CapabilityExecutionContext& context,
                                                 ResolvedOperationTarget target,
                                                 InputOperationOptions options,
                                                 std::shared_ptr<const FormBusinessChoicesTarget> choices,
                                                 QString field);

    std::shared_ptr<FormBusinessResolutionService> _resolutionService;
    QMap<QString, BusinessViewRegistration> _choiceViews;
};
