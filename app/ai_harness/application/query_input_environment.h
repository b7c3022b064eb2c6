#pragma once

#include "ai_harness/application/input_reference_authority.h"

// The input authority a query adapter gets to check references named in query conditions:
// the store's own user and tenant, one Work.
class QueryInputReferencePort : public StoreInputAuthority {
public:
    QueryInputReferencePort(CapabilityReferenceStore& store, QString workId);
};
