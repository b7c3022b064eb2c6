#include "ai_harness/adapters/provider/openai_responses_model_turn_adapter.h"

#include "ai_harness/adapters/provider/completed_response_check.h"
#include "ai_harness/adapters/provider/durable_request_recovery_controller.h"
#include "ai_harness/adapters/provider/model_turn_failure.h"
#include "ai_harness/adapters/provider/model_turn_response_envelope.h"
#include "ai_harness/adapters/provider/openai_capability_adapter.h"
#include "ai_harness/adapters/provider/provider_attempt_reconciliation.h"
#include "ai_harness/adapters/provider/provider_exception_log.h"
#include "ai_harness/adapters/provider/provider_execution_budget.h"
#include "ai_harness/adapters/provider/provider_request_governor.h"
#include "ai_harness/adapters/provider/provider_request_loop.h"
#include "ai_harness/adapters/provider/provider_request_submission.h"
#include "ai_harness/adapters/provider/provider_response_receiver.h"
#include "ai_harness/adapters/provider/provider_timeout_retries.h"
#include "ai_harness/adapters/provider/provider_turn_frame.h"
#include "ai_harness/adapters/provider/relay_session_transport.h"
#include "ai_harness/application/capability_harness.h"
#include "ai_harness/core/bounded_input_json.h"
#include "ai_harness/core/capability_failure.h"
#include "ai_harness/core/harness_diagnostic_event.h"
#include "ai_harness/core/harness_execution_clock.h"
#include "ai_harness/core/harness_execution_scope.h"
#include "ai_harness/core/harness_failure_taxonomy.h"
#include "ai_harness/core/turn_cancellation_token.h"
#include "dao/http_cancel_token.h"
#include "dao/http_exception.h"
#include "utils/app_clock.h"
#include "utils/bounded_json.h"
#include "utils/errors.h"
#include "utils/json_reader.h"
#include "utils/json_writer.h"

#include <QCoroFuture>
#include <QHash>
#include <QRandomGenerator>
#include <algorithm>
#include <climits>
#include <exception>
#include <utility>

namespace {

ModelTurnFailure modelTurnAdapterEventOrder() {
    return ModelTurnFailure(QStringLiteral("provider_protocol_error"),
                            QStringLiteral("Provider 事件顺序无效。"));
}

ModelTurnFailure modelTurnAdapterAttemptStale() {
    return ModelTurnFailure(QStringLiteral("context_changed"), QStringLiteral("请求 attempt 已失效。"));
}

QString modelTurnAdapterTypeName(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const ProviderRequestFault&) {
        return QStringLiteral("ProviderRequestFault");
    } catch (const ProviderTimeout&) {
        return QStringLiteral("ProviderTimeout");
    } catch (const ModelTurnFailure&) {
        return QStringLiteral("ModelTurnFailure");
    } catch (const CapabilityFailure&) {
        return QStringLiteral("CapabilityFailure");
    } catch (const HttpException&) {
        return QStringLiteral("HttpException");
    } catch (...) {
        return QStringLiteral("Exception");
    }
}

// The rejection code of arguments that passed the early checks but are no object the tool takes.
std::optional<QString> modelTurnAdapterArgumentRejection(const QString& arguments, qint64 byteBound,
                                                         std::optional<JsonObject>& decoded) {
    if (!BoundedJson::hasSafeNesting(arguments)) {
        const bool balanced = BoundedJson::hasSafeNesting(
            arguments, static_cast<int>(qMin<qsizetype>(arguments.size() + 1, INT_MAX)));
        return balanced ? QStringLiteral("tool_arguments_too_deep")
                        : QStringLiteral("tool_arguments_invalid_json");
    }
    try {
        decoded = BoundedInputJson::decodeObject(arguments, byteBound);
        return std::nullopt;
    } catch (const FormatException&) {
    }
    try {
        const JsonValue plain = JsonReader::parse(arguments);
        return plain.isObject() ? QStringLiteral("tool_arguments_invalid_json")
                                : QStringLiteral("tool_arguments_not_object");
    } catch (const std::exception&) {
        return QStringLiteral("tool_arguments_invalid_json");
    }
}

QString modelTurnAdapterUsageProvider(const ProviderConnection& connection,
                                      const WorkModelSelection& selection) {
    return connection.adapter + QLatin1Char('/') + selection.connectionId;
}

}  // namespace

// ---- state of a turn and of one provider request ---------------------------------------------

struct OpenAiResponsesModelTurnAdapter::TurnExecution {
    std::shared_ptr<HarnessExecutionScope> scope;
    TurnCancellationToken token;  // the turn's own, apart from the caller's
    HttpCancelToken httpToken;    // replaced before every attempt
    qint64 counter = 0;
    QSet<QString> seenResponseIds;
    QString providerRequestId;
    QString relayAttemptId;
    std::unique_ptr<ProviderExecutionBudget> budget;

    void stop(const QString& reason) {
        token.cancel();
        if (!httpToken.isCancelled())
            httpToken.cancel(reason);
    }
};

struct OpenAiResponsesModelTurnAdapter::RequestRun {
    RequestRun(std::shared_ptr<TurnExecution> turnExecution, ModelTurnRequest turnRequest,
               ProviderRuntimeConfigurationSnapshot configuration, WorkModelSelection modelSelection)
        : turn(std::move(turnExecution))
        , request(std::move(turnRequest))
        , snapshot(configuration)
        , builtWith(std::move(configuration))
        , selection(std::move(modelSelection))
        , loop(ProviderRequestLoop::Setup{}) {}

    std::shared_ptr<TurnExecution> turn;
    ModelTurnRequest request;
    ProviderRuntimeConfigurationSnapshot snapshot;   // the current one
    ProviderRuntimeConfigurationSnapshot builtWith;  // the one the request was built with
    WorkModelSelection selection;
    ProviderResponsesProfile profile = ProviderResponsesProfile::openai;
    ProviderContextSubmissionStrategy strategy = ProviderContextSubmissionStrategy::fullContext;
    bool relay = false;
    JsonObject body;
    QList<CompletedUsageRecord> usage;
    qint64 callsSoFar = 0;
    QString catalogFingerprint;
    std::shared_ptr<const OpenAiProjectedToolset> tools;
    QString ownPhase;
    qint64 sequence = 0;
    TurnSubmissionContext submission;
    std::shared_ptr<DurableRequestRecoveryController> controller;
    ProviderRequestLoop loop;
    std::optional<QString> resumedCompletedResponseId;

    ProviderConnection connection() const { return snapshot.connectionFor(selection); }
};

// ---- construction and the turn frame ---------------------------------------------------------

OpenAiResponsesModelTurnAdapter::Tools OpenAiResponsesModelTurnAdapter::Tools::of(
    CapabilityHarness& harness) {
    Tools tools;
    tools.toolsFor = [&harness](CapabilityToolsetRequest request) {
        return harness.toolsFor(std::move(request));
    };
    tools.executeBatch = [&harness](QList<CapabilityToolCall> calls, const TurnCancellationToken& token) {
        return harness.executeBatch(std::move(calls), token);
    };
    tools.reject = [&harness](CapabilityRejectedCall call) { return harness.reject(std::move(call)); };
    return tools;
}

OpenAiResponsesModelTurnAdapter::OpenAiResponsesModelTurnAdapter(Dependencies dependencies)
    : _deps(std::move(dependencies)) {
    HttpBaseOptions options = _deps.http;
    options.connectTimeout = std::chrono::milliseconds(60000);
    options.receiveTimeout = std::chrono::milliseconds(0);  // the stream reader keeps time
    _http = std::make_unique<HttpClient>(options, _deps.clock);
    _executionClock = std::make_unique<SystemHarnessExecutionClock>(_deps.clock);
    if (!_deps.random)
        _deps.random = [] { return QRandomGenerator::global()->generateDouble(); };
}

OpenAiResponsesModelTurnAdapter::~OpenAiResponsesModelTurnAdapter() {
    dispose();
    *_alive = false;
}

void OpenAiResponsesModelTurnAdapter::dispose() {
    if (_disposed)
        return;
    _disposed = true;
    const auto running = _running;
    for (const auto& turn : running)
        turn->stop(QStringLiteral("identity retired"));
    if (_deps.relay)
        _deps.relay->dispose();
}

QCoro::Task<ModelTurnResult> OpenAiResponsesModelTurnAdapter::runTurn(ModelTurnRequest request,
                                                                      TurnCancellationToken& token) {
    if (_disposed || token.isCancelled())
        throw ModelTurnFailure::cancelled();
    auto turn = std::make_shared<TurnExecution>();
    turn->scope = request.executionScope ? request.executionScope
                                         : std::make_shared<HarnessExecutionScope>(*_executionClock);
    request.executionScope = turn->scope;
    turn->budget = std::make_unique<ProviderExecutionBudget>(*_executionClock);
    _running.append(turn);
    const bool recoverable = static_cast<bool>(request.requestRecovery);
    if (!recoverable)
        turn->scope->bind(turn->budget->expired());
    else
        turn->scope->bindClock();
    std::weak_ptr<TurnExecution> weak = turn;
    const TurnCancellationToken::Subscription onCancel = token.onCancelled([weak] {
        if (const auto alive = weak.lock())
            alive->stop(QStringLiteral("turn cancelled"));
    });

    ProviderTurnFrame::Limits limits;
    if (!recoverable) {
        limits.scopeEnd = turn->scope->done();
        limits.budgetExpiry = turn->budget->expired();
        limits.stop = [weak](const QString& reason) {
            if (const auto alive = weak.lock())
                alive->stop(reason);
        };
    }
    std::exception_ptr failure;
    std::optional<ModelTurnResult> result;
    try {
        auto body = runTurnBody(std::move(request), turn);
        auto raced = ProviderTurnFrame::race<ModelTurnResult>(std::move(body), std::move(limits));
        result = co_await std::move(raced);
    } catch (...) {
        failure = std::current_exception();
    }
    _running.removeAll(turn);
    turn->budget->cancel();
    if (failure)
        std::rethrow_exception(failure);
    if (token.isCancelled() || _disposed)
        throw ModelTurnFailure::cancelled();
    co_return ModelTurnResult(*result);
}

QCoro::Task<ProviderRuntimeConfigurationSnapshot> OpenAiResponsesModelTurnAdapter::loadConfiguration(
    const ConfigurationLoader& loader) {
    std::optional<ModelTurnFailure> failure;
    try {
        auto loading = loader();
        ProviderRuntimeConfigurationSnapshot snapshot = co_await std::move(loading);
        co_return snapshot;
    } catch (const ProviderRuntimeConfigurationFailure& e) {
        failure = ModelTurnFailure(e.code(), e.message());
    }
    throw *failure;
}

QCoro::Task<ModelTurnResult> OpenAiResponsesModelTurnAdapter::runTurnBody(
    ModelTurnRequest request, std::shared_ptr<TurnExecution> turn) {
    if (request.purpose == ModelTurnPurpose::compaction && request.carriesLiveCallbacks())
        throw ModelTurnFailure(QStringLiteral("provider_protocol_error"),
                               QStringLiteral("内部摘要请求不能发布业务消息或工具记录。"));
    auto loading = loadConfiguration(_deps.loadConfiguration);
    ProviderRuntimeConfigurationSnapshot snapshot = co_await std::move(loading);
    if (!request.modelSelection || !snapshot.permits(*request.modelSelection))
        throw ModelTurnFailure(QStringLiteral("provider_config_changed"),
                               QStringLiteral("当前 Work 的模型配置已失效，请重试。"));
    const WorkModelSelection selection = *request.modelSelection;

    if (!request.resumption && request.beforeRequest) {
        NestedModelTurn nested = [this, turn](ModelTurnRequest inner) {
            return runTurnBody(std::move(inner), turn);
        };
        auto asking = request.beforeRequest(request, request.contextPackage, nested, turn->token);
        const std::optional<ModelContextPackage> replacement = co_await std::move(asking);
        if (replacement)
            request = request.withContext(*replacement);
    }
    QList<ModelContextInputItem> accepted;
    if (!request.resumption && request.acceptedInputs) {
        auto asking = request.acceptedInputs(request, request.requestSequence, std::nullopt);
        accepted = (co_await std::move(asking)).value_or(QList<ModelContextInputItem>());
    }
    if (!accepted.isEmpty()) {
        ModelContextPackage package = request.contextPackage;
        package.items.append(accepted);
        request = request.withContext(std::move(package), true);
    }
    auto performing = performRequest(std::move(request), turn, std::move(snapshot), selection, accepted);
    co_return co_await std::move(performing);
}

QCoro::Task<std::optional<CapabilityToolset>> OpenAiResponsesModelTurnAdapter::toolsetFor(
    const ModelTurnRequest& request) {
    if (!_deps.tools.toolsFor)
        co_return std::nullopt;
    std::optional<ModelTurnFailure> failure;
    try {
        auto asking = _deps.tools.toolsFor(CapabilityToolsetRequest{request.workId, request.turnId});
        CapabilityToolset toolset = co_await std::move(asking);
        co_return toolset;
    } catch (const CapabilityFailure& e) {
        failure = ModelTurnFailure(e.code(), HarnessFailureTaxonomy::providerMessageFor(e.code()));
    }
    throw *failure;
}

QCoro::Task<ModelTurnResult> OpenAiResponsesModelTurnAdapter::performRequest(
    ModelTurnRequest request, std::shared_ptr<TurnExecution> turn,
    ProviderRuntimeConfigurationSnapshot snapshot, WorkModelSelection selection,
    QList<ModelContextInputItem> acceptedInputs) {
    std::exception_ptr failure;
    try {
        auto asking = toolsetFor(request);
        const std::optional<CapabilityToolset> toolset = co_await std::move(asking);
        InitialProviderRequest prepared = ProviderRequestSubmission::prepareInitialRequest(
            request, snapshot, selection, toolset ? &*toolset : nullptr, acceptedInputs);
        auto run =
            std::make_shared<RequestRun>(turn, std::move(request), std::move(snapshot), std::move(selection));
        run->body = std::move(prepared.body);
        run->catalogFingerprint = prepared.catalogFingerprint;
        if (prepared.tools)
            run->tools = std::make_shared<const OpenAiProjectedToolset>(std::move(*prepared.tools));
        run->ownPhase = QStringLiteral("initialResponse");
        run->sequence = prepared.requestSequence;
        run->submission = std::move(prepared.submission);
        auto sending = sendRequest(run);
        ModelTurnResult result = co_await std::move(sending);
        co_return result;
    } catch (...) {
        failure = std::current_exception();
    }
    std::rethrow_exception(ProviderTurnFrame::mapRequestFailure(failure, turn->token.isCancelled()));
}

// ---- the request loop ------------------------------------------------------------------------

QCoro::Task<ModelTurnResult> OpenAiResponsesModelTurnAdapter::sendRequest(std::shared_ptr<RequestRun> run) {
    const auto& turn = run->turn;
    const auto offering = run->snapshot.offering(run->selection.offeringId);
    if (!offering)
        throw ModelTurnFailure(QStringLiteral("provider_config_changed"),
                               QStringLiteral("当前 Work 的模型配置已失效，请重试。"));
    run->profile = offering->responsesProfile;
    run->strategy = offering->contextSubmissionStrategy;
    run->relay = run->connection().transport == ProviderTransport::sessionRelay;
    if (run->relay && !_deps.relay)
        throw StateError(QStringLiteral("Relay transport is not configured"));

    // Identity.
    if (run->request.requestRecovery) {
        const ProviderRequestBoundary boundary =
            ProviderRequestLoop::boundary({run->request.turnId, run->sequence, run->submission.providerEpoch,
                                           run->request.purpose, run->profile, run->catalogFingerprint},
                                          run->selection, turn->counter);
        auto asking = run->request.requestRecovery(boundary);
        run->controller = co_await std::move(asking);
    }
    DurableRequestRecoveryController* controller = run->controller.get();
    run->loop = ProviderRequestLoop({run->relay, controller != nullptr, run->profile});
    ProviderRequestLoop& loop = run->loop;
    loop.statusQueryRequired = run->relay && controller && controller->record().relayAttemptId.has_value();

    // Resumption.
    const auto& resumption = run->request.resumption;
    if (resumption && resumption->record.sequence == run->sequence) {
        const RequestRecoveryRecord& record = resumption->record;
        const bool completed = record.phase == RequestRecoveryPhase::completed;
        if (record.responseId && (completed || record.responseItemIds))
            turn->seenResponseIds.insert(*record.responseId);
        if (completed && record.responseId)
            run->resumedCompletedResponseId = record.responseId;
        const auto resumedUsage = [&] {
            return resumption->usage.value_or(
                CompletedUsageRecord{modelTurnAdapterUsageProvider(run->connection(), run->selection),
                                     record.responseId.value_or(QString())});
        };
        if (record.responseItemIds && record.responseId) {
            ReceivedProviderResponse stored;
            stored.providerResponseId = *record.responseId;
            stored.replayItems = resumption->completedItems;
            for (const ProviderReplayItem& item : resumption->completedItems) {
                if (item.type() == ProviderReplayItemType::functionCall)
                    stored.calls.append(CompleteFunctionCall::complete(item.item(), run->tools.get()));
                else if (const auto text = item.assistantTextSource())
                    stored.text += ModelTurnResponseEnvelope::displayMarkdown(*text);
            }
            stored.usage = resumedUsage();
            auto finishing = finishProviderResponse(run, std::move(stored), true);
            co_return co_await std::move(finishing);
        }
        if (completed && record.responseId && !run->relay &&
            run->profile != ProviderResponsesProfile::openai) {
            const CompletedUsageRecord usage = resumedUsage();
            if (run->request.onUsage) {
                auto telling = run->request.onUsage(CompletedProviderResponseUsageEvent{
                    usage, run->sequence, record.providerEpoch.value_or(run->submission.providerEpoch),
                    record.profileFingerprint});
                co_await std::move(telling);
            }
            run->usage.append(usage);
        }
        if (record.responseId && !run->relay && run->profile == ProviderResponsesProfile::openai)
            loop.interruptedStream =
                ProviderInterruptedStream{*record.responseId, resumption->completedItems, {}};
        const bool settledEvidence =
            record.evidence && (*record.evidence == ProviderRecoveryEvidence::isolatedResponse ||
                                *record.evidence == ProviderRecoveryEvidence::admissionRejected);
        if (controller && !run->relay && !loop.interruptedStream && record.attempt > 0 && !completed &&
            !settledEvidence) {
            // Acceptance of the earlier attempt is unknown and it cannot be read back: only wait.
            for (;;) {
                auto waiting = controller->recover(
                    {QStringLiteral("provider_acceptance_unknown"), QStringLiteral("restart"),
                     ProviderRecoveryEvidence::acceptanceUnknown, std::nullopt, false});
                co_await std::move(waiting);
            }
        }
    }

    // Attempts.
    for (;;) {
        if (controller) {
            if (controller->token().isCancelled())
                break;
            controller->ensureCurrent();
        }
        if (turn->token.isCancelled())
            break;
        turn->httpToken = HttpCancelToken();
        if (controller) {
            while (const auto reason = turn->scope->limitReason(!loop.interruptedStream)) {
                auto waiting =
                    controller->recover({*reason, QStringLiteral("execution_budget"),
                                         ProviderRecoveryEvidence::admissionRejected, std::nullopt, false});
                co_await std::move(waiting);
            }
            auto saving = controller->attempt(loop.interruptedStream
                                                  ? std::optional<QString>(loop.interruptedStream->responseId)
                                                  : std::nullopt,
                                              loop.interruptedStream || loop.statusQueryRequired);
            loop.attemptGeneration = co_await std::move(saving);
        }

        std::optional<ReceivedProviderResponse> response;
        std::exception_ptr failure;
        try {
            if (!controller) {
                ProviderTimeoutRetries::Context retries;
                retries.clock = &_deps.clock;
                retries.token = &turn->token;
                retries.budget = turn->budget.get();
                retries.eventCounter = &turn->counter;
                retries.renewCancelToken = [turn] { turn->httpToken = HttpCancelToken(); };
                retries.onTimeoutRetry = run->request.onTimeoutRetry;
                ProviderTimeoutRetries::Operation operation = [this, run](int made) {
                    return receive(run, made + run->loop.automaticRetries);
                };
                auto attempting =
                    ProviderTimeoutRetries::run(!run->relay, std::move(retries), std::move(operation));
                response = co_await std::move(attempting);
            } else {
                auto attempting = receive(run, static_cast<int>(loop.attemptGeneration - 1));
                response = co_await std::move(attempting);
                validate(*run, *response);
            }
        } catch (...) {
            failure = std::current_exception();
        }

        if (failure) {
            const bool relayAttemptRecorded = controller && controller->record().relayAttemptId.has_value();
            const std::function<std::exception_ptr()> relayNoStatus = [this] {
                return std::make_exception_ptr(_deps.relay->failure(std::nullopt, JsonValue(nullptr)));
            };
            ProviderRequestLoop::Decision decision =
                loop.onFailure(failure, turn->token.isCancelled(), relayAttemptRecorded, relayNoStatus);
            if (decision.retryDiagnosticCode) {
                HarnessDiagnosticEvent event;
                event.kind = HarnessDiagnosticKind::retryDecision;
                event.decision = QStringLiteral("automatic_retry");
                event.workId = run->request.workId;
                event.turnId = run->request.turnId;
                event.code = *decision.retryDiagnosticCode;
                event.contextRevision = run->request.contextRevision;
                event.retryable = true;
                recordDiagnostic(event);
            }
            if (decision.kind == ProviderRequestLoop::Decision::Kind::refreshCredential) {
                std::optional<ProviderRuntimeConfigurationSnapshot> refreshed;
                std::exception_ptr refreshFailure;
                try {
                    auto refreshing = loadConfiguration(_deps.refreshConfiguration);
                    refreshed = co_await std::move(refreshing);
                } catch (const ModelTurnFailure&) {
                    refreshFailure = std::current_exception();
                }
                if (refreshed &&
                    ProviderRequestLoop::adoptsRefreshed(run->snapshot, *refreshed, run->selection)) {
                    run->snapshot = *refreshed;
                    continue;
                }
                decision = loop.onRefreshRefused(refreshFailure);
            }
            switch (decision.kind) {
                case ProviderRequestLoop::Decision::Kind::fail:
                case ProviderRequestLoop::Decision::Kind::refreshCredential:
                    std::rethrow_exception(decision.failure ? decision.failure : failure);
                case ProviderRequestLoop::Decision::Kind::retryNow:
                    continue;
                case ProviderRequestLoop::Decision::Kind::retryAfterJitter: {
                    auto waiting = waitUnlessCancelled(_deps.clock, turn->token,
                                                       std::chrono::duration_cast<std::chrono::milliseconds>(
                                                           ProviderRequestLoop::retryJitter(_deps.random())));
                    co_await std::move(waiting);
                    continue;
                }
                case ProviderRequestLoop::Decision::Kind::recover: {
                    if (decision.capture) {
                        auto capturing = captureException(run, *decision.capture);
                        co_await std::move(capturing);
                    }
                    if (decision.chargeResponseId)
                        charge(*run, *decision.chargeResponseId);
                    if (decision.appendCorrection) {
                        JsonArray input = run->body.value(u"input").toArray();
                        input.append(JsonValue(ProviderRequestLoop::correctionMessage(run->profile)));
                        run->body.insert(QStringLiteral("input"), JsonValue(std::move(input)));
                    }
                    auto waiting = controller->recover(*decision.recovery);
                    co_await std::move(waiting);
                    continue;
                }
            }
        }

        // Finishing.
        if (controller) {
            controller->ensureCurrent(loop.attemptGeneration);
            const QList<CompleteFunctionCall> calls =
                ProviderRequestLoop::deduplicateFunctionCalls(response->calls);
            if (run->resumedCompletedResponseId != response->providerResponseId)
                turn->scope->consumeCalls(calls.size());
            auto completing = controller->complete(response->providerResponseId);
            co_await std::move(completing);
            for (const ProviderReplayItem& item : response->replayItems) {
                if (item.type() != ProviderReplayItemType::functionCall)
                    continue;
                if (controller->record().generation != loop.attemptGeneration)
                    throw modelTurnAdapterAttemptStale();
                if (controller->token().isCancelled())
                    throw ModelTurnFailure::cancelled();
                controller->ensureCurrent();
                if (run->request.onProviderItem) {
                    auto publishing = run->request.onProviderItem(item);
                    co_await std::move(publishing);
                }
            }
        }
        auto finishing = finishProviderResponse(run, std::move(*response), controller != nullptr);
        co_return co_await std::move(finishing);
    }
    throw ModelTurnFailure::cancelled();
}

void OpenAiResponsesModelTurnAdapter::charge(RequestRun& run, const QString& responseId) {
    if (responseId.isEmpty() || run.turn->seenResponseIds.contains(responseId))
        return;
    run.turn->seenResponseIds.insert(responseId);
    run.turn->scope->consumeResponse();
}

void OpenAiResponsesModelTurnAdapter::validate(RequestRun& run, const ReceivedProviderResponse& response) {
    charge(run, response.providerResponseId);
    const QList<CompleteFunctionCall> calls = ProviderRequestLoop::deduplicateFunctionCalls(response.calls);
    for (const CompleteFunctionCall& call : calls) {
        for (const JsonObject& item : run.submission.inTurnItems) {
            if (item.value(u"type") != JsonValue("function_call") ||
                item.value(u"call_id") != JsonValue(call.callId))
                continue;
            const CompleteFunctionCall earlier = CompleteFunctionCall::complete(item, run.tools.get());
            if (!earlier.sameCall(call))
                throw ProviderRequestFault(QStringLiteral("call_identity_conflict"),
                                           QStringLiteral("原工具调用身份与参数冲突，保留原结果等待核对。"),
                                           ProviderRecoveryEvidence::admissionRejected,
                                           response.providerResponseId, false);
            break;
        }
    }
    if (!calls.isEmpty())
        return;
    for (const ProviderReplayItem& item : response.replayItems) {
        const auto text = item.assistantTextSource();
        if (!text || ModelTurnResponseEnvelope::displayMarkdown(*text).isEmpty())
            continue;
        const auto phase = item.phase();
        if (!phase || *phase == u"final_answer")
            return;
    }
    throw ProviderRequestFault(QStringLiteral("provider_response_incomplete"),
                               QStringLiteral("响应没有完整最终输出。"),
                               ProviderRecoveryEvidence::isolatedResponse, response.providerResponseId, true);
}

// ---- one attempt -----------------------------------------------------------------------------

QCoro::Task<ReceivedProviderResponse> OpenAiResponsesModelTurnAdapter::receive(
    std::shared_ptr<RequestRun> run, int attemptIndex) {
    ProviderRequestLoop& loop = run->loop;
    DurableRequestRecoveryController* controller = run->controller.get();
    const auto& turn = run->turn;

    // What became of the previous relay attempt.
    if (run->relay && controller && loop.statusQueryRequired) {
        const std::optional<QString> recorded = controller->record().relayAttemptId;
        if (!recorded)
            throw ProviderRequestFault(QStringLiteral("relay_attempt_unknown"),
                                       QStringLiteral("原转发请求身份缺失。"),
                                       ProviderRecoveryEvidence::acceptanceUnknown, std::nullopt, false);
        ProviderAttemptReconciliation reconciliation;
        reconciliation.statusQueryRequired = loop.statusQueryRequired;
        reconciliation.relayAttemptAdmitted = loop.relayAttemptAdmitted;
        reconciliation.statusReportedFinal = loop.statusReportedFinal;
        reconciliation.responseUnavailable = loop.responseUnavailable;
        std::optional<AiStatus> status;
        std::exception_ptr statusFailure;
        try {
            auto reading = _deps.relay->status(*recorded, turn->httpToken);
            status = co_await std::move(reading);
        } catch (const ModelTurnFailure& e) {
            statusFailure = std::make_exception_ptr(reconciliation.relayStatusFault(e));
        } catch (const HttpException&) {
            statusFailure = std::make_exception_ptr(ProviderRequestFault(
                QStringLiteral("relay_status_unavailable"), QStringLiteral("原转发请求状态暂不可读。"),
                ProviderRecoveryEvidence::acceptedAttempt, std::nullopt, false));
        }
        if (statusFailure)
            std::rethrow_exception(statusFailure);
        const auto keep = [&] {
            loop.statusQueryRequired = reconciliation.statusQueryRequired;
            loop.relayAttemptAdmitted = reconciliation.relayAttemptAdmitted;
            loop.statusReportedFinal = reconciliation.statusReportedFinal;
            loop.responseUnavailable = reconciliation.responseUnavailable;
            if (reconciliation.providerRequestId)
                turn->providerRequestId = *reconciliation.providerRequestId;
        };
        ProviderAttemptReconciliation::Next next;
        try {
            next = reconciliation.judgeRelayStatus(*recorded, *status);
        } catch (...) {
            keep();
            throw;
        }
        keep();
        if (next == ProviderAttemptReconciliation::Next::readBack) {
            loop.interruptedStream = ProviderInterruptedStream{*reconciliation.interruptedResponseId, {}, {}};
        } else {
            auto linking = controller->beginLinkedRelayAttempt(*recorded);
            co_await std::move(linking);
            loop.interruptedStream.reset();
        }
    }

    if (!loop.interruptedStream) {
        // The configuration must still be the one the request was built for.
        for (;;) {
            if (controller)
                controller->ensureCurrent();
            std::optional<ProviderRuntimeConfigurationSnapshot> loaded;
            std::optional<ModelTurnFailure> loadFailure;
            try {
                auto loading = loadConfiguration(_deps.loadConfiguration);
                loaded = co_await std::move(loading);
            } catch (const ModelTurnFailure& e) {
                if (!controller)
                    throw;
                loadFailure = e;
            }
            std::optional<QString> changedCode;
            if (loadFailure) {
                changedCode = loadFailure->code();
            } else {
                const auto now = loaded->executionFingerprint(run->selection);
                if (!now || now != run->builtWith.executionFingerprint(run->selection)) {
                    if (!controller)
                        throw ModelTurnFailure(QStringLiteral("provider_config_changed"),
                                               QStringLiteral("当前 Work 的模型配置已失效。"));
                    changedCode = QStringLiteral("provider_config_changed");
                }
            }
            if (changedCode) {
                auto waiting =
                    controller->recover({*changedCode, QStringLiteral("configuration"),
                                         ProviderRecoveryEvidence::admissionRejected, std::nullopt, false});
                co_await std::move(waiting);
                continue;
            }
            run->snapshot = *loaded;
            break;
        }

        const QString phase = loop.credentialRefreshed ? QStringLiteral("authenticationRetry")
                              : attemptIndex != 0      ? QStringLiteral("automaticRetry")
                                                       : run->ownPhase;
        std::optional<InterruptedSemanticStream> interrupted;
        try {
            auto sending = dispatch(run, phase);
            ReceivedProviderResponse response = co_await std::move(sending);
            co_return response;
        } catch (const InterruptedSemanticStream& e) {
            interrupted = e;
        }
        loop.interruptedStream = ProviderInterruptedStream{interrupted->responseId(),
                                                           interrupted->replayItems(), interrupted->phase()};
        if (run->relay && controller)
            loop.statusQueryRequired = true;
        if (!controller && !interrupted->phase()) {
            auto again = receive(run, attemptIndex);
            co_return co_await std::move(again);
        }
        const ProviderRecoveryEvidence evidence = run->relay ? ProviderRecoveryEvidence::acceptedAttempt
                                                  : run->profile == ProviderResponsesProfile::openai
                                                      ? ProviderRecoveryEvidence::queryableResponse
                                                      : ProviderRecoveryEvidence::acceptanceUnknown;
        throw ProviderRequestFault(QStringLiteral("provider_timeout"), QStringLiteral("正在核对原响应。"),
                                   evidence, interrupted->responseId(), false);
    }

    if (run->profile != ProviderResponsesProfile::openai)
        throw ProviderRequestFault(QStringLiteral("provider_response_incomplete"),
                                   QStringLiteral("原响应仍未确认，等待可核对条件。"),
                                   ProviderRecoveryEvidence::acceptanceUnknown,
                                   loop.interruptedStream->responseId, false);
    std::optional<ModelTurnFailure> readFailure;
    std::exception_ptr failure;
    try {
        auto reading = readBack(run);
        ReceivedProviderResponse response = co_await std::move(reading);
        co_return response;
    } catch (const ModelTurnFailure& e) {
        readFailure = e;
        failure = std::current_exception();
    }
    if (run->relay && controller) {
        loop.statusQueryRequired = true;
        const QString& code = readFailure->code();
        if (loop.statusReportedFinal && code == u"relay_response_unavailable") {
            loop.responseUnavailable = true;
            throw ProviderRequestFault(code, readFailure->message(),
                                       ProviderRecoveryEvidence::isolatedResponse, std::nullopt, false);
        }
        if (code == u"relay_response_not_owned")
            throw ProviderRequestFault(code, readFailure->message(),
                                       ProviderRecoveryEvidence::admissionRejected, std::nullopt, false);
    }
    std::rethrow_exception(failure);
}

QCoro::Task<ReceivedProviderResponse> OpenAiResponsesModelTurnAdapter::dispatch(
    std::shared_ptr<RequestRun> run, QString phaseName) {
    const auto& turn = run->turn;
    const ModelTurnRequest& request = run->request;
    DurableRequestRecoveryController* controller = run->controller.get();
    const ProviderConnection connection = run->connection();
    const QString providerRequestId = controller ? controller->attemptId() : newProviderRequestId();
    const ProviderRateLimitPartition partition =
        ProviderRateLimitPartition::fromConfiguration(run->snapshot, run->selection);

    ProviderResponseReceiver::Input input;
    input.body = run->body;
    input.endpoint = connection.endpoint;
    if (connection.credential)
        input.credentialToken = connection.credential->token;
    input.partition = partition;
    input.workId = request.workId;
    input.turnId = request.turnId;
    input.contextRevision = request.contextRevision;
    input.providerEpoch = run->submission.providerEpoch;
    input.hasRecoveryHook = static_cast<bool>(request.requestRecovery);
    input.phaseName = phaseName;
    input.outcome.providerRequestId = providerRequestId;
    input.outcome.strategy = run->strategy;
    input.outcome.providerEpoch = run->submission.providerEpoch;
    input.outcome.responseChainUsed = run->body.contains(QStringLiteral("previous_response_id"));
    input.stream.profile = run->profile;
    input.stream.relay = run->relay;
    input.stream.configured = true;
    input.stream.hasRecoveryController = controller != nullptr;
    input.stream.streamsText = static_cast<bool>(request.onTextDelta);
    input.stream.providerRequestId = providerRequestId;
    input.stream.usageProvider = modelTurnAdapterUsageProvider(connection, run->selection);
    input.stream.toolset = run->tools.get();
    if (run->relay) {
        RelaySessionTransport* relay = _deps.relay;
        input.stream.relayFailure = [relay](std::optional<int> status, const JsonValue& body) {
            return relay->failure(status, body);
        };
        ProviderRequestDispatch::RelayMetadataInput metadata;
        metadata.offeringId = run->selection.offeringId;
        metadata.connectionId = run->selection.connectionId;
        metadata.compaction = request.purpose == ModelTurnPurpose::compaction;
        metadata.requestWorkId = request.workId;
        if (controller)
            metadata.recordRetryOfAttemptId = controller->record().retryOfRelayAttemptId;
        metadata.automaticRetry = phaseName == u"automaticRetry";
        if (!turn->relayAttemptId.isEmpty())
            metadata.previousAttemptId = turn->relayAttemptId;
        input.relayMetadata = metadata;
    }
    input.callbacks.onTextDelta = request.onTextDelta;
    input.callbacks.onOutputPhase = request.onOutputPhase;
    input.callbacks.onReasoningDelta = request.onReasoningDelta;
    input.callbacks.onProviderItem = request.onProviderItem;
    input.callbacks.onException = [this, run](JsonObject fields) {
        return captureException(run, std::move(fields));
    };
    if (run->relay) {
        RelaySessionTransport* relay = _deps.relay;
        input.callbacks.reportBillingFailure = [relay] { relay->reportBillingFailure(); };
    }

    ProviderResponseReceiver::Services services{_deps.clock, _deps.governor, turn->token, turn->httpToken,
                                                *_http};
    services.controller = controller;
    services.generation = run->loop.attemptGeneration;
    if (controller)
        services.waitForAdmission = controllerAdmission(run, partition);
    const ModelTurnRequest* requestForEvents = &run->request;
    services.recordOutcome = [this, run, requestForEvents](const ProviderRequestOutcome& outcome) {
        recordDiagnostic(outcome.event(*requestForEvents));
    };
    services.diagnostics = [this](const HarnessDiagnosticEvent& event) { recordDiagnostic(event); };
    if (run->relay) {
        services.relay = _deps.relay;
        if (_deps.relayMetadata) {
            services.relayMetadataSource = [this, run] { return _deps.relayMetadata(run->request); };
        }
        if (controller)
            services.relayAttemptId = [run] { return run->controller->ensureRelayAttempt(); };
        services.onRelayAttemptBegun = [turn](const QString& attemptId) {
            turn->relayAttemptId = attemptId;
            turn->providerRequestId.clear();
        };
        services.onRelayRequestId = [turn](const QString& requestId) { turn->providerRequestId = requestId; };
    }
    turn->providerRequestId = run->relay ? QString() : providerRequestId;
    auto receiving = ProviderResponseReceiver::receive(std::move(input), std::move(services));
    ReceivedProviderResponse response = co_await std::move(receiving);
    co_return response;
}

// The recovery controller's wait, around the governor's acquisition for the run's turn.
ProviderRequestDispatch::AdmissionWait OpenAiResponsesModelTurnAdapter::controllerAdmission(
    std::shared_ptr<RequestRun> run, ProviderRateLimitPartition partition) {
    std::function<QFuture<ProviderRequestAdmission>()> acquire = [this, turn = run->turn, partition,
                                                                  workId = run->request.workId] {
        return _deps.governor.acquire(turn->token, partition, workId);
    };
    return [run, acquire](std::function<QCoro::Task<ProviderRequestAdmission>()>) {
        return run->controller->waitForAdmission(acquire);
    };
}

QCoro::Task<ReceivedProviderResponse> OpenAiResponsesModelTurnAdapter::readBack(
    std::shared_ptr<RequestRun> run) {
    const auto& turn = run->turn;
    const ModelTurnRequest& request = run->request;
    DurableRequestRecoveryController* controller = run->controller.get();
    const ProviderConnection connection = run->connection();
    const ProviderRateLimitPartition partition =
        ProviderRateLimitPartition::fromConfiguration(run->snapshot, run->selection);

    CompletedResponseCheck::Input input;
    input.setup.responseId = run->loop.interruptedStream->responseId;
    input.setup.usageProvider = modelTurnAdapterUsageProvider(connection, run->selection);
    input.setup.profile = run->profile;
    input.setup.toolset = run->tools.get();
    input.setup.hasRecoveryHook = static_cast<bool>(request.requestRecovery);
    input.setup.relay = run->relay;
    input.endpoint = connection.endpoint;
    if (connection.credential)
        input.credentialToken = connection.credential->token;
    if (run->relay && !turn->providerRequestId.isEmpty())
        input.relayRequestId = turn->providerRequestId;
    input.streamedItems = run->loop.interruptedStream->replayItems;
    input.partition = partition;
    input.workId = request.workId;
    input.outcome.providerRequestId = controller ? controller->attemptId() : newProviderRequestId();
    input.outcome.strategy = run->strategy;
    input.outcome.providerEpoch = run->submission.providerEpoch;
    input.outcome.responseChainUsed = run->body.contains(QStringLiteral("previous_response_id"));

    CompletedResponseCheck::Services services{_deps.clock, _deps.governor, turn->token, turn->httpToken};
    if (run->relay)
        services.relay = _deps.relay;
    else
        services.http = _http.get();
    if (controller)
        services.waitForAdmission = controllerAdmission(run, partition);
    services.recordOutcome = [this, run](const ProviderRequestOutcome& outcome) {
        recordDiagnostic(outcome.event(run->request));
    };
    services.captureException = [this, run](JsonObject fields) {
        return captureException(run, std::move(fields));
    };
    services.publishItem = request.onProviderItem;
    auto checking = CompletedResponseCheck::run(std::move(input), std::move(services));
    ReceivedProviderResponse response = co_await std::move(checking);
    co_return response;
}

QCoro::Task<> OpenAiResponsesModelTurnAdapter::captureException(std::shared_ptr<RequestRun> run,
                                                                JsonObject failureMap) {
    if (!run->request.onProviderException)
        co_return;
    ProviderRequestLoop::CaptureContext context;
    context.turnId = run->request.turnId;
    context.model = run->selection.model;
    context.profile = run->profile;
    context.maxOutputTokens = ProviderRequestSubmission::outputBudget(run->selection);
    context.reasoningEffort = run->selection.effort;
    context.providerEpoch = run->request.providerEpoch;
    context.relay = run->relay;
    QStringList secrets;
    const auto connection = run->snapshot.connection(run->selection.connectionId);
    if (connection && connection->credential)
        secrets << connection->credential->token;
    const ProviderExceptionLog record = ProviderExceptionLog::capture(
        ProviderRequestLoop::captureFields(context, failureMap), _deps.clock, secrets);
    auto telling = run->request.onProviderException(record);
    co_await std::move(telling);
}

void OpenAiResponsesModelTurnAdapter::recordDiagnostic(const HarnessDiagnosticEvent& event) const {
    if (!_deps.diagnostics)
        return;
    try {
        _deps.diagnostics->record(event);
    } catch (...) {
        // Diagnostics are best effort.
    }
}

QString OpenAiResponsesModelTurnAdapter::newProviderRequestId() const {
    return ProviderRequestLoop::newProviderRequestId(
        [] { return QRandomGenerator::system()->bounded(65536u); });
}

// ---- completion and function calls -----------------------------------------------------------

namespace {

enum class ModelTurnAdapterEntryKind { known, rejection, execution };

struct ModelTurnAdapterEntry {
    ModelTurnAdapterEntryKind kind = ModelTurnAdapterEntryKind::known;
    CompleteFunctionCall call;
    std::optional<CapabilityDefinitionSignature> signature;
    JsonObject knownOutput;
    std::optional<CapabilityExecutionOutcome> outcome;
};

JsonObject modelTurnAdapterOutputItem(const QString& callId, const CapabilityExecutionOutcome& outcome) {
    return JsonObject{{QStringLiteral("type"), "function_call_output"},
                      {QStringLiteral("call_id"), callId},
                      {QStringLiteral("output"), JsonWriter::write(JsonValue(outcome.providerOutput()))}};
}

}  // namespace

QCoro::Task<> OpenAiResponsesModelTurnAdapter::waitForCallIdentity(std::shared_ptr<RequestRun> run,
                                                                   QString responseId) {
    if (!run->controller)
        throw modelTurnAdapterEventOrder();
    // Parked on the recovery record until the controller ends the turn.
    for (;;) {
        auto waiting = run->controller->recover(
            {QStringLiteral("call_identity_conflict"), QStringLiteral("tool_identity"),
             ProviderRecoveryEvidence::admissionRejected, responseId, false});
        co_await std::move(waiting);
    }
}

QCoro::Task<ModelTurnResult> OpenAiResponsesModelTurnAdapter::finishProviderResponse(
    std::shared_ptr<RequestRun> run, ReceivedProviderResponse response, bool charged) {
    const auto& turn = run->turn;
    ModelTurnRequest request = run->request;
    const QString& responseId = response.providerResponseId;
    const QString profileFingerprint = OpenAiCapabilityAdapter::profileFingerprint(run->profile);

    // 1-3. Usage and materialised items.
    if (request.onUsage) {
        auto telling = request.onUsage(CompletedProviderResponseUsageEvent{
            response.usage, run->sequence, run->submission.providerEpoch, profileFingerprint});
        co_await std::move(telling);
    }
    if (request.purpose == ModelTurnPurpose::business && request.onResponseMaterialized) {
        QStringList ids;
        for (const ProviderReplayItem& item : response.replayItems)
            ids << item.id();
        auto telling = request.onResponseMaterialized(ids);
        co_await std::move(telling);
    }
    QList<CompletedUsageRecord> usage = run->usage;
    usage.append(response.usage);

    // 4-5. Calls collapsed, and charged to the budget.
    const QList<CompleteFunctionCall> calls = ProviderRequestLoop::deduplicateFunctionCalls(response.calls);
    if (!charged) {
        const bool responseHeld = turn->scope->consumeResponse();
        const bool callsHeld = turn->scope->consumeCalls(calls.size());
        if (!request.requestRecovery) {
            if (!responseHeld || !callsHeld)
                throw ModelTurnFailure(QStringLiteral("harness_execution_limit"),
                                       QStringLiteral("所属任务达到累计执行上限。"));
        } else if (!responseHeld || !callsHeld || turn->scope->limitReason()) {
            std::shared_ptr<DurableRequestRecoveryController> controller = run->controller;
            if (!controller) {
                ProviderRequestBoundary boundary = ProviderRequestLoop::boundary(
                    {request.turnId, run->sequence, run->submission.providerEpoch, request.purpose,
                     run->profile, run->catalogFingerprint},
                    run->selection, turn->counter);
                boundary.requestId =
                    request.turnId + QStringLiteral("/budget/") + QString::number(run->sequence);
                auto asking = request.requestRecovery(boundary);
                controller = co_await std::move(asking);
            }
            if (controller) {
                while (const auto reason = turn->scope->limitReason()) {
                    auto waiting = controller->recover({*reason, QStringLiteral("execution_budget"),
                                                        ProviderRecoveryEvidence::admissionRejected,
                                                        std::nullopt, false});
                    co_await std::move(waiting);
                }
                auto completing = controller->complete(responseId);
                co_await std::move(completing);
            }
        }
    }

    // 6. A compaction summary.
    if (request.purpose == ModelTurnPurpose::compaction) {
        const auto envelope = ModelTurnResponseEnvelope::tryParse(response.text);
        if (!calls.isEmpty() || !envelope || envelope->completion != ModelTurnCompletion::succeeded)
            throw ModelTurnFailure(QStringLiteral("context_compaction_failed"),
                                   QStringLiteral("摘要响应不符合内部协议。"));
        co_return ModelTurnResult::ready(run->submission.providerEpoch, usage, ModelTurnCompletion::succeeded,
                                         envelope->markdown);
    }

    // 7. A final answer, unless inputs arrived while the turn ran.
    std::optional<QList<ModelContextInputItem>> acceptedAfterAnswer;
    if (calls.isEmpty()) {
        std::optional<ModelTurnCompletion> completion;
        for (auto it = response.replayItems.crbegin(); it != response.replayItems.crend(); ++it) {
            if (it->type() == ProviderReplayItemType::assistantMessage) {
                completion = it->completion();
                break;
            }
        }
        if (!completion) {
            if (const auto envelope = ModelTurnResponseEnvelope::tryParse(response.text))
                completion = envelope->completion;
        }
        ModelTurnResult result = ModelTurnResult::ready(
            run->submission.providerEpoch, usage, completion.value_or(ModelTurnCompletion::succeeded),
            std::nullopt,
            ProviderRequestSubmission::checkpoint(request, run->snapshot, responseId, run->catalogFingerprint,
                                                  run->submission.providerEpoch, _deps.clock));
        if (!request.acceptedInputs)
            co_return result;
        auto asking = request.acceptedInputs(request, run->sequence + 1, result);
        acceptedAfterAnswer = co_await std::move(asking);
        if (!acceptedAfterAnswer)
            co_return result;
    }

    // 8-9. What the turn already knows of its calls.
    if (!calls.isEmpty() && !run->tools)
        throw ModelTurnFailure(QStringLiteral("provider_protocol_error"),
                               QStringLiteral("Provider 返回了未声明的 function call。"));
    QHash<QString, CompleteFunctionCall> knownCalls;
    QHash<QString, JsonObject> knownOutputs;
    for (const JsonObject& item : run->submission.inTurnItems) {
        const JsonValue& type = item.value(u"type");
        if (type == JsonValue("reasoning") || type == JsonValue("message"))
            continue;
        const QString* callId = item.value(u"call_id").asString();
        if (!callId)
            throw modelTurnAdapterEventOrder();
        if (type == JsonValue("function_call")) {
            const CompleteFunctionCall call = CompleteFunctionCall::complete(item, run->tools.get());
            const auto found = knownCalls.constFind(*callId);
            if (found != knownCalls.constEnd() && !found->sameCall(call))
                throw modelTurnAdapterEventOrder();
            knownCalls.insert(*callId, call);
        } else if (type == JsonValue("function_call_output")) {
            if (!item.value(u"output").isString())
                throw modelTurnAdapterEventOrder();
            const auto found = knownOutputs.constFind(*callId);
            if (found != knownOutputs.constEnd() && found->value(u"output") != item.value(u"output"))
                throw modelTurnAdapterEventOrder();
            knownOutputs.insert(*callId, item);
        } else {
            throw modelTurnAdapterEventOrder();
        }
    }
    const QSet<QString> knownBefore(knownCalls.keyBegin(), knownCalls.keyEnd());
    QSet<QString> responseCallIds;
    for (const ProviderReplayItem& item : response.replayItems) {
        if (item.type() == ProviderReplayItemType::functionCall) {
            const JsonObject object = item.item();
            if (const QString* id = object.value(u"call_id").asString())
                responseCallIds.insert(*id);
        }
    }
    QList<std::pair<QString, CapabilityDefinitionSignature>> signatures = run->submission.callSignatures;
    const auto signatureOf =
        [&signatures](const QString& callId) -> std::optional<CapabilityDefinitionSignature> {
        for (const auto& [id, signature] : signatures) {
            if (id == callId)
                return signature;
        }
        return std::nullopt;
    };

    // 10. One entry per call; rejections settled one by one before anything runs.
    QList<ModelTurnAdapterEntry> entries;
    QList<CapabilityToolCall> pending;
    const int contextRevision = run->tools ? run->tools->toolset().contextRevision : 0;
    for (const CompleteFunctionCall& call : calls) {
        ModelTurnAdapterEntry entry;
        entry.call = call;
        const auto definition = run->tools ? run->tools->resolve(call.name) : std::nullopt;
        if (definition)
            entry.signature = CapabilityDefinitionSignature{
                definition->descriptor.id(), definition->descriptor.version(),
                definition->descriptor.inputSchemaRevision(), definition->descriptor.outputSchemaRevision()};
        if (knownCalls.contains(call.callId)) {
            if (!definition)
                throw ModelTurnFailure(QStringLiteral("provider_protocol_error"),
                                       QStringLiteral("Provider 重复调用的工具已不在当前契约中。"));
            if (!knownCalls.value(call.callId).sameCall(call)) {
                auto parking = waitForCallIdentity(run, responseId);
                co_await std::move(parking);
            }
            const auto earlier = signatureOf(call.callId);
            if (!earlier || earlier != entry.signature)
                throw ModelTurnFailure(QStringLiteral("provider_protocol_error"),
                                       QStringLiteral("Provider 重复调用的 Capability 定义已变化。"));
            if (!knownOutputs.contains(call.callId))
                throw modelTurnAdapterEventOrder();
            entry.kind = ModelTurnAdapterEntryKind::known;
            entry.knownOutput = knownOutputs.value(call.callId);
            entries.append(std::move(entry));
            continue;
        }

        const ProviderReplayItem* owner = nullptr;
        for (const ProviderReplayItem& item : response.replayItems) {
            if (item.type() == ProviderReplayItemType::functionCall &&
                item.item().value(u"call_id") == JsonValue(call.callId)) {
                owner = &item;
                break;
            }
        }
        if (!owner)
            throw modelTurnAdapterEventOrder();
        std::optional<QString> rejection;
        std::optional<JsonObject> decoded;
        if (!definition)
            rejection = QStringLiteral("tool_unknown");
        else if (call.rejection)
            rejection = call.rejection;
        else
            rejection = modelTurnAdapterArgumentRejection(
                call.arguments, definition->inputSchema.maximumInputTransportBytes(), decoded);

        if (!rejection) {
            CapabilityToolCall toolCall{.workId = request.workId,
                                        .turnId = request.turnId,
                                        .callId = call.callId,
                                        .capabilityId = entry.signature->id,
                                        .capabilityVersion = entry.signature->version,
                                        .inputSchemaRevision = entry.signature->inputSchemaRevision,
                                        .outputSchemaRevision = entry.signature->outputSchemaRevision,
                                        .contextRevision = contextRevision,
                                        .inputSchema = definition->inputSchema,
                                        .calendar = request.calendar,
                                        .recovery = run->controller,
                                        .providerResponseId = responseId,
                                        .arguments = *decoded,
                                        .ownerItemId = owner->id(),
                                        .ownerItemJson = owner->itemJson()};
            toolCall.arguments = BoundedInputJson::freezeObject(toolCall.argumentsFromOwnedItem());
            pending.append(std::move(toolCall));
            entry.kind = ModelTurnAdapterEntryKind::execution;
            entries.append(std::move(entry));
            continue;
        }

        CapabilityRejectedCall rejected;
        rejected.workId = request.workId;
        rejected.turnId = request.turnId;
        rejected.callId = call.callId;
        rejected.capabilityId = definition ? definition->descriptor.id()
                                           : CapabilityRejectedCall::unregisteredCapabilityId(call.name);
        rejected.inputSchemaRevision = definition ? definition->descriptor.inputSchemaRevision() : 1;
        rejected.contextRevision = contextRevision;
        rejected.ownerItemId = owner->id();
        rejected.ownerItemJson = owner->itemJson();
        rejected.code = *rejection;
        std::optional<CapabilityExecutionOutcome> outcome;
        std::exception_ptr rejectFailure;
        try {
            auto settling = _deps.tools.reject(std::move(rejected));
            outcome = co_await std::move(settling);
        } catch (...) {
            rejectFailure = std::current_exception();
        }
        if (rejectFailure) {
            JsonObject fields{{QStringLiteral("stage"), "tool_rejection_settlement"},
                              {QStringLiteral("call_id"), call.callId},
                              {QStringLiteral("provider_response_id"), responseId},
                              {QStringLiteral("exception_type"), modelTurnAdapterTypeName(rejectFailure)}};
            try {
                auto capturing = captureException(run, std::move(fields));
                co_await std::move(capturing);
            } catch (...) {
                // The rejection's own failure is what ends the turn.
            }
            std::rethrow_exception(rejectFailure);
        }
        if (outcome->code() == QStringLiteral("context_changed"))
            throw ModelTurnFailure(QStringLiteral("context_changed"),
                                   QStringLiteral("交互上下文已变化，迟到调用已拒绝。"));
        if (outcome->code() == QStringLiteral("call_identity_conflict")) {
            auto parking = waitForCallIdentity(run, responseId);
            co_await std::move(parking);
        }
        entry.kind = ModelTurnAdapterEntryKind::rejection;
        entry.outcome = std::move(outcome);
        entries.append(std::move(entry));
    }

    // 11. The admitted calls run as one batch.
    if (!pending.isEmpty()) {
        const qsizetype expected = pending.size();
        auto executing = _deps.tools.executeBatch(std::move(pending), turn->token);
        QList<CapabilityExecutionOutcome> outcomes = co_await std::move(executing);
        if (outcomes.size() != expected)
            throw ModelTurnFailure(QStringLiteral("provider_protocol_error"),
                                   QStringLiteral("Capability 批量执行结果数量不匹配。"));
        qsizetype next = 0;
        for (ModelTurnAdapterEntry& entry : entries) {
            if (entry.kind == ModelTurnAdapterEntryKind::execution)
                entry.outcome = outcomes.at(next++);
        }
    }

    // 12. Stored outcomes reach the model in the order they were stored.
    QList<qsizetype> sequencedPositions;
    QList<ModelTurnAdapterEntry> sequenced;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (entries.at(i).outcome && entries.at(i).outcome->replaySequence()) {
            sequencedPositions.append(i);
            sequenced.append(entries.at(i));
        }
    }
    std::stable_sort(sequenced.begin(), sequenced.end(), [](const auto& a, const auto& b) {
        return *a.outcome->replaySequence() < *b.outcome->replaySequence();
    });
    for (qsizetype i = 0; i < sequencedPositions.size(); ++i)
        entries[sequencedPositions.at(i)] = sequenced.at(i);

    // 13. Outputs.
    JsonArray newInput;
    QList<JsonObject> addedCalls;
    QList<JsonObject> newOutputs;
    for (const ModelTurnAdapterEntry& entry : entries) {
        if (entry.kind == ModelTurnAdapterEntryKind::known) {
            newInput.append(JsonValue(entry.knownOutput));
            continue;
        }
        const CapabilityExecutionOutcome& outcome = *entry.outcome;
        if (entry.kind == ModelTurnAdapterEntryKind::execution) {
            const QString code = outcome.code().value_or(QString());
            if (code == u"cancelled" && turn->token.isCancelled())
                throw ModelTurnFailure::cancelled();
            if (code == u"context_changed")
                throw ModelTurnFailure(QStringLiteral("context_changed"),
                                       QStringLiteral("交互上下文已变化，迟到结果已丢弃。"));
            if (code == u"call_identity_conflict") {
                auto parking = waitForCallIdentity(run, responseId);
                co_await std::move(parking);
            }
            if (!responseCallIds.contains(entry.call.callId))
                addedCalls.append(JsonObject{{QStringLiteral("type"), "function_call"},
                                             {QStringLiteral("call_id"), entry.call.callId},
                                             {QStringLiteral("name"), entry.call.name},
                                             {QStringLiteral("arguments"), entry.call.arguments},
                                             {QStringLiteral("status"), "completed"}});
        }
        const JsonObject item = modelTurnAdapterOutputItem(entry.call.callId, outcome);
        newInput.append(JsonValue(item));
        newOutputs.append(item);
        if (entry.signature) {
            signatures.removeIf([&](const auto& pair) { return pair.first == entry.call.callId; });
            signatures.append({entry.call.callId, *entry.signature});
        }
    }

    // 14. The turn's items for the next request.
    QList<JsonObject> inTurnItems = run->submission.inTurnItems;
    for (const ProviderReplayItem& item : response.replayItems) {
        const JsonObject object = item.item();
        if (item.type() == ProviderReplayItemType::functionCall) {
            const QString* id = object.value(u"call_id").asString();
            if (id && knownBefore.contains(*id))
                continue;
        }
        inTurnItems.append(object);
    }
    inTurnItems.append(addedCalls);
    inTurnItems.append(newOutputs);
    if (turn->token.isCancelled())
        throw ModelTurnFailure::cancelled();

    // 15. The runtime may refresh the context.
    bool refreshed = false;
    if (request.beforeRequest) {
        ModelContextPackage package = request.contextPackage;
        for (const JsonObject& item : inTurnItems)
            package.items.append(ModelContextReplayItem{item, profileFingerprint});
        NestedModelTurn nested = [this, turn](ModelTurnRequest inner) {
            return runTurnBody(std::move(inner), turn);
        };
        auto asking = request.beforeRequest(request, std::move(package), nested, turn->token);
        const std::optional<ModelContextPackage> replacement = co_await std::move(asking);
        if (replacement) {
            request = request.withContext(*replacement);
            inTurnItems.clear();
            refreshed = true;
        }
    }

    // 16. Inputs accepted while the tools ran.
    std::optional<QList<ModelContextInputItem>> accepted = acceptedAfterAnswer;
    if (!accepted && request.acceptedInputs) {
        auto asking = request.acceptedInputs(request, run->sequence + 1, std::nullopt);
        accepted = co_await std::move(asking);
    }
    for (const ModelContextInputItem& input : accepted.value_or(QList<ModelContextInputItem>())) {
        JsonObject item = ProviderRequestSubmission::responsesContextInputItem(input, run->profile);
        if (std::holds_alternative<ModelContextMessage>(input))
            item.insert(QStringLiteral("type"), JsonValue("message"));
        inTurnItems.append(item);
        newInput.append(JsonValue(item));
    }

    // 17. The next request of the turn.
    auto asking = toolsetFor(request);
    const std::optional<CapabilityToolset> toolset = co_await std::move(asking);
    const OpenAiCapabilityAdapter projector;
    std::shared_ptr<const OpenAiProjectedToolset> tools;
    if (toolset)
        tools = std::make_shared<const OpenAiProjectedToolset>(projector.project(*toolset));
    const QString catalogFingerprint = projector.catalogFingerprint(toolset ? &*toolset : nullptr);
    const bool chained = run->strategy == ProviderContextSubmissionStrategy::previousResponseId;
    const bool continuing = !refreshed && chained && catalogFingerprint == run->catalogFingerprint;
    const qint64 epoch = run->submission.providerEpoch + (chained && !refreshed && !continuing ? 1 : 0);
    TurnSubmissionContext submission = ProviderRequestSubmission::buildSubmission(
        run->profile, epoch, request, run->strategy, inTurnItems, signatures);

    JsonObject body;
    body.appendUnique(QStringLiteral("model"), run->selection.model);
    if (run->selection.hasReasoningEffort())
        body.appendUnique(QStringLiteral("reasoning"),
                          JsonObject{{QStringLiteral("effort"), run->selection.effort}});
    body.appendUnique(QStringLiteral("max_output_tokens"),
                      ProviderRequestSubmission::outputBudget(run->selection));
    if (continuing) {
        body.appendUnique(QStringLiteral("input"), JsonValue(std::move(newInput)));
    } else {
        JsonArray full = submission.input;
        for (const JsonObject& item : submission.normalizedInTurnItems)
            full.append(JsonValue(item));
        body.appendUnique(QStringLiteral("input"), JsonValue(std::move(full)));
    }
    body.appendUnique(QStringLiteral("text"), ModelTurnResponseEnvelope::answerFormat(run->profile));
    if (run->profile == ProviderResponsesProfile::openai)
        body.appendUnique(QStringLiteral("store"), true);
    body.appendUnique(QStringLiteral("stream"), true);
    if (continuing)
        body.appendUnique(QStringLiteral("previous_response_id"), responseId);
    if (tools && !tools->tools().isEmpty()) {
        JsonArray definitions;
        for (const JsonObject& tool : tools->tools())
            definitions.append(JsonValue(tool));
        body.appendUnique(QStringLiteral("tools"), JsonValue(std::move(definitions)));
        body.appendUnique(QStringLiteral("tool_choice"), "auto");
    }

    auto next = std::make_shared<RequestRun>(turn, std::move(request), run->snapshot, run->selection);
    next->builtWith = run->snapshot;
    next->body = std::move(body);
    next->usage = std::move(usage);
    next->callsSoFar = run->callsSoFar + calls.size();
    next->catalogFingerprint = catalogFingerprint;
    next->tools = std::move(tools);
    next->ownPhase = QStringLiteral("toolContinuation");
    next->sequence = run->sequence + 1;
    next->submission = std::move(submission);
    auto sending = sendRequest(next);
    co_return co_await std::move(sending);
}
