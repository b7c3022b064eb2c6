#include "ai_harness/application/input_reference_authority.h"

#include "ai_harness/application/capability_reference_store.h"
#include "ai_harness/application/form_business_choices.h"
#include "ai_harness/core/capability_failure.h"

StoreInputAuthority::StoreInputAuthority(CapabilityReferenceStore& store, const QString& tenantId,
                                         const QString& userId, QString workId)
    : _store(store), _workId(std::move(workId)) {
    if (store.userId() != userId || store.tenantId() != tenantId || _workId.isEmpty())
        throw CapabilityFailure(QStringLiteral("reference_expired"));
}

JsonValue StoreInputAuthority::resolveOperand(const QString& reference, const QString& key) {
    return _store.resolveOperand(reference, key, _workId);
}

InputSourceFacts StoreInputAuthority::sourceFacts(const QString& reference) {
    const CapabilityReferenceMetadata metadata = _store.metadata(reference, _workId);
    InputSourceFacts facts;
    facts.completeSet = metadata.origin == CapabilityReferenceOrigin::query;
    if (metadata.origin == CapabilityReferenceOrigin::resultRow)
        facts.liveResultId = metadata.parent;
    return facts;
}

ResolvedOperationTarget StoreInputAuthority::resolveTarget(const QString& reference,
                                                           const QString& operationId) {
    return _store.resolveOperationTarget(reference, operationId, _workId);
}

FormInputAuthority::FormInputAuthority(CapabilityReferenceStore& store, const QString& tenantId,
                                       const QString& userId, QString workId,
                                       std::optional<QString> formReference)
    : StoreInputAuthority(store, tenantId, userId, std::move(workId))
    , _formReference(std::move(formReference)) {}

JsonValue FormInputAuthority::resolveOperand(const QString& reference, const QString& key) {
    JsonValue operand = StoreInputAuthority::resolveOperand(reference, key);
    const std::optional<FormScopedChoiceOperand> scoped = formScopedChoiceOperandFrom(operand);
    if (!scoped)
        return operand;
    // The scoped operand names its form in `field` (see formScopedChoiceOperandJson).
    if (!_formReference || scoped->field != *_formReference || scoped->key != key)
        throw CapabilityFailure(QStringLiteral("form_reference_scope_mismatch"));
    return scoped->value;
}
