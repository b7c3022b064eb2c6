#pragma once

#include "ai_harness/core/business_view_definition.h"
#include "ai_harness/core/capability_schema.h"

#include <memory>

class BusinessViewAdapter;
class CapabilityOperationCatalog;
class CapabilityReferenceStore;

// Serves one registered business view. Its definition is checked once, when the agent framework
// is built: a definition that breaks a rule stops the build, so no malformed view reaches the model.
class BusinessViewRuntime {
public:
    // CapabilityFailure "invalid_arguments" when the catalogue has no view operation of that id for
    // the definition's invocation mode; ArgumentError "Invalid Business View definition" for a broken
    // rule; the tree check's own ArgumentError for a bad reference tree.
    BusinessViewRuntime(std::shared_ptr<BusinessViewAdapter> adapter, BusinessViewDefinition definition,
                        CapabilitySchema schema, std::shared_ptr<const CapabilityOperationCatalog> catalog,
                        CapabilityReferenceStore& store);

    const BusinessViewDefinition& definition() const { return _definition; }
    const CapabilitySchema& schema() const { return _schema; }

private:
    std::shared_ptr<BusinessViewAdapter> _adapter;
    BusinessViewDefinition _definition;
    CapabilitySchema _schema;
    std::shared_ptr<const CapabilityOperationCatalog> _catalog;
    CapabilityReferenceStore& _store;
};
