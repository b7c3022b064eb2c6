#include "ai_harness/adapters/provider/provider_direct_attempt.h"

#include "ai_harness/adapters/provider/model_turn_failure.h"

#include <optional>

QCoro::Task<ReceivedProviderResponse> ProviderDirectAttempt::run(
    ProviderResponseReceiver::Input send, ProviderResponseReceiver::Services sendServices,
    CompletedResponseCheck::Input check, CompletedResponseCheck::Services checkServices) {
    const ProviderResponsesProfile profile = send.stream.profile;
    std::optional<InterruptedSemanticStream> interrupted;
    try {
        auto sending = ProviderResponseReceiver::receive(std::move(send), sendServices);
        co_return co_await std::move(sending);
    } catch (const InterruptedSemanticStream& e) {
        interrupted = e;
    }
    const bool queryable = profile == ProviderResponsesProfile::openai;
    if (interrupted->phase())
        throw ProviderRequestFault(QStringLiteral("provider_timeout"), QStringLiteral("正在核对原响应。"),
                                   queryable ? ProviderRecoveryEvidence::queryableResponse
                                             : ProviderRecoveryEvidence::acceptanceUnknown,
                                   interrupted->responseId(), false);
    if (!queryable)
        throw ProviderRequestFault(QStringLiteral("provider_response_incomplete"),
                                   QStringLiteral("原响应仍未确认，等待可核对条件。"),
                                   ProviderRecoveryEvidence::acceptanceUnknown, interrupted->responseId(),
                                   false);
    check.setup.responseId = interrupted->responseId();
    check.setup.profile = profile;
    check.streamedItems = interrupted->replayItems();
    auto reading = CompletedResponseCheck::run(std::move(check), checkServices);
    co_return co_await std::move(reading);
}
