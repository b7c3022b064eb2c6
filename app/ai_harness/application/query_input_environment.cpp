#include "ai_harness/application/query_input_environment.h"

#include "ai_harness/application/capability_reference_store.h"

QueryInputReferencePort::QueryInputReferencePort(CapabilityReferenceStore& store, QString workId)
    : StoreInputAuthority(store, store.tenantId(), store.userId(), std::move(workId)) {}
