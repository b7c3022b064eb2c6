#include "ai_harness/adapters/provider/model_turn_failure.h"

#include "ai_harness/adapters/provider/provider_replay_item.h"
#include "ai_harness/core/harness_failure_taxonomy.h"

ModelTurnFailure::ModelTurnFailure(QString code, QString message, std::optional<bool> retryable)
    : _code(std::move(code)), _message(std::move(message)), _retryable(retryable) {
    _what = (_code + QStringLiteral(": ") + _message).toUtf8();
}

ModelTurnFailure::~ModelTurnFailure() = default;

bool ModelTurnFailure::retryable() const {
    return _retryable ? *_retryable : HarnessFailureTaxonomy::retryableFor(_code);
}

ModelTurnFailure ModelTurnFailure::cancelled() {
    return ModelTurnFailure(QStringLiteral("cancelled"), QStringLiteral("请求已取消。"));
}

ProviderTimeout::ProviderTimeout(QString message, QString phase)
    : ModelTurnFailure(QStringLiteral("provider_timeout"), std::move(message)), _phase(std::move(phase)) {}

ProviderRequestFault::ProviderRequestFault(QString code, QString message, ProviderRecoveryEvidence evidence,
                                           std::optional<QString> responseId, bool deterministic)
    : ModelTurnFailure(std::move(code), std::move(message))
    , _evidence(evidence)
    , _responseId(std::move(responseId))
    , _deterministic(deterministic) {}

RetryableBeforeSemantic::RetryableBeforeSemantic(QString code, QString message)
    : _code(std::move(code)), _message(std::move(message)) {}

InterruptedSemanticStream::InterruptedSemanticStream(QString responseId,
                                                     QList<ProviderReplayItem> replayItems,
                                                     std::optional<QString> phase)
    : _responseId(std::move(responseId))
    , _replayItems(std::make_shared<const QList<ProviderReplayItem>>(std::move(replayItems)))
    , _phase(std::move(phase)) {}

InterruptedSemanticStream::~InterruptedSemanticStream() = default;
InterruptedSemanticStream::InterruptedSemanticStream(const InterruptedSemanticStream& other) = default;
InterruptedSemanticStream& InterruptedSemanticStream::operator=(const InterruptedSemanticStream& other) =
    default;

const QList<ProviderReplayItem>& InterruptedSemanticStream::replayItems() const {
    return *_replayItems;
}
