#include "ai_harness/application/query_runtime.h"

#include "ai_harness/application/capability_reference_store.h"
#include "ai_harness/application/capability_reference_tree_projector.h"
#include "ai_harness/application/query_input_environment.h"
#include "ai_harness/core/capability_execution_context.h"
#include "ai_harness/core/capability_failure.h"
#include "ai_harness/core/capability_operation.h"
#include "ai_harness/core/capability_operation_catalog.h"
#include "ai_harness/core/input_acceptance.h"
#include "ai_harness/core/input_locators.h"
#include "ai_harness/core/input_type.h"
#include "ai_harness/core/turn_cancellation_token.h"
#include "utils/async.h"
#include "utils/errors.h"
#include "utils/json_reader.h"
#include "utils/json_writer.h"

#include <QCoroFuture>
#include <QPromise>
#include <QSet>

namespace {

[[noreturn]] void queryRuntimeFail(const char* code) {
    throw CapabilityFailure(QString::fromLatin1(code));
}

[[noreturn]] void queryRuntimeInvalidRegistration() {
    throw ArgumentError(QStringLiteral("Invalid Query operation registration"));
}

JsonObject queryRuntimeWithout(JsonObject object, std::initializer_list<const char*> keys) {
    for (const char* key : keys)
        object.remove(QString::fromLatin1(key));
    return object;
}

template <class T>
T queryRuntimeRoundTrip(const T& value) {
    const JsonValue copy = JsonReader::parse(JsonWriter::write(JsonValue(value)));
    if constexpr (std::is_same_v<T, JsonObject>)
        return copy.toObject();
    else
        return copy.toArray();
}

CapabilityReferenceTreeNode queryRuntimeNode(const QueryRow& row) {
    CapabilityReferenceTreeNodeData data;
    data.object = row.values;
    data.operands = row.operands;
    data.operations = row.boundOperations;
    for (const auto& [key, rows] : row.childLists) {
        QList<CapabilityReferenceTreeNode> nodes;
        for (const QueryRow& child : rows)
            nodes.append(queryRuntimeNode(child));
        data.childLists.insert(key, nodes);
    }
    return CapabilityReferenceTreeNode(std::move(data));
}

// A call on a query that is not this runtime's, or a refused publication of a row operation.
void queryRuntimeCheckPublication(const std::function<void()>& check) {
    try {
        check();
    } catch (const CapabilityFailure&) {
        queryRuntimeFail("projection_error");
    } catch (const TarnoError&) {
        queryRuntimeFail("projection_error");
    }
}

JsonValue queryRuntimeOptional(const std::optional<qint64>& value) {
    return value ? JsonValue(*value) : JsonValue();
}

}  // namespace

CapabilityQuery::CapabilityQuery(QString reference, QString operationId, QString businessType,
                                 QueryDefinition definition, JsonObject observation)
    : definition(std::move(definition))
    , observation(observation)
    , tail(readyFuture())
    , _reference(std::move(reference))
    , _operationId(std::move(operationId))
    , _businessType(std::move(businessType))
    , _catalogSnapshot(QueryFieldCatalogSnapshot::capture(observation)) {}

void CapabilityQuery::setRuntime(const QueryRuntime& runtime) {
    if (_runtime)
        throw StateError(QStringLiteral("Query runtime already set"));
    _runtime = &runtime;
}

QueryRuntime::QueryRuntime(CapabilityReferenceStore& store,
                           std::shared_ptr<const CapabilityOperationCatalog> catalog,
                           const QueryOperationRegistration& registration, bool rejectPartialUpdate,
                           std::shared_ptr<const InputAcceptance> offeredTools)
    : _store(store)
    , _catalog(std::move(catalog))
    , _adapter(registration.queryAdapter())
    , _operationId(registration.definition().id)
    , _businessType(registration.definition().resource)
    , _summarySupported(registration.definition().supportsSummary)
    , _pagePolicy(registration.definition().pagePolicy)
    , _rejectPartialUpdate(rejectPartialUpdate)
    , _referenceTree(registration.definition().referenceTree)
    , _sourceInvocationShape(registration.definition().sourceInvocation)
    , _sourceScopeExecutor(registration.sourceScopeExecutor())
    , _groupingProfile(registration.groupingProfile())
    , _offeredTools(std::move(offeredTools)) {
    using Mode = CapabilityOperationInvocationMode;
    const QStringList& roots = registration.rootBoundOperationIds();
    if (QSet<QString>(roots.begin(), roots.end()).size() != roots.size())
        throw ArgumentError(QStringLiteral("Duplicate Query operation registration"));
    for (const QString& id : roots) {
        const CapabilityOperation* operation = _catalog->find(id);
        if (!operation || !operation->allows(Mode::bound) ||
            (operation->kind() != CapabilityOperationKind::action &&
             operation->kind() != CapabilityOperationKind::view))
            queryRuntimeInvalidRegistration();
    }
    _queryOperationIds = roots;
    const CapabilityOperation* own = _catalog->find(_operationId);
    QList<Mode> modes;
    switch (_sourceInvocationShape) {
        case QuerySourceInvocationShape::none:
            modes = {Mode::direct};
            break;
        case QuerySourceInvocationShape::single:
            modes = {Mode::bound};
            break;
        case QuerySourceInvocationShape::directOrSingle:
            modes = {Mode::direct, Mode::bound};
            break;
    }
    const auto sameModes = [&modes](const QList<Mode>& given) {
        return given.size() == modes.size() &&
               std::all_of(modes.begin(), modes.end(), [&](Mode m) { return given.contains(m); });
    };
    if (!own || own->kind() != CapabilityOperationKind::query || own->businessType() != _businessType ||
        !sameModes(own->invocationModes()) ||
        bool(_sourceScopeExecutor) != (_sourceInvocationShape != QuerySourceInvocationShape::none))
        queryRuntimeInvalidRegistration();
    CapabilityReferenceTreeProjector::validateDefinition(_referenceTree);
}

QStringList QueryRuntime::queryOperationIds(const CapabilityQuery& query) const {
    QStringList ids;
    for (const BoundOperationDeclaration& operation : query.boundOperations)
        ids.append(operation.operation);
    return ids;
}

JsonArray QueryRuntime::compactHints(const QStringList& operationIds) const {
    JsonArray hints;
    for (const CapabilityOperation& operation :
         _catalog->orderedForIds(QSet<QString>(operationIds.begin(), operationIds.end())))
        hints.append(operation.availableOperation());
    return hints;
}

std::optional<QueryRuntime::Request> QueryRuntime::executionRequest(const JsonObject& arguments,
                                                                    bool execute) const {
    JsonValue value;
    if (execute) {
        value = arguments;
    } else {
        value = arguments.value(u"execute");
        if (value.isNull())
            return std::nullopt;
    }
    if (!value.isObject())
        queryRuntimeFail("invalid_arguments");
    const JsonObject request = value.toObject();
    QStringList allowed{QStringLiteral("mode"), QStringLiteral("page"), QStringLiteral("group_by")};
    if (execute)
        allowed.append(QStringLiteral("query"));
    for (const auto& [key, member] : request) {
        if (!allowed.contains(key))
            queryRuntimeFail("invalid_arguments");
    }
    const JsonValue& mode = request.value(u"mode");
    const QStringList modes{QStringLiteral("list"), QStringLiteral("summary"),
                            QStringLiteral("grouped_list")};
    if (!mode.isString() || !modes.contains(mode.toString()))
        queryRuntimeFail("invalid_arguments");
    Request checked{mode.toString(), request, {}, {}};
    if ((request.contains(u"group_by") && checked.mode != u"grouped_list") ||
        (request.contains(u"page") && checked.mode == u"summary"))
        queryRuntimeFail("invalid_arguments");
    if (checked.mode == u"grouped_list" && _groupingProfile)
        checked.groupBy = _groupingProfile->normalizeGroupBy(request.value(u"group_by"));
    checked.page = _pagePolicy.parse(request.value(u"page"), request.contains(u"page"));
    return checked;
}

void QueryRuntime::ensureGroupingAvailable(const JsonObject& arguments, bool execute) const {
    const std::optional<Request> request = executionRequest(arguments, execute);
    if (!request)
        return;
    if ((request->mode == u"grouped_list" && !_groupingProfile) ||
        (request->mode == u"summary" && !_summarySupported))
        queryRuntimeFail("capability_unavailable");
}

void QueryRuntime::validateBusinessReferences(const JsonObject& arguments, const QString& workId) const {
    if (auto* validator = dynamic_cast<QueryInputReferenceValidator*>(_adapter.get())) {
        validator->validateInputReferences(arguments, workId,
                                           std::make_shared<QueryInputReferencePort>(_store, workId));
        return;
    }
    const JsonValue& conditions = arguments.value(u"conditions");
    if (!conditions.isObject())
        return;
    const std::function<void(const JsonValue&)> walk = [&](const JsonValue& value) {
        if (value.isArray()) {
            for (const JsonValue& item : value.toArray())
                walk(item);
            return;
        }
        if (!value.isObject() || !value.toObject().contains(u"ref"))
            return;
        const JsonObject reference = value.toObject();
        if (reference.size() != 1 || !reference.value(u"ref").isString())
            throw InputRejection(QStringLiteral("conditions"), QStringLiteral("published_ref"));
        try {
            _store.metadata(reference.value(u"ref").toString(), workId);
        } catch (const CapabilityFailure& failure) {
            throw InputRejection(QStringLiteral("conditions"), QStringLiteral("published_ref"),
                                 failure.code());
        }
    };
    for (const auto& [field, condition] : conditions.toObject()) {
        if (condition.isObject())
            walk(condition.toObject().value(u"value"));
    }
}

QCoro::Task<std::shared_ptr<const QuerySourceScope>> QueryRuntime::sourceScope(
    const JsonObject& arguments, const TurnCancellationToken& token, CapabilityExecutionContext& context) {
    const QString workId = context.call().workId;
    const bool present = arguments.contains(u"source");
    const JsonValue source = arguments.value(u"source");
    if (source.isString() && _store.hasFormRootGate({source.toString()}, workId)) {
        // A query made from a form waits for the form's running call and holds its gate until it settles.
        auto acquiring = _store.acquireFormRootGates(token, context, {source.toString()}, workId);
        co_await std::move(acquiring);
        co_await context.ensureCurrent();
    }
    if (_sourceInvocationShape == QuerySourceInvocationShape::none) {
        if (present)
            queryRuntimeFail("invalid_arguments");
        co_return std::shared_ptr<const QuerySourceScope>();
    }
    if (!present) {
        if (_sourceInvocationShape == QuerySourceInvocationShape::single)
            queryRuntimeFail("invalid_arguments");
        co_return std::shared_ptr<const QuerySourceScope>();
    }
    if (!source.isString())
        queryRuntimeFail("invalid_arguments");
    ResolvedOperationTarget target;
    try {
        target = _store.resolveOperationTarget(source.toString(), _operationId, workId);
    } catch (const CapabilityFailure& failure) {
        throw InputRejection(QStringLiteral("source"), QStringLiteral("published_source"), failure.code());
    }
    _adapter->ensureScope();
    if (token.isCancelled())
        queryRuntimeFail("cancelled");
    std::function<QCoro::Task<std::shared_ptr<const QuerySourceScope>>()> body =
        [this, target, &token, &context]() { return _sourceScopeExecutor(target, token, context); };
    auto scoping =
        CapabilityExecutionContext::withOperationTarget(context, _operationId, source.toString(), body);
    std::shared_ptr<const QuerySourceScope> scope = co_await std::move(scoping);
    co_await context.ensureCurrent();
    _adapter->ensureScope();
    if (token.isCancelled())
        queryRuntimeFail("cancelled");
    co_return scope;
}

QCoro::Task<JsonObject> QueryRuntime::create(JsonObject arguments, const TurnCancellationToken& token,
                                             CapabilityExecutionContext& context) {
    const QString workId = context.call().workId;
    if (!arguments.value(u"operation").isString())
        queryRuntimeFail("invalid_arguments");
    ensureGroupingAvailable(arguments, false);
    if (arguments.value(u"operation").toString() != _operationId)
        queryRuntimeFail("invalid_arguments");
    validateBusinessReferences(arguments, workId);
    auto scoping = sourceScope(arguments, token, context);
    std::shared_ptr<const QuerySourceScope> scope = co_await std::move(scoping);
    _adapter->ensureScope();
    const JsonObject input = queryRuntimeWithout(arguments, {"source", "execute"});
    auto evaluating = _adapter->evaluate(std::nullopt, input, workId, token, context);
    const QueryEvaluation evaluation = co_await std::move(evaluating);
    const QueryDefinition definition = evaluation.definition.withSourceScope(scope);

    auto reserving = _store.reserve(QStringLiteral("Q"), workId);
    const QString reference = co_await std::move(reserving);
    auto query = std::make_shared<CapabilityQuery>(reference, _operationId, _businessType, definition,
                                                   evaluation.observation);
    query->setRuntime(*this);
    const std::weak_ptr<CapabilityQuery> owner = query;
    for (const CapabilityOperation& operation :
         _catalog->orderedForIds(QSet<QString>(_queryOperationIds.begin(), _queryOperationIds.end())))
        query->boundOperations.append(BoundOperationDeclaration{operation.operation(), std::any(owner)});

    CapabilityReferenceEntryDraft entry;
    entry.reference = reference;
    entry.origin = CapabilityReferenceOrigin::query;
    entry.target = query;
    entry.operations = query->boundOperations;
    entry.addressable = true;
    const std::shared_ptr<CapabilityReferenceGeneration> generation = _store.stageGeneration({entry}, workId);
    context.onSettled([generation](bool success) -> QCoro::Task<void> {
        if (success)
            generation->activate();
        co_return;
    });
    QueryEvaluation evaluated{definition, evaluation.observation, evaluation.issues, evaluation.accepted};
    auto running = serial(query, std::move(arguments), token, context, std::move(evaluated), false, false);
    co_return co_await std::move(running);
}

std::shared_ptr<CapabilityQuery> QueryRuntime::resolveOwnQuery(const JsonObject& arguments,
                                                               const QString& workId) const {
    std::shared_ptr<CapabilityQuery> query =
        _store.resolve<CapabilityQuery>(arguments.value(u"query").toString(), workId);
    if (query->operationId() != _operationId || query->businessType() != _businessType)
        queryRuntimeFail("invalid_arguments");
    return query;
}

QCoro::Task<JsonObject> QueryRuntime::update(JsonObject arguments, const TurnCancellationToken& token,
                                             CapabilityExecutionContext& context) {
    if (!arguments.value(u"query").isString())
        queryRuntimeFail("invalid_arguments");
    ensureGroupingAvailable(arguments, false);
    _adapter->ensureScope();
    std::shared_ptr<CapabilityQuery> query = resolveOwnQuery(arguments, context.call().workId);
    auto running = serial(std::move(query), std::move(arguments), token, context, std::nullopt, false, true);
    co_return co_await std::move(running);
}

QCoro::Task<JsonObject> QueryRuntime::execute(JsonObject arguments, const TurnCancellationToken& token,
                                              CapabilityExecutionContext& context) {
    if (!arguments.value(u"query").isString())
        queryRuntimeFail("invalid_arguments");
    ensureGroupingAvailable(arguments, true);
    _adapter->ensureScope();
    std::shared_ptr<CapabilityQuery> query = resolveOwnQuery(arguments, context.call().workId);
    auto running = serial(std::move(query), std::move(arguments), token, context, std::nullopt, true, false);
    co_return co_await std::move(running);
}

QCoro::Task<> QueryRuntime::ordered(CapabilityQuery& query, const TurnCancellationToken& token,
                                    CapabilityExecutionContext& context) {
    QFuture<void> previous = query.tail;
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    query.tail = done->future();
    context.onSettled([done](bool) -> QCoro::Task<void> {
        done->finish();
        co_return;
    });
    co_await previous;
    co_await context.ensureCurrent();
    _adapter->ensureScope();
    if (token.isCancelled())
        queryRuntimeFail("cancelled");
}

QCoro::Task<QueryEvaluation> QueryRuntime::evaluate(CapabilityQuery& query, JsonObject input,
                                                    const TurnCancellationToken& token,
                                                    CapabilityExecutionContext& context) {
    const QString workId = context.call().workId;
    const QueryFieldCatalogRestriction restriction = query.catalogSnapshot().restrict(input);
    validateBusinessReferences(restriction.arguments, workId);
    const JsonObject restricted = queryRuntimeWithout(restriction.arguments, {"execute"});
    auto evaluating = _adapter->evaluate(query.definition, restricted, workId, token, context);
    const QueryEvaluation evaluation = co_await std::move(evaluating);
    JsonArray issues = evaluation.issues;
    for (const JsonValue& issue : restriction.issues)
        issues.append(issue);
    const bool accepted = !_rejectPartialUpdate && (evaluation.accepted || !restriction.issues.isEmpty());
    co_return QueryEvaluation{evaluation.definition.withSourceScope(query.definition.sourceScope()),
                              query.catalogSnapshot().refresh(evaluation.observation), issues, accepted};
}

QCoro::Task<JsonObject> QueryRuntime::serial(std::shared_ptr<CapabilityQuery> query, JsonObject arguments,
                                             const TurnCancellationToken& token,
                                             CapabilityExecutionContext& context,
                                             std::optional<QueryEvaluation> evaluated, bool execute,
                                             bool update) {
    co_await ordered(*query, token, context);
    std::optional<QueryEvaluation> evaluation = std::move(evaluated);
    if (!evaluation && update) {
        auto evaluating = evaluate(*query, arguments, token, context);
        evaluation = co_await std::move(evaluating);
    } else if (!evaluation && execute && arguments.value(u"mode") != JsonValue("grouped_list")) {
        // A refresh of the current definition; grouped lists run the definition as it stands.
        const JsonObject refresh{{"conditions", JsonObject{}}};
        auto evaluating = evaluate(*query, refresh, token, context);
        evaluation = co_await std::move(evaluating);
    }
    auto observing = observe(query, arguments, evaluation, execute, token, context);
    JsonObject output = co_await std::move(observing);

    const bool keepCurrent = !evaluation || (!evaluation->issues.isEmpty() && !evaluation->accepted);
    const QueryDefinition& chosen = keepCurrent ? query->definition : evaluation->definition;
    std::optional<QueryDefinition> copy;
    try {
        copy.emplace(queryRuntimeRoundTrip(chosen.conditions()), queryRuntimeRoundTrip(chosen.parameters()),
                     chosen.sort());
    } catch (const CapabilityFailure&) {
        copy.reset();
    }
    const std::pair<QString, QString> call{context.call().turnId, context.call().callId};
    context.onSettled([query, call, copy](bool success) -> QCoro::Task<void> {
        if (success)
            query->navigationDefinitions.insert(call, copy);
        co_return;
    });
    co_return output;
}

JsonObject QueryRuntime::queryObservation(const CapabilityQuery& query, const QueryDefinition& definition,
                                          const JsonObject& catalogObservation,
                                          const JsonArray& issues) const {
    JsonObject observation{{"reference", query.reference()}, {"type", _operationId}};
    for (const auto& [key, value] : definition.observation())
        observation.insert(key, value);
    for (const auto& [key, value] : catalogObservation)
        observation.insert(key, value);
    observation.insert(QStringLiteral("page_policy"),
                       JsonObject{{"default_limit", _pagePolicy.defaultLimit()},
                                  {"maximum_limit", _pagePolicy.maximumLimit()},
                                  {"page_aligned", _pagePolicy.aligned()}});
    JsonArray modes{JsonValue("list")};
    if (_summarySupported)
        modes.append(JsonValue("summary"));
    if (_groupingProfile)
        modes.append(JsonValue("grouped_list"));
    observation.insert(QStringLiteral("result_modes"), modes);
    if (_groupingProfile)
        observation.insert(QStringLiteral("grouping"), _groupingProfile->observation());
    JsonArray operations;
    for (const QString& id : queryOperationIds(query))
        operations.append(JsonValue(id));
    observation.insert(QStringLiteral("operations"), operations);
    const InputCallFacts facts(_catalog);
    observation.insert(QStringLiteral("calls"),
                       facts.operations(_offeredTools.get(), operations, query.reference(), true));
    JsonArray queryCalls;
    // Facts only for the tools the Work is offered.
    const auto addCall = [&](const QString& capability, JsonObject arguments) {
        const std::optional<QString> tool =
            _offeredTools ? _offeredTools->providerNameFor(capability) : std::optional<QString>();
        if (tool)
            queryCalls.append(JsonObject{{"tool", *tool}, {"arguments", std::move(arguments)}});
    };
    addCall(QStringLiteral("query.update"), JsonObject{{"query", query.reference()}});
    for (const JsonValue& mode : modes)
        addCall(QStringLiteral("query.execute"), JsonObject{{"query", query.reference()}, {"mode", mode}});
    observation.insert(QStringLiteral("query_calls"), queryCalls);
    if (!issues.isEmpty())
        observation.insert(QStringLiteral("issues"), issues);
    return observation;
}

QCoro::Task<JsonObject> QueryRuntime::observe(std::shared_ptr<CapabilityQuery> query, JsonObject arguments,
                                              std::optional<QueryEvaluation> evaluation, bool execute,
                                              const TurnCancellationToken& token,
                                              CapabilityExecutionContext& context) {
    const bool hasIssues = evaluation && !evaluation->issues.isEmpty();
    const std::optional<Request> request = hasIssues ? std::nullopt : executionRequest(arguments, execute);
    QueryDefinition shownDefinition = query->definition;
    JsonObject shownObservation = query->observation;
    if (evaluation && (!hasIssues || evaluation->accepted)) {
        shownDefinition = evaluation->definition;
        shownObservation = evaluation->observation;
        context.onSettled([query, shownDefinition, shownObservation](bool success) -> QCoro::Task<void> {
            if (success) {
                query->definition = shownDefinition;
                query->observation = shownObservation;
            }
            co_return;
        });
    }
    JsonObject observation = queryObservation(*query, shownDefinition, shownObservation,
                                              evaluation ? evaluation->issues : JsonArray{});
    if (hasIssues || !request)
        co_return JsonObject{{"operation_definitions", compactHints(queryOperationIds(*query))},
                             {"query", observation}};
    auto compacting = compactObservation(query, std::move(observation), *request, token, context,
                                         shownDefinition, !execute);
    co_return co_await std::move(compacting);
}

QCoro::Task<> QueryRuntime::ensureObservationCurrent(const TurnCancellationToken& token,
                                                     CapabilityExecutionContext& context) {
    co_await context.ensureCurrent();
    _adapter->ensureScope();
    if (token.isCancelled())
        queryRuntimeFail("cancelled");
}

QCoro::Task<JsonObject> QueryRuntime::compactObservation(std::shared_ptr<CapabilityQuery> query,
                                                         JsonObject observation, Request request,
                                                         const TurnCancellationToken& token,
                                                         CapabilityExecutionContext& context,
                                                         QueryDefinition definition, bool includeQuery) {
    const QString workId = context.call().workId;
    const qint64 offset = request.page.offset;
    const qint64 limit = request.page.limit;
    const QStringList queryIds = queryOperationIds(*query);
    const auto output = [&](const QStringList& ids, JsonObject result) {
        JsonObject out{{"operation_definitions", compactHints(ids)}};
        if (includeQuery)
            out.insert(QStringLiteral("query"), observation);
        out.insert(QStringLiteral("result"), std::move(result));
        return out;
    };

    if (request.mode == u"summary") {
        if (!_summarySupported)
            queryRuntimeFail("capability_unavailable");
        auto reading = _adapter->summary(definition, token, context);
        const JsonObject summary = co_await std::move(reading);
        co_await ensureObservationCurrent(token, context);
        checkQuerySummary(summary);
        auto summaryId = _store.reserve(QStringLiteral("S"), workId);
        const QString id = co_await std::move(summaryId);
        JsonObject result{{"reference", id}, {"query", query->reference()}};
        for (const auto& [key, value] : summary)
            result.insert(key, value);
        co_return output(includeQuery ? queryIds : QStringList(), std::move(result));
    }

    if (request.mode == u"grouped_list") {
        if (!_groupingProfile)
            queryRuntimeFail("capability_unavailable");
        auto reading = _groupingProfile->executor()->groupedList(definition, request.groupBy, offset, limit,
                                                                 token, context);
        const QueryGroupedPage page = co_await std::move(reading);
        co_await ensureObservationCurrent(token, context);
        _groupingProfile->checkPage(page, request.groupBy, offset, limit);
        const qint64 returned = page.rows().size();
        const bool hasMore = offset + returned < page.total();
        auto groupedId = _store.reserve(QStringLiteral("G"), workId);
        const QString id = co_await std::move(groupedId);
        JsonArray columns;
        for (const QString& column : page.columns())
            columns.append(JsonValue(column));
        JsonArray rows;
        for (const JsonArray& row : page.rows())
            rows.append(row);
        JsonArray notes;
        for (const QString& note : page.notes())
            notes.append(JsonValue(note));
        JsonObject result{
            {"reference", id},
            {"query", query->reference()},
            {"page", JsonObject{{"offset", offset},
                                {"limit", limit},
                                {"returned", returned},
                                {"total", page.total()},
                                {"has_more", hasMore},
                                {"next_page", hasMore ? JsonValue(JsonObject{{"offset", offset + returned},
                                                                             {"limit", limit}})
                                                      : JsonValue()}}},
            {"columns", columns},
            {"rows", rows},
            {"notes", notes}};
        co_return output(includeQuery ? queryIds : QStringList(), std::move(result));
    }

    if (request.mode != u"list")
        queryRuntimeFail("invalid_arguments");
    auto reading = _adapter->list(definition, offset, limit, token, context);
    const QueryPage page = co_await std::move(reading);
    co_await ensureObservationCurrent(token, context);
    const QStringList adapterColumns = _adapter->resultColumns();
    const QStringList columns = page.resultColumns().value_or(adapterColumns);
    checkQueryPageColumns(page, adapterColumns, _referenceTree);
    const bool hasMore = page.checkedHasMore(offset, limit);
    auto resultIdTask = _store.reserve(QStringLiteral("R"), workId);
    const QString resultId = co_await std::move(resultIdTask);

    const InputCallFacts facts(_catalog);
    const CapabilityReferenceCallFactBuilder explicitMany = [this, &facts](const JsonArray& entries,
                                                                           const QString& reference) {
        return facts.operations(_offeredTools.get(), entries, reference, false, true);
    };
    const auto validateBinding = [this](const BoundOperationDeclaration& binding) {
        queryRuntimeCheckPublication([&] { _catalog->requireBoundPublication(binding.operation); });
    };
    const auto validateDirect = [this](const DirectOperationDeclaration& direct) {
        queryRuntimeCheckPublication([&] { _catalog->requireDirectPublication(direct); });
    };

    QStringList operationIds = includeQuery ? queryIds : QStringList();
    const auto addIds = [&operationIds](const QStringList& ids) {
        for (const QString& id : ids) {
            if (!operationIds.contains(id))
                operationIds.append(id);
        }
    };
    QList<CapabilityReferenceEntryDraft> drafts;
    CapabilityReferenceEntryDraft resultDraft;
    resultDraft.reference = resultId;
    resultDraft.origin = CapabilityReferenceOrigin::result;
    resultDraft.addressable = true;
    drafts.append(resultDraft);
    QList<CapabilityReferenceEntryDraft> subtreeDrafts;
    JsonObject rowCalls;
    JsonArray rows;
    for (qsizetype index = 0; index < page.rows().size(); ++index) {
        const QueryRow& row = page.rows().at(index);
        const QString rowReference = resultId + u'.' + QString::number(index + 1);
        QSet<QString> bound;
        for (const BoundOperationDeclaration& declaration : row.boundOperations) {
            if (bound.contains(declaration.operation))
                queryRuntimeFail("projection_error");
            validateBinding(declaration);
            bound.insert(declaration.operation);
        }
        QSet<QString> direct;
        for (const DirectOperationDeclaration& declaration : row.directOperations) {
            if (direct.contains(declaration.operation) || bound.contains(declaration.operation))
                queryRuntimeFail("projection_error");
            validateDirect(declaration);
            direct.insert(declaration.operation);
        }
        for (const CapabilityReferenceChildListDefinition& list : _referenceTree.childLists()) {
            if (row.values.contains(list.outputKey))
                queryRuntimeFail("projection_error");
        }
        CapabilityReferenceTreeProjector::Children children;
        for (const auto& [key, childRows] : row.childLists) {
            QList<CapabilityReferenceTreeNode> nodes;
            for (const QueryRow& child : childRows)
                nodes.append(queryRuntimeNode(child));
            children.insert(key, nodes);
        }
        const CapabilityReferenceTreeProjection projection = CapabilityReferenceTreeProjector::projectLevel(
            explicitMany, children, _referenceTree, CapabilityReferenceOrigin::resultNode, rowReference,
            validateBinding, validateDirect);
        JsonArray entries;
        QStringList rowIds;
        for (const CapabilityOperation& operation : _catalog->orderedForIds(bound + direct)) {
            if (bound.contains(operation.operation()))
                entries.append(JsonValue(operation.operation()));
            else
                entries.append(JsonObject{{"operation", operation.operation()}, {"invocation", "direct"}});
        }
        for (const BoundOperationDeclaration& declaration : row.boundOperations)
            rowIds.append(declaration.operation);
        for (const DirectOperationDeclaration& declaration : row.directOperations)
            rowIds.append(declaration.operation);
        addIds(rowIds);
        addIds(projection.operationIds);

        // Single calls, plus the explicit-many form of actions that allow it; direct entries have no source.
        const JsonArray calls = facts.operations(_offeredTools.get(), entries, rowReference, false, true);
        rowCalls.insert(rowReference, calls);

        JsonArray visible{JsonValue(rowReference)};
        for (const QString& column : columns) {
            const JsonValue* projected = projection.values.find(column);
            visible.append(projected ? *projected : row.values.value(column));
        }
        visible.append(entries);
        rows.append(visible);

        CapabilityReferenceEntryDraft rowDraft;
        rowDraft.reference = rowReference;
        rowDraft.origin = CapabilityReferenceOrigin::resultRow;
        rowDraft.parent = resultId;
        if (row.target)
            rowDraft.target = *row.target;
        rowDraft.operations = row.boundOperations;
        rowDraft.addressable = true;
        rowDraft.carriesOperands = !row.operands.isEmpty();
        rowDraft.operands = row.operands;
        drafts.append(rowDraft);
        subtreeDrafts.append(projection.entries);
    }
    drafts.append(subtreeDrafts);

    JsonArray shownColumns{JsonValue("reference")};
    for (const QString& column : columns)
        shownColumns.append(JsonValue(column));
    shownColumns.append(JsonValue("operations"));
    const qint64 returned = page.rows().size();
    JsonObject result{
        {"reference", resultId},
        {"query", query->reference()},
        {"page", JsonObject{{"offset", offset},
                            {"limit", limit},
                            {"returned", returned},
                            {"total", queryRuntimeOptional(page.total())},
                            {"has_more", hasMore},
                            {"next_page",
                             hasMore ? JsonValue(JsonObject{{"offset", offset + returned}, {"limit", limit}})
                                     : JsonValue()}}},
        {"columns", shownColumns},
        {"row_calls", rowCalls},
        {"rows", rows}};

    QStringList replace;
    if (query->lastResult)
        replace.append(*query->lastResult);
    const std::shared_ptr<CapabilityReferenceGeneration> generation =
        _store.stageGeneration(drafts, workId, replace);
    const QueryPage::OnPublished published = page.onPublished();
    context.onSettled([query, generation, resultId, published](bool success) -> QCoro::Task<void> {
        if (!success)
            co_return;
        generation->activate();
        query->lastResult = resultId;
        if (published)
            published(query->reference(), resultId);
    });
    co_return output(operationIds, std::move(result));
}

QCoro::Task<QueryDefinition> QueryRuntime::refreshBoundQuery(ResolvedOperationTarget target,
                                                             const TurnCancellationToken& token,
                                                             CapabilityExecutionContext& context) {
    _adapter->ensureScope();
    std::shared_ptr<CapabilityQuery> query;
    if (const auto* weak = std::any_cast<std::weak_ptr<CapabilityQuery>>(&target.target))
        query = weak->lock();
    if (!ownsResolvedTarget(target) || !query) {
        std::function<QCoro::Task<bool>()> mismatch = [&context]() -> QCoro::Task<bool> {
            context.recordOperationTargetMismatch();
            co_return true;
        };
        auto recording = CapabilityExecutionContext::withOperationTarget(context, target.operationId,
                                                                         target.sourceReference, mismatch);
        co_await std::move(recording);
        queryRuntimeFail("capability_unavailable");
    }
    co_await ordered(*query, token, context);
    const JsonObject refresh{{"conditions", JsonObject{}}};
    auto evaluating = evaluate(*query, refresh, token, context);
    const QueryEvaluation evaluation = co_await std::move(evaluating);
    if (!evaluation.issues.isEmpty()) {
        for (const JsonValue& issue : evaluation.issues) {
            if (issue.toObject().value(u"code") == JsonValue("dictionary_not_ready"))
                queryRuntimeFail("capability_not_ready");
        }
        queryRuntimeFail("invalid_arguments");
    }
    // A bound read takes the refreshed definition at once, not on settle.
    query->definition = evaluation.definition;
    query->observation = evaluation.observation;
    co_return QueryDefinition(query->definition);
}

QCoro::Task<JsonObject> QueryRuntime::executeBoundAction(
    ResolvedOperationTarget target, const TurnCancellationToken& token, CapabilityExecutionContext& context,
    std::function<QCoro::Task<JsonObject>(QueryDefinition)> action) {
    auto reading = executeBoundRead<JsonObject>(std::move(target), token, context, std::move(action));
    co_return co_await std::move(reading);
}

bool QueryRuntime::ownsQueryReference(const QString& reference, const QString& workId) const {
    try {
        const std::shared_ptr<CapabilityQuery> query = _store.resolve<CapabilityQuery>(reference, workId);
        return query->operationId() == _operationId && query->businessType() == _businessType;
    } catch (const CapabilityFailure&) {
        return false;
    }
}

bool QueryRuntime::ownsResolvedTarget(const ResolvedOperationTarget& target) const {
    std::shared_ptr<CapabilityQuery> query;
    if (const auto* weak = std::any_cast<std::weak_ptr<CapabilityQuery>>(&target.target))
        query = weak->lock();
    else if (const auto* strong = std::any_cast<std::shared_ptr<CapabilityQuery>>(&target.target))
        query = *strong;
    return query && query->reference() == target.sourceReference && query->operationId() == _operationId &&
           query->businessType() == _businessType;
}

std::optional<QueryDefinition> QueryRuntime::navigationDefinition(const CapabilityReferenceStore& store,
                                                                  const QString& reference,
                                                                  const QString& workId,
                                                                  const QString& turnId,
                                                                  const QString& callId) {
    if (callId.isEmpty())
        return std::nullopt;
    try {
        const std::shared_ptr<CapabilityQuery> query = store.resolve<CapabilityQuery>(reference, workId);
        return query->navigationDefinitions.value({turnId, callId});
    } catch (const CapabilityFailure&) {
        return std::nullopt;
    }
}

bool QueryRuntime::navigationParametersUnsupported(const CapabilityReferenceStore& store,
                                                   const QString& reference, const QString& workId,
                                                   const QString& turnId, const QString& callId) {
    try {
        const std::shared_ptr<CapabilityQuery> query = store.resolve<CapabilityQuery>(reference, workId);
        const auto found = query->navigationDefinitions.constFind({turnId, callId});
        return found != query->navigationDefinitions.constEnd() && !found->has_value();
    } catch (const CapabilityFailure&) {
        return false;
    }
}
