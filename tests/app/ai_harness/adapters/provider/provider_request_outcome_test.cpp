#include "ai_harness/adapters/provider/provider_request_outcome.h"
#include "ai_harness/adapters/provider/model_turn_request.h"

#include <gtest/gtest.h>

namespace {

TEST(ProviderRequestOutcomeTest, EventFieldsAndRetryableDefault) {
    ModelTurnRequest request;
    request.workId = QStringLiteral("w1");
    request.turnId = QStringLiteral("t1");
    request.contextRevision = 7;
    request.modelSelection = WorkModelSelection{"o1", "c1", "openai-responses", "gpt-x", ""};
    ProviderRequestOutcome outcome;
    outcome.providerRequestId = QStringLiteral("req_1");
    outcome.durationMs = 1234;
    outcome.strategy = ProviderContextSubmissionStrategy::previousResponseId;
    outcome.decision = QStringLiteral("statusCheck");
    outcome.providerEpoch = 3;
    outcome.responseChainUsed = true;
    outcome.providerResponseId = QStringLiteral("resp_1");
    outcome.httpStatus = 200;
    const HarnessDiagnosticEvent event = outcome.event(request);
    EXPECT_EQ(event.kind, HarnessDiagnosticKind::providerRequestOutcome);
    EXPECT_EQ(event.decision, QStringLiteral("statusCheck"));
    EXPECT_EQ(event.workId, QStringLiteral("w1"));
    EXPECT_EQ(event.turnId, QStringLiteral("t1"));
    EXPECT_EQ(event.contextRevision, 7);
    EXPECT_EQ(event.httpStatusClass, 2);
    EXPECT_EQ(event.durationMs, 1234);
    EXPECT_EQ(event.providerResponseId, QStringLiteral("resp_1"));
    EXPECT_EQ(event.providerRequestId, QStringLiteral("req_1"));
    EXPECT_EQ(event.offeringId, QStringLiteral("o1"));
    EXPECT_EQ(event.connectionId, QStringLiteral("c1"));
    EXPECT_EQ(event.providerEpoch, 3);
    EXPECT_EQ(event.contextStrategy, QStringLiteral("previous_response_id"));
    EXPECT_EQ(event.responseChainUsed, true);

    struct Case {
        std::optional<int> status;
        std::optional<bool> flag;
        bool retryable;
    } cases[] = {
        {std::nullopt, std::nullopt, true},
        {503, std::nullopt, true},
        {408, std::nullopt, true},
        {429, std::nullopt, true},
        {500, std::nullopt, true},
        {200, std::nullopt, false},
        {404, std::nullopt, false},
        {499, std::nullopt, false},
        {503, false, false},
        {404, true, true},
    };
    for (const auto& c : cases) {
        outcome.httpStatus = c.status;
        outcome.retryable = c.flag;
        const HarnessDiagnosticEvent e = outcome.event(request);
        EXPECT_EQ(e.retryable, c.retryable) << c.status.value_or(0);
        EXPECT_EQ(e.httpStatusClass, c.status ? std::optional<qint64>(*c.status / 100) : std::nullopt);
    }
}

}  // namespace
