#pragma once

#include "ai_harness/core/bound_operation_declaration.h"
#include "ai_harness/core/capability_reference_tree.h"
#include "ai_harness/core/input_page_policy.h"
#include "ai_harness/core/query_definition.h"
#include "ai_harness/core/query_field_catalog_snapshot.h"
#include "ai_harness/core/query_grouping_profile.h"
#include "ai_harness/core/resolved_operation_target.h"
#include "utils/json_value.h"

#include <QCoroTask>
#include <QFuture>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class CapabilityExecutionContext;
class CapabilityOperationCatalog;
class CapabilityReferenceStore;
class InputAcceptance;
class QueryRuntime;
class TurnCancellationToken;

// A live query of one Work: the object behind its "Q" reference.
class CapabilityQuery {
public:
    CapabilityQuery(QString reference, QString operationId, QString businessType, QueryDefinition definition,
                    JsonObject observation);

    const QueryRuntime* runtime() const { return _runtime; }
    // Set once, right after construction; StateError the second time.
    void setRuntime(const QueryRuntime& runtime);
    const QString& reference() const { return _reference; }
    const QString& operationId() const { return _operationId; }
    const QString& businessType() const { return _businessType; }
    const QueryFieldCatalogSnapshot& catalogSnapshot() const { return _catalogSnapshot; }

    QueryDefinition definition;
    JsonObject observation;
    std::optional<QString> lastResult;
    QList<BoundOperationDeclaration> boundOperations;
    // (turn id, call id) -> the definition that call showed, as a JSON copy; none when it cannot be copied.
    QHash<std::pair<QString, QString>, std::optional<QueryDefinition>> navigationDefinitions;
    // Completes when the latest call on this query has settled.
    QFuture<void> tail;

private:
    const QueryRuntime* _runtime = nullptr;
    QString _reference;
    QString _operationId;
    QString _businessType;
    QueryFieldCatalogSnapshot _catalogSnapshot;
};

// The engine behind "query.create", "query.update" and "query.execute" for one query operation.
// Calls on one query run strictly one after another; references a call produces go live only
// when it settles with a result.
class QueryRuntime {
public:
    // ArgumentError "Duplicate Query operation registration" or "Invalid Query operation registration"
    // for wrong wiring, or the tree check's error.
    // `offeredTools` names the tools of the Work's contract, from which the ready-made calls of
    // outputs are made (none without it).
    QueryRuntime(CapabilityReferenceStore& store, std::shared_ptr<const CapabilityOperationCatalog> catalog,
                 const QueryOperationRegistration& registration, bool rejectPartialUpdate = false,
                 std::shared_ptr<const InputAcceptance> offeredTools = {});

    const QString& operationId() const { return _operationId; }
    const QString& businessType() const { return _businessType; }

    QCoro::Task<JsonObject> create(JsonObject arguments, const TurnCancellationToken& token,
                                   CapabilityExecutionContext& context);
    QCoro::Task<JsonObject> update(JsonObject arguments, const TurnCancellationToken& token,
                                   CapabilityExecutionContext& context);
    QCoro::Task<JsonObject> execute(JsonObject arguments, const TurnCancellationToken& token,
                                    CapabilityExecutionContext& context);

    // A read or action bound to a whole query: the query is refreshed in its chain and `action`
    // runs on the refreshed definition. capability_unavailable when the target is not this
    // runtime's query; capability_not_ready or invalid_arguments when the refresh has issues.
    template <class T>
    QCoro::Task<T> executeBoundRead(ResolvedOperationTarget target, const TurnCancellationToken& token,
                                    CapabilityExecutionContext& context,
                                    std::function<QCoro::Task<T>(QueryDefinition)> action) {
        auto refreshing = refreshBoundQuery(std::move(target), token, context);
        QueryDefinition definition = co_await std::move(refreshing);
        auto acting = action(std::move(definition));
        co_return co_await std::move(acting);
    }
    QCoro::Task<JsonObject> executeBoundAction(
        ResolvedOperationTarget target, const TurnCancellationToken& token,
        CapabilityExecutionContext& context, std::function<QCoro::Task<JsonObject>(QueryDefinition)> action);

    bool ownsQueryReference(const QString& reference, const QString& workId) const;
    bool ownsResolvedTarget(const ResolvedOperationTarget& target) const;
    // The definition stored for that call, or none.
    static std::optional<QueryDefinition> navigationDefinition(const CapabilityReferenceStore& store,
                                                               const QString& reference,
                                                               const QString& workId, const QString& turnId,
                                                               const QString& callId);
    // True when a copy was stored for that call but it is none.
    static bool navigationParametersUnsupported(const CapabilityReferenceStore& store,
                                                const QString& reference, const QString& workId,
                                                const QString& turnId, const QString& callId);

private:
    struct Request {
        QString mode;
        JsonObject request;
        InputPage page;
        QStringList groupBy;
    };

    QCoro::Task<JsonObject> serial(std::shared_ptr<CapabilityQuery> query, JsonObject arguments,
                                   const TurnCancellationToken& token, CapabilityExecutionContext& context,
                                   std::optional<QueryEvaluation> evaluated, bool execute, bool update);
    QCoro::Task<> ordered(CapabilityQuery& query, const TurnCancellationToken& token,
                          CapabilityExecutionContext& context);
    QCoro::Task<QueryEvaluation> evaluate(CapabilityQuery& query, JsonObject input,
                                          const TurnCancellationToken& token,
                                          CapabilityExecutionContext& context);
    QCoro::Task<JsonObject> observe(std::shared_ptr<CapabilityQuery> query, JsonObject arguments,
                                    std::optional<QueryEvaluation> evaluation, bool execute,
                                    const TurnCancellationToken& token, CapabilityExecutionContext& context);
    QCoro::Task<std::shared_ptr<const QuerySourceScope>> sourceScope(const JsonObject& arguments,
                                                                     const TurnCancellationToken& token,
                                                                     CapabilityExecutionContext& context);
    QCoro::Task<JsonObject> compactObservation(std::shared_ptr<CapabilityQuery> query, JsonObject observation,
                                               Request request, const TurnCancellationToken& token,
                                               CapabilityExecutionContext& context,
                                               QueryDefinition definition, bool includeQuery);
    QCoro::Task<QueryDefinition> refreshBoundQuery(ResolvedOperationTarget target,
                                                   const TurnCancellationToken& token,
                                                   CapabilityExecutionContext& context);
    QCoro::Task<> ensureObservationCurrent(const TurnCancellationToken& token,
                                           CapabilityExecutionContext& context);

    std::optional<Request> executionRequest(const JsonObject& arguments, bool execute) const;
    void ensureGroupingAvailable(const JsonObject& arguments, bool execute) const;
    void validateBusinessReferences(const JsonObject& arguments, const QString& workId) const;
    JsonObject queryObservation(const CapabilityQuery& query, const QueryDefinition& definition,
                                const JsonObject& catalogObservation, const JsonArray& issues) const;
    JsonArray compactHints(const QStringList& operationIds) const;
    QStringList queryOperationIds(const CapabilityQuery& query) const;
    std::shared_ptr<CapabilityQuery> resolveOwnQuery(const JsonObject& arguments,
                                                     const QString& workId) const;

    CapabilityReferenceStore& _store;
    std::shared_ptr<const CapabilityOperationCatalog> _catalog;
    std::shared_ptr<QueryAdapter> _adapter;
    QString _operationId;
    QString _businessType;
    bool _summarySupported;
    InputPagePolicy _pagePolicy;
    bool _rejectPartialUpdate;
    CapabilityReferenceTreeDefinition _referenceTree;
    QuerySourceInvocationShape _sourceInvocationShape;
    QuerySourceScopeExecutor _sourceScopeExecutor;
    std::optional<QueryGroupingProfile> _groupingProfile;
    QStringList _queryOperationIds;
    std::shared_ptr<const InputAcceptance> _offeredTools;
};
