#include "ai_harness/application/business_view_runtime.h"
#include "ai_harness/application/capability_reference_store.h"
#include "ai_harness/core/capability_operation.h"
#include "ai_harness/core/capability_operation_catalog.h"
#include "utils/errors.h"

#include "application_test_support.h"

#include <gtest/gtest.h>

namespace {

using Mode = CapabilityOperationInvocationMode;

std::shared_ptr<const CapabilityOperationCatalog> viewRuntimeCatalog() {
    const auto view = [](const QString& id, QList<Mode> modes) {
        CapabilityOperationOptions options;
        options.invocationModes = modes;
        return CapabilityOperation(id, CapabilityOperationKind::view, id.section(u'.', 0, 0),
                                   QStringLiteral("说明"), UnavailableCapabilityExecutor::executorVersion(),
                                   UnavailableCapabilityExecutor::instance(), options);
    };
    return std::make_shared<const CapabilityOperationCatalog>(
        QList<CapabilityOperation>{view("product.view.open", {Mode::direct}),
                                   view("batch.view.children", {Mode::bound}),
                                   view("capacity.view.load", {Mode::direct, Mode::bound})},
        QStringLiteral("test-v1"));
}

BusinessViewDefinition viewRuntimeDefinition(const char* operation, bool bound) {
    BusinessViewDefinition definition;
    definition.operation = QString::fromLatin1(operation);
    definition.businessType = definition.operation.section(u'.', 0, 0);
    definition.bound = bound;
    return definition;
}

// "" when the runtime is built, else the capability failure code or the argument error text.
QString viewRuntimeBuild(const BusinessViewDefinition& definition) {
    CapabilityReferenceStore store([](QString, QString) -> QCoro::Task<qint64> { co_return 1; }, "t", "u");
    try {
        BusinessViewRuntime runtime(nullptr, definition, CapabilitySchema::object({}), viewRuntimeCatalog(),
                                    store);
    } catch (const CapabilityFailure& failure) {
        return failure.code();
    } catch (const ArgumentError& error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

TEST(BusinessViewRuntimeTest, DefinitionChecks) {
    const QString invalid = QStringLiteral("Invalid Business View definition");
    struct Case {
        const char* name;
        std::function<BusinessViewDefinition()> make;
        QString expected;
    };
    const auto withText = [](const char* operation, bool bound, const char* field) {
        BusinessViewDefinition d = viewRuntimeDefinition(operation, bound);
        d.textInput = BusinessViewTextInput{QString::fromLatin1(field), QStringLiteral("名称")};
        return d;
    };
    const QList<Case> cases = {
        {"direct view with a text input", [&] { return withText("product.view.open", false, "target"); }, ""},
        {"the same marked bound: the operation is direct only",
         [&] { return withText("product.view.open", true, "target"); }, "invalid_arguments"},
        {"text input named source", [&] { return withText("product.view.open", false, "source"); }, invalid},
        {"text input with a bad name", [&] { return withText("product.view.open", false, "Target"); },
         invalid},
        {"boolean option beside a text input of the flag's name",
         [&] {
             BusinessViewDefinition d = withText("product.view.open", false, "include_node_operations");
             d.nodeOperationsOption = BusinessViewBooleanOption{"include_node_operations", "节点操作"};
             return d;
         },
         invalid},
        {"boolean option alone",
         [&] {
             BusinessViewDefinition d = viewRuntimeDefinition("product.view.open", false);
             d.nodeOperationsOption = BusinessViewBooleanOption{"include_node_operations", "节点操作"};
             return d;
         },
         ""},
        {"bound view with a page input and a boolean option",
         [&] {
             BusinessViewDefinition d = viewRuntimeDefinition("batch.view.children", true);
             d.pageInput = BusinessViewPageInput{};
             d.nodeOperationsOption = BusinessViewBooleanOption{"include_node_operations", "节点操作"};
             return d;
         },
         invalid},
        {"bound view with a page input alone",
         [&] {
             BusinessViewDefinition d = viewRuntimeDefinition("batch.view.children", true);
             d.pageInput = BusinessViewPageInput{};
             return d;
         },
         ""},
        {"many view whose tree has a child list",
         [&] {
             BusinessViewDefinition d = viewRuntimeDefinition("product.view.open", false);
             d.cardinality = BusinessViewCardinality::many;
             d.referenceTree = CapabilityReferenceTreeDefinition({{"nodes", "nodes", 1, false, {}}});
             return d;
         },
         invalid},
        {"one view with that tree",
         [&] {
             BusinessViewDefinition d = viewRuntimeDefinition("product.view.open", false);
             d.referenceTree = CapabilityReferenceTreeDefinition({{"nodes", "nodes", 1, false, {}}});
             return d;
         },
         ""},
        {"one view with a bad tree",
         [&] {
             BusinessViewDefinition d = viewRuntimeDefinition("product.view.open", false);
             d.referenceTree = CapabilityReferenceTreeDefinition({{"calls", "calls", 1, false, {}}});
             return d;
         },
         "Invalid Capability reference tree definition"},
        {"empty business type",
         [&] {
             BusinessViewDefinition d = viewRuntimeDefinition("product.view.open", false);
             d.businessType.clear();
             return d;
         },
         invalid},
        {"other business type",
         [&] {
             BusinessViewDefinition d = viewRuntimeDefinition("product.view.open", false);
             d.businessType = QStringLiteral("order");
             return d;
         },
         invalid},
        {"operation of both modes, direct",
         [&] { return viewRuntimeDefinition("capacity.view.load", false); }, invalid},
        {"operation of both modes, bound", [&] { return viewRuntimeDefinition("capacity.view.load", true); },
         invalid},
        {"unknown operation", [&] { return viewRuntimeDefinition("stock.view.open", false); },
         "invalid_arguments"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(viewRuntimeBuild(c.make()), c.expected) << c.name;
}

}  // namespace
