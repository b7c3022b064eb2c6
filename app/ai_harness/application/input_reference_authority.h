#pragma once

#include "ai_harness/core/input_invocation.h"

#include <QString>
#include <optional>

class CapabilityReferenceStore;

// The reference store seen from one Work, for the input contracts that resolve references
// named in tool arguments.
class StoreInputAuthority : public InputInvocationAuthority {
public:
    // reference_expired unless the store belongs to that user and tenant and a Work is given.
    StoreInputAuthority(CapabilityReferenceStore& store, const QString& tenantId, const QString& userId,
                        QString workId);

    const QString& workId() const { return _workId; }
    CapabilityReferenceStore& store() const { return _store; }

    JsonValue resolveOperand(const QString& reference, const QString& key) override;
    // Complete-set for a query reference; a result row names its result.
    InputSourceFacts sourceFacts(const QString& reference) override;
    ResolvedOperationTarget resolveTarget(const QString& reference, const QString& operationId) override;

private:
    CapabilityReferenceStore& _store;
    QString _workId;
};

// The authority of form calls. A choice read through "form.view.choices" carries its operands
// scoped to the form it was read for: such an operand fills only that form's field of the same
// key, never another form or a new one ("form_reference_scope_mismatch").
class FormInputAuthority final : public StoreInputAuthority {
public:
    FormInputAuthority(CapabilityReferenceStore& store, const QString& tenantId, const QString& userId,
                       QString workId, std::optional<QString> formReference);

    const std::optional<QString>& formReference() const { return _formReference; }
    JsonValue resolveOperand(const QString& reference, const QString& key) override;

private:
    std::optional<QString> _formReference;
};
