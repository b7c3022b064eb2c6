#pragma once

#include "ai_harness/core/bound_operation_declaration.h"
#include "ai_harness/core/capability_reference_tree.h"
#include "ai_harness/core/input_page_policy.h"
#include "ai_harness/core/resolved_operation_target.h"
#include "utils/enum_table.h"
#include "utils/json_value.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class CapabilityExecutionContext;
class TurnCancellationToken;

// The fixed source range a query was created from.
class QuerySourceScope {
public:
    virtual ~QuerySourceScope() = default;
    // The parameters narrowed to the scope, or none to leave them as they are; a
    // CapabilityFailure invalid_arguments when they contradict the scope.
    virtual std::optional<JsonObject> applyParameters(const JsonObject& parameters) const = 0;
};

// The current state of a Q reference: conditions, sort, compiled server parameters and scope.
// Replaced, never changed.
class QueryDefinition {
public:
    QueryDefinition(JsonObject conditions, JsonObject compiledParameters, JsonArray sort,
                    JsonObject privateConditions = {},
                    std::shared_ptr<const QuerySourceScope> sourceScope = {});

    const JsonObject& conditions() const { return _conditions; }
    const JsonObject& privateConditions() const { return _privateConditions; }
    const JsonArray& sort() const { return _sort; }
    const JsonObject& compiledParameters() const { return _compiledParameters; }
    const std::shared_ptr<const QuerySourceScope>& sourceScope() const { return _sourceScope; }
    const std::optional<JsonObject>& frozenParameters() const { return _frozenParameters; }

    // What adapters send: the frozen parameters, else the scope's narrowing, else the compiled ones.
    JsonObject parameters() const;
    // The same query in a scope; frozen parameters are not carried over.
    QueryDefinition withSourceScope(std::shared_ptr<const QuerySourceScope> scope) const;
    // A copy whose parameters stay fixed while bound reads run against it.
    QueryDefinition snapshot() const;
    // {"conditions", "sort"}.
    JsonObject observation() const;

private:
    JsonObject _conditions;
    JsonObject _privateConditions;
    JsonArray _sort;
    JsonObject _compiledParameters;
    std::shared_ptr<const QuerySourceScope> _sourceScope;
    std::optional<JsonObject> _frozenParameters;
};

// One create or update of a query; with issues the runtime adopts `definition` only when `accepted`.
struct QueryEvaluation {
    QueryDefinition definition;
    JsonObject observation;  // "available_conditions", "available_sort_fields"
    JsonArray issues = {};
    bool accepted = true;
};

// One row of a list execution.
struct QueryRow {
    JsonObject values;
    JsonObject operands = {};
    std::optional<JsonValue> target = {};
    QList<BoundOperationDeclaration> boundOperations = {};
    QList<DirectOperationDeclaration> directOperations = {};
    // Child list source key -> that list's rows, in the order of the reference tree.
    std::vector<std::pair<QString, std::vector<QueryRow>>> childLists = {};
};

// One page of a list execution: with a total, or with a has-more flag.
class QueryPage {
public:
    using OnPublished = std::function<void(const QString& queryReference, const QString& resultReference)>;

    static QueryPage withTotal(QList<QueryRow> rows, qint64 total, OnPublished onPublished = {},
                               std::optional<QStringList> resultColumns = std::nullopt);
    static QueryPage withHasMore(QList<QueryRow> rows, bool hasMore);

    const QList<QueryRow>& rows() const { return _rows; }
    const std::optional<qint64>& total() const { return _total; }
    const std::optional<bool>& hasMore() const { return _hasMore; }
    const std::optional<QStringList>& resultColumns() const { return _resultColumns; }
    const OnPublished& onPublished() const { return _onPublished; }

    // The page's has-more flag after the runtime's checks of counts at `offset` and `limit`;
    // a CapabilityFailure java_protocol_error when the page breaks them.
    bool checkedHasMore(qint64 offset, qint64 limit) const;

private:
    QList<QueryRow> _rows;
    std::optional<qint64> _total;
    std::optional<bool> _hasMore;
    std::optional<QStringList> _resultColumns;
    OnPublished _onPublished;
};

// The runtime's checks of a list page's columns against the operation's reference tree; a
// CapabilityFailure java_protocol_error, or projection_error for a row value under a child key.
void checkQueryPageColumns(const QueryPage& page, const QStringList& adapterColumns,
                           const CapabilityReferenceTreeDefinition& tree);
// The runtime's check of a summary: a "metrics" map and a "notes" list, no "reference" or "query".
void checkQuerySummary(const JsonObject& summary);

enum class QuerySourceInvocationShape { none, single, directOrSingle };
const EnumTable<QuerySourceInvocationShape>& querySourceInvocationShapes();

// The declaration of one query operation.
struct QueryOperationDefinition {
    QString id;  // family.query.verb
    QString resource;
    QString description;
    QuerySourceInvocationShape sourceInvocation = QuerySourceInvocationShape::none;
    bool supportsSummary = false;
    InputPagePolicy pagePolicy = InputPagePolicy(20, 200);
    bool atomicConditions = false;
    CapabilityReferenceTreeDefinition referenceTree = {};
    qint64 directPriority = 0;
    std::optional<QString> directDescription = {};
};

// The port every business query source implements.
class QueryAdapter {
public:
    virtual ~QueryAdapter() = default;
    // CapabilityFailure reference_expired when the user or tenant changed or the app is loading.
    virtual void ensureScope() = 0;
    virtual QCoro::Task<QueryEvaluation> evaluate(const std::optional<QueryDefinition>& current,
                                                  const JsonObject& arguments, const QString& workId,
                                                  const TurnCancellationToken& cancellation,
                                                  CapabilityExecutionContext& context) = 0;
    virtual QCoro::Task<QueryPage> list(const QueryDefinition& definition, qint64 offset, qint64 limit,
                                        const TurnCancellationToken& cancellation,
                                        CapabilityExecutionContext& context) = 0;
    virtual QStringList resultColumns() const = 0;
    // Only called when the operation supports summaries.
    virtual QCoro::Task<JsonObject> summary(const QueryDefinition& definition,
                                            const TurnCancellationToken& cancellation,
                                            CapabilityExecutionContext& context) = 0;
};

class InputReferenceAuthority;

// An adapter that checks the input references of a request before evaluation.
class QueryInputReferenceValidator {
public:
    virtual ~QueryInputReferenceValidator() = default;
    virtual void validateInputReferences(const JsonObject& arguments, const QString& workId,
                                         const std::shared_ptr<InputReferenceAuthority>& inputReferences) = 0;
};

// Resolves the request's "source" to the scope the query is fixed to.
using QuerySourceScopeExecutor = std::function<QCoro::Task<std::shared_ptr<const QuerySourceScope>>(
    const ResolvedOperationTarget& target, const TurnCancellationToken& cancellation,
    CapabilityExecutionContext& context)>;
