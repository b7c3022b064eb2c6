#pragma once

#include "ai_harness/core/input_invocation.h"

#include <QString>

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
