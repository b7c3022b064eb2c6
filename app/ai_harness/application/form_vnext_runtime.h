#pragma once

#include "ai_harness/application/capability_reference_store.h"
#include "ai_harness/core/capability_schema.h"
#include "ai_harness/core/form_child_mutation.h"
#include "ai_harness/core/form_type_definition.h"
#include "ai_harness/core/form_vnext_evaluation.h"
#include "ai_harness/core/form_vnext_save.h"
#include "ai_harness/core/form_vnext_save_adapter.h"
#include "ai_harness/core/shared_definitions.h"
#include "utils/json_value.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

class BusinessResolutionSession;
class CapabilityExecutionContext;
class CapabilityOperationCatalog;
class FormBusinessResolutionService;
class FormInputAuthority;
struct FormParsedInput;
class InputAcceptance;
struct InputEnvironment;
class TurnCancellationToken;

enum class FormVNextState { draft, submitting, finalized, outcomeUnknown };

// Row ordinals of one child list of one form: rows keep their reference across evaluations.
struct FormReferenceNamespaceState {
    qint64 next = 1;
    QMap<QString, qint64> ordinals;  // canonical row source id -> ordinal
};
// List path -> its namespace; empty for a new form and for a form that is no longer a draft.
using FormReferenceTreeState = QMap<QString, FormReferenceNamespaceState>;

// Gives the rows of one publication their ordinals: a row keeps the ordinal its source id had,
// and ordinals freed by removed rows are never handed out again.
class FormReferenceTreeBuilder {
public:
    explicit FormReferenceTreeBuilder(FormReferenceTreeState previous = {})
        : _previous(std::move(previous)) {}

    // CapabilityFailure "projection_error" for a list path allocated twice or a source id repeated.
    QList<qint64> allocate(const QString& listPath, const QList<CapabilityReferenceTreeNode>& rows);
    // The namespaces allocated so far.
    const FormReferenceTreeState& state() const { return _built; }

private:
    FormReferenceTreeState _previous;
    FormReferenceTreeState _built;
};

// What one form publishes with one evaluation.
struct FormPublication {
    QMap<QString, JsonObject> businessChoices;  // field -> choice disclosure
    bool inlineChoices = true;
    JsonObject listsProjection;                             // result key -> {"row_catalog", "rows", ...}
    QMap<QString, JsonArray> fieldOperations;               // field -> operation entries
    QList<CapabilityReferenceEntryDraft> referenceEntries;  // the form's own entry first
    QSet<QString> operationIds;
    FormReferenceTreeState treeState;
};

// The projection of one form in a result, with the catalogue the shared-definition step reads
// to split the form's definition from its values.
struct FormDefinitionSnapshot {
    JsonObject projection;
    FormDeclaredCatalog catalog;  // fields, list catalogues, creation values, definition variant
};

// Input issues and child issues ride with the evaluation they were found for, so a later step
// can keep or replace them; nothing else refers to them.
struct FormTrackedEvaluation {
    FormVNextEvaluation evaluation;
    QList<JsonObject> inputIssues = {};
    QList<JsonObject> childIssues = {};
};

// The field changes of one form's "form.update" input, with what their parsing found.
struct FormUpdateChanges {
    QList<JsonObject> changes;
    std::optional<JsonObject> rawInput = {};  // the input as the model gave it
    QList<JsonObject> parseIssues = {};
};

// The child-row changes of one form's "form.update" input.
struct FormUpdateMutations {
    QList<FormChildMutation> mutations;
    QList<JsonObject> issues = {};  // found while resolving the requested changes
    int requestedCount = 0;
};

// One form draft of a Work, addressed by its "F" reference.
struct FormVNext {
    bool partial = false;  // an uncertain save was reported as a partial write
    QString form;
    const FormTypeRegistration* registration = nullptr;
    std::optional<QString> businessIdentity;
    std::optional<FormTrackedEvaluation> evaluation;
    QString saveMode;
    FormVNextState state = FormVNextState::draft;
    std::optional<FormVNextSaveReceipt> receipt;
    std::optional<JsonObject> receiptEntry;
    bool published = false;
    FormReferenceTreeState treeState;
};

// The runtime behind "form.create", "form.update" and "form.submit": it keeps the agent's form
// drafts, lets their adapters evaluate and save them, never trusts an evaluation it has not
// checked against the definition, and projects each form into the tool result.
class FormVNextRuntime {
public:
    // Per candidate view: "search" (bool) and "page" ({"default_limit", "maximum_limit", "aligned", ...}).
    using CandidateViewPages = QMap<QString, JsonObject>;
    // The tenant's business resolution session for one call; none while there is no service.
    using BusinessSessionProvider =
        std::function<std::shared_ptr<BusinessResolutionSession>(const CapabilityExecutionContext&)>;

    // Checks every definition; StateError "Duplicate Form vNext registration: <type>", or the
    // ArgumentError of the first definition that breaks a rule.
    FormVNextRuntime(std::shared_ptr<FormBusinessResolutionService> businessResolution,
                     CandidateViewPages candidateViewPages, QSet<QString> candidateViews,
                     CapabilitySchema createSchema,
                     std::shared_ptr<const CapabilityOperationCatalog> operations,
                     CapabilityReferenceStore& references, QList<FormTypeRegistration> registrations,
                     CapabilitySchema submitSchema, CapabilitySchema updateSchema,
                     std::shared_ptr<const InputAcceptance> offeredTools = {},
                     BusinessSessionProvider businessSessions = {});
    FormVNextRuntime(const FormVNextRuntime&) = delete;
    FormVNextRuntime& operator=(const FormVNextRuntime&) = delete;
    ~FormVNextRuntime();

    static const QString& choicesOperation();  // "form.view.choices"

    const FormTypeRegistration* registration(const QString& type) const;
    const QList<FormTypeRegistration>& registrations() const { return _registrations; }

    // The definition's static fields for the values, or the evaluation's own on a progressive form.
    static QList<FormFieldDefinition> fieldDefinitions(const FormTypeDefinition& definition,
                                                       const FormVNextEvaluation& evaluation);
    static JsonObject fieldCatalogEntry(const FormFieldDefinition& field, bool hasLocalChoices = false);
    // The form as a result shows it; CapabilityFailure "projection_error" for a selector value
    // that is not a scalar. Never changes the form.
    FormDefinitionSnapshot snapshot(const FormVNext& form, const FormVNextEvaluation& evaluation,
                                    const QString& saveMode, const FormPublication& publication,
                                    bool includeEvaluationFeedback = true) const;
    // The lists of a saved form: no operations, calls, or editable fields left.
    static JsonObject frozenChildLists(const std::vector<FormChildListDefinition>& lists,
                                       const JsonObject& listsProjection);

    // Evaluation checks: CapabilityFailure "projection_error" (or the named code) for an
    // evaluation that breaks the form's definition.
    void validateEvaluation(const FormTypeDefinition& definition,
                            const FormVNextEvaluation& evaluation) const;
    // The number of rows checked.
    int validateFormChildState(const std::vector<FormChildListDefinition>& lists,
                               const QMap<QString, QList<CapabilityReferenceTreeNode>>& rows,
                               const QMap<QString, QList<BoundOperationDeclaration>>& bindings,
                               const QMap<QString, QList<DirectOperationDeclaration>>& directs,
                               int depth) const;
    // The call must be current, the adapter's scope must hold and the turn must not be cancelled.
    static QCoro::Task<> ensureCurrent(FormVNextSaveAdapter& adapter, const TurnCancellationToken& token,
                                       CapabilityExecutionContext& context);

    // Feeds raw input to the adapter in two steps, business and reference fields first.
    QCoro::Task<FormTrackedEvaluation> evaluateInput(const FormTypeRegistration& registration,
                                                     FormTrackedEvaluation current, JsonObject input,
                                                     const TurnCancellationToken& token,
                                                     CapabilityExecutionContext& context,
                                                     std::optional<QString> formReference,
                                                     bool includeInitialization = false) const;
    // One new evaluation per draft, in order, for "form.update".
    QCoro::Task<QList<FormTrackedEvaluation>> reevaluateDrafts(QList<std::shared_ptr<FormVNext>> drafts,
                                                               QList<FormUpdateChanges> changes,
                                                               QList<FormUpdateMutations> mutations,
                                                               const TurnCancellationToken& token,
                                                               CapabilityExecutionContext& context) const;

    // "form.create": 1 to 10 drafts of one form type, saved within the call with "save_now".
    QCoro::Task<JsonObject> create(JsonObject arguments, const TurnCancellationToken& token,
                                   CapabilityExecutionContext& context);
    // A create element's input with its creation choices normalised; InputRejection at
    // "input.<field>" ("non_clearable" for null, else the type's category) otherwise.
    static JsonObject createRaw(const FormTypeDefinition& definition, const JsonObject& element);
    // The checks every element passes before any form is evaluated: allowed creation values,
    // input keys that name applicable fields, and a source exactly when the type takes one.
    static void validateCreateInput(const FormTypeDefinition& definition, const JsonObject& element,
                                    int index);
    // An input failure of the form at `index`, located under "arguments.forms[index].".
    static CapabilityFailure locateFormInputFailure(const CapabilityFailure& failure, int index);
    // The ending "form.create" and "form.update" share: publish, check the fit, save in order
    // when asked, and stage the reference generations that go live when the call settles.
    QCoro::Task<JsonObject> finish(QList<std::shared_ptr<FormVNext>> forms,
                                   QList<FormTrackedEvaluation> evaluations, QStringList saveModes,
                                   bool saveNow, const TurnCancellationToken& token,
                                   CapabilityExecutionContext& context);
    // The form's entry, its field choices and operations, and its lists with their rows, whose
    // ordinals stay stable by source id. At most 40 business choices are disclosed inline.
    FormPublication preparePublication(const std::shared_ptr<FormVNext>& form,
                                       const FormVNextEvaluation& evaluation, const QString& workId,
                                       bool inlineChoices = true) const;
    // The child lists name exactly the definition's lists, at every depth; else "projection_error".
    static void validateCompleteTree(const CapabilityReferenceTreeDefinition& definition,
                                     const QMap<QString, QList<CapabilityReferenceTreeNode>>& childLists);
    // Resources the drafts share (keys they disagree on left out), then those of terminal forms.
    static JsonObject visibleResources(const QList<FormVNextEvaluation>& drafts,
                                       const QList<FormVNextEvaluation>& terminal,
                                       const QSet<QString>& conflicting);
    static JsonObject sharedResources(const QList<FormVNextEvaluation>& evaluations,
                                      QSet<QString>* conflicting);

    // Sameness rules of a rejected child mutation.
    static bool sameFieldDefinitions(const QList<FormFieldDefinition>& a,
                                     const QList<FormFieldDefinition>& b);
    static bool sameChildState(const FormVNextEvaluation& a, const FormVNextEvaluation& b,
                               const std::vector<FormChildListDefinition>& lists);
    static bool sameNodeLists(const QMap<QString, QList<CapabilityReferenceTreeNode>>& a,
                              const QMap<QString, QList<CapabilityReferenceTreeNode>>& b);
    static bool sameBindingMaps(const QMap<QString, QList<BoundOperationDeclaration>>& a,
                                const QMap<QString, QList<BoundOperationDeclaration>>& b);
    static bool sameBindings(const QList<BoundOperationDeclaration>& a,
                             const QList<BoundOperationDeclaration>& b);
    static bool sameBindingTarget(const std::any& a, const std::any& b);
    static bool sameDirectMaps(const QMap<QString, QList<DirectOperationDeclaration>>& a,
                               const QMap<QString, QList<DirectOperationDeclaration>>& b);

private:
    struct ResultProjection;
    struct FinishCall;
    struct Publisher;

    QCoro::Task<FormTrackedEvaluation> createEvaluation(const FormTypeRegistration& registration,
                                                        JsonObject form,
                                                        std::shared_ptr<FormInputAuthority> authority,
                                                        const TurnCancellationToken& token,
                                                        CapabilityExecutionContext& context);
    JsonObject buildResult(const QList<std::shared_ptr<FormVNext>>& forms, const ResultProjection& projection,
                           const QSet<QString>& conflicting) const;
    // The largest result the call can still give: every draft to be saved with room for both a
    // receipt and a refusal of the largest size either can have.
    JsonObject conservativeResult(const FinishCall& call, const QStringList& budgetKeys) const;
    bool fits(const FinishCall& call, const QStringList& budgetKeys) const;
    using IdentityKey = std::tuple<QString, QString, QString>;  // (Work id, form type, business identity)

    void validateDefinition(const FormTypeDefinition& definition) const;
    void validateChildMutationBinding(const FormChildListDefinition& list,
                                      const BoundOperationDeclaration& declaration,
                                      const QList<FormChildMutationKind>& allowed) const;
    // The reference store seen by one call's Work, for the form being edited (none on create).
    std::shared_ptr<FormInputAuthority> authority(CapabilityExecutionContext& context,
                                                  const std::optional<QString>& formReference) const;
    // The calendar, the form-scoped authority and the tenant's selection session of one call.
    InputEnvironment inputEnvironment(CapabilityExecutionContext& context,
                                      std::shared_ptr<FormInputAuthority> authority) const;
    FormParsedInput parseInput(const JsonObject& input, const QList<FormFieldDefinition>& fields,
                               const FormVNextEvaluation& evaluation, CapabilityExecutionContext& context,
                               const std::optional<QString>& formReference) const;

    CapabilityReferenceStore& _references;
    std::shared_ptr<const CapabilityOperationCatalog> _operations;
    CapabilitySchema _createSchema;
    CapabilitySchema _updateSchema;
    CapabilitySchema _submitSchema;
    QList<FormTypeRegistration> _registrations;
    QHash<QString, qsizetype> _registrationIndex;
    QSet<QString> _candidateViews;
    CandidateViewPages _candidateViewPages;
    std::shared_ptr<FormBusinessResolutionService> _businessResolution;
    std::shared_ptr<const InputAcceptance> _offeredTools;
    BusinessSessionProvider _businessSessions;
    QMap<IdentityKey, std::weak_ptr<FormVNext>> _identityOwners;
    std::set<IdentityKey> _identityReservations;
};
