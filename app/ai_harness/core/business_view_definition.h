#pragma once

#include "ai_harness/core/bound_operation_declaration.h"
#include "ai_harness/core/business_resolution.h"
#include "ai_harness/core/capability_execution_context.h"
#include "ai_harness/core/capability_reference_tree.h"
#include "ai_harness/core/capability_result_boundary.h"
#include "ai_harness/core/input_contract.h"
#include "ai_harness/core/input_page_policy.h"
#include "ai_harness/core/input_type.h"
#include "ai_harness/core/resolved_operation_target.h"
#include "ai_harness/core/turn_cancellation_token.h"
#include "utils/enum_table.h"

#include <QCoroTask>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class BusinessViewReadResult;
class CapabilityOperationCatalog;

enum class BusinessViewCardinality { one, many };
const EnumTable<BusinessViewCardinality>& businessViewCardinalities();

enum class BusinessViewReadKind { issues, one, many };
const EnumTable<BusinessViewReadKind>& businessViewReadKinds();

// A free-text target a direct view resolves (by name or code), optionally through a business
// resolver. The discovery input turns the view into a discovery view: its text arrives as "search".
struct BusinessViewTextInput {
    QString field;  // lower-case identifier, not "view" or "source"
    QString description;
    std::optional<BusinessResolverKey> resolver = {};
    std::optional<QString> purpose = {};  // required with a resolver
    bool discovery = false;

    // Field "text", "名称或编码搜索文本，trim 后长度不超过 200。".
    static BusinessViewTextInput discoveryInput();
    // The "target" of a validated input, trimmed; InputRejection at "input.target" with the
    // reason "nonempty_text" for anything but a text that is not blank.
    static QString read(const ValidatedInput& input);
};

struct BusinessViewBooleanOption {
    QString field;
    QString description;
};

// Paging with one fixed page size.
struct BusinessViewPageInput {
    qint64 fixedLimit = 20;
    qint64 highestPageIndex = 100000000;
};

// One object of a read.
struct BusinessViewReadObject {
    bool selectable = false;  // may be used as a field value: needs operands
    JsonObject object = {};
    JsonObject operands = {};
    QList<BoundOperationDeclaration> bindings = {};
    QList<DirectOperationDeclaration> directOperations = {};
    QMap<QString, QList<CapabilityReferenceTreeNode>> children = {};
};

// The input environment of a view read, with the candidate scope that business-typed view
// inputs narrow their candidates by. `scopeOf` finds the scope of an environment handed on as
// a plain InputEnvironment reference.
struct BusinessViewInputEnvironment : InputEnvironment {
    BusinessCandidateScope candidateScope;

    BusinessViewInputEnvironment(InputEnvironment environment, BusinessCandidateScope scope);
    BusinessViewInputEnvironment(const BusinessViewInputEnvironment& other);
    BusinessViewInputEnvironment& operator=(const BusinessViewInputEnvironment& other);
    ~BusinessViewInputEnvironment();

    // The scope when `environment` is a BusinessViewInputEnvironment, nullopt otherwise.
    static std::optional<BusinessCandidateScope> scopeOf(const InputEnvironment& environment);
};

// What a publication policy decides a read publishes instead of the default.
struct BusinessViewPublication {
    JsonObject view;
    QList<BoundOperationDeclaration> bindings = {};
    QSet<QString> operationIds = {};
};

class BusinessViewPublicationPolicy {
public:
    virtual ~BusinessViewPublicationPolicy() = default;
    virtual std::optional<BusinessViewPublication> project(
        const ValidatedInput& input, const QSet<QString>& defaultOperationIds,
        const QList<BoundOperationDeclaration>& bindings,
        const std::optional<ResolvedOperationTarget>& target, const JsonObject& defaultView) const = 0;
};

// One business view: a read-only operation "<family>.view.<verb>".
struct BusinessViewDefinition {
    InputContractPtr inputContract = {};             // absent: derived
    std::optional<InputPagePolicy> pagePolicy = {};  // absent: derived
    bool acceptsSearch = false;
    QString operation;
    QString businessType;
    BusinessViewCardinality cardinality = BusinessViewCardinality::one;
    bool bound = false;
    bool formCandidates = false;
    std::optional<BusinessViewTextInput> textInput = {};
    std::optional<BusinessViewBooleanOption> nodeOperationsOption = {};
    std::shared_ptr<const BusinessViewPublicationPolicy> publicationPolicy = {};
    std::optional<BusinessViewPageInput> pageInput = {};
    std::optional<QString> description = {};
    CapabilityResultLimits resultLimits = {};
    CapabilityReferenceTreeDefinition referenceTree = {};        // one-views only
    CapabilityReferenceTreeDefinition objectReferenceTree = {};  // each object of a many-view
    // Carried through unchanged (0 for most views, 60, 100 or 110 for a few direct ones).
    int priority = 0;

    bool effectiveAcceptsSearch() const;
    std::optional<InputPagePolicy> effectivePagePolicy() const;
    InputContractPtr effectiveInputContract() const;

    // ArgumentError "Invalid Business View definition" when the view cannot be served.
    void validate(const CapabilityOperationCatalog& catalog) const;
    // CapabilityFailure "java_protocol_error" for a read that does not fit the definition.
    void checkReadResult(const BusinessViewReadResult& result) const;

    // The field description of the derived "include_node_operations" option.
    static const QString& nodeOperationsDescription();
};

// The named arguments of a many-read.
struct BusinessViewManyOptions {
    std::optional<qint64> limit = {};
    bool morePossible = false;
    std::function<void(const QString& viewReference)> onPublished = {};
    QList<BoundOperationDeclaration> parentBindings = {};
    QList<DirectOperationDeclaration> parentDirectOperations = {};
    QMap<QString, QList<CapabilityReferenceTreeNode>> rootChildLists = {};
};

// What a view adapter's load returns.
class BusinessViewReadResult {
public:
    using OnPublished = std::function<void(const QString& viewReference)>;

    // An absent object is shown as the issue notFoundIssue().
    static BusinessViewReadResult one(JsonObject context, std::optional<BusinessViewReadObject> object,
                                      OnPublished onPublished = {});
    static BusinessViewReadResult many(JsonObject context, QList<BusinessViewReadObject> objects,
                                       BusinessViewManyOptions options = {});
    // ArgumentError "Business View issues are empty" for an empty list.
    static BusinessViewReadResult issues(QList<JsonObject> issues);
    // {"code": "not_found", "message": "未找到该业务对象。"}.
    static JsonObject notFoundIssue();

    const OnPublished& onPublished() const { return _onPublished; }
    BusinessViewReadKind kind() const { return _kind; }
    const JsonObject& context() const { return _context; }
    const std::optional<BusinessViewReadObject>& object() const { return _object; }
    const QList<BusinessViewReadObject>& objects() const { return _objects; }
    const QList<BoundOperationDeclaration>& parentBindings() const { return _options.parentBindings; }
    const QList<DirectOperationDeclaration>& parentDirectOperations() const {
        return _options.parentDirectOperations;
    }
    const QMap<QString, QList<CapabilityReferenceTreeNode>>& rootChildLists() const {
        return _options.rootChildLists;
    }
    const QList<JsonObject>& issues() const { return _issues; }
    const std::optional<qint64>& limit() const { return _options.limit; }
    bool morePossible() const { return _options.morePossible; }

private:
    BusinessViewReadResult() = default;

    OnPublished _onPublished;
    BusinessViewReadKind _kind = BusinessViewReadKind::issues;
    JsonObject _context;
    std::optional<BusinessViewReadObject> _object;
    QList<BusinessViewReadObject> _objects;
    QList<JsonObject> _issues;
    BusinessViewManyOptions _options;
};

// The port of a view's business adapter.
class BusinessViewAdapter {
public:
    virtual ~BusinessViewAdapter() = default;
    // CapabilityFailure "reference_expired" when the signed-in user or tenant no longer match the
    // work's reference store, or while the app is still loading.
    virtual void ensureScope() = 0;
    // A bound view gets the resolved target, a direct view none.
    virtual QCoro::Task<BusinessViewReadResult> load(ValidatedInput input, const TurnCancellationToken& token,
                                                     CapabilityExecutionContext& context,
                                                     std::optional<ResolvedOperationTarget> target,
                                                     InputOperationOptions options) = 0;
};

// Optional: an adapter that supplies its own input environment (typically with a candidate scope).
class BusinessViewInputEnvironmentProvider {
public:
    virtual ~BusinessViewInputEnvironmentProvider() = default;
    virtual std::shared_ptr<const InputEnvironment> inputEnvironment(
        CapabilityExecutionContext& context, std::shared_ptr<InputReferenceAuthority> authority) = 0;
};

struct BusinessViewRegistration {
    BusinessViewDefinition definition;
    std::shared_ptr<BusinessViewAdapter> adapter;

    // ArgumentError "Business View registration key mismatch" when the key is not the view's operation.
    static void checkKey(const QString& key, const BusinessViewRegistration& registration);
};
