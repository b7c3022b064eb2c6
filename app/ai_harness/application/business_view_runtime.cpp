#include "ai_harness/application/business_view_runtime.h"

#include "ai_harness/application/capability_reference_tree_projector.h"
#include "ai_harness/core/capability_operation.h"
#include "ai_harness/core/capability_operation_catalog.h"
#include "utils/errors.h"

#include <QRegularExpression>

namespace {

const QString& businessViewRuntimeNodeOperationsFlag() {
    static const QString flag = QStringLiteral("include_node_operations");
    return flag;
}

void businessViewRuntimeRequire(bool holds) {
    if (!holds)
        throw ArgumentError(QStringLiteral("Invalid Business View definition"));
}

void businessViewRuntimeCheck(const BusinessViewDefinition& definition,
                              const CapabilityOperationCatalog& catalog) {
    using Mode = CapabilityOperationInvocationMode;
    const Mode mode = definition.bound ? Mode::bound : Mode::direct;
    const CapabilityOperation& operation =
        catalog.requireInvocation(definition.operation, mode, CapabilityOperationKind::view);
    const QRegularExpression viewId(
        QRegularExpression::anchoredPattern(QStringLiteral("[a-z][a-z0-9_]*\\.view\\.[a-z][a-z0-9_]*")));
    const QRegularExpression inputName(
        QRegularExpression::anchoredPattern(QStringLiteral("[a-z][a-z0-9_]*")));
    businessViewRuntimeRequire(viewId.match(definition.operation).hasMatch());
    businessViewRuntimeRequire(!definition.businessType.isEmpty());
    if (definition.nodeOperationsOption) {
        businessViewRuntimeRequire(definition.nodeOperationsOption->field ==
                                   businessViewRuntimeNodeOperationsFlag());
        businessViewRuntimeRequire(!definition.textInput ||
                                   definition.textInput->field != businessViewRuntimeNodeOperationsFlag());
    }
    if (definition.pageInput)
        businessViewRuntimeRequire(definition.bound && !definition.textInput &&
                                   !definition.nodeOperationsOption);
    if (definition.textInput) {
        const QString& name = definition.textInput->field;
        businessViewRuntimeRequire(!definition.bound && inputName.match(name).hasMatch() && name != u"view" &&
                                   name != u"source");
    }
    businessViewRuntimeRequire(operation.businessType() == definition.businessType);
    businessViewRuntimeRequire(operation.invocationModes() == QList<Mode>{mode});
    if (definition.cardinality == BusinessViewCardinality::many)
        businessViewRuntimeRequire(definition.referenceTree.childLists().empty());
    CapabilityReferenceTreeProjector::validateDefinition(definition.referenceTree);
}

}  // namespace

BusinessViewRuntime::BusinessViewRuntime(std::shared_ptr<BusinessViewAdapter> adapter,
                                         BusinessViewDefinition definition, CapabilitySchema schema,
                                         std::shared_ptr<const CapabilityOperationCatalog> catalog,
                                         CapabilityReferenceStore& store)
    : _adapter(std::move(adapter))
    , _definition(std::move(definition))
    , _schema(std::move(schema))
    , _catalog(std::move(catalog))
    , _store(store) {
    businessViewRuntimeCheck(_definition, *_catalog);
}
