#include "ai_harness/adapters/provider/provider_attempt_reconciliation.h"
#include "ai_harness/adapters/provider/model_turn_failure.h"

#include <gtest/gtest.h>

namespace {

using Next = ProviderAttemptReconciliation::Next;
using Evidence = ProviderRecoveryEvidence;

AiStatus reconciliationStatus(const char* state, std::optional<bool> queryable = std::nullopt,
                              std::optional<QString> responseId = std::nullopt) {
    AiStatus status;
    status.attemptId = QStringLiteral("a1");
    status.requestId = QStringLiteral("r1");
    status.requestState = QString::fromLatin1(state);
    status.responseQueryAvailable = queryable;
    status.providerResponseId = responseId;
    return status;
}

// The fault a judgement throws, as "code evidence message".
QString reconciliationFault(ProviderAttemptReconciliation& state, const AiStatus& status) {
    try {
        state.judgeRelayStatus(QStringLiteral("a1"), status);
    } catch (const ProviderRequestFault& e) {
        return e.code() + u' ' + providerRecoveryEvidences().name(e.evidence()) + u' ' + e.message();
    }
    return QStringLiteral("<none>");
}

TEST(ProviderAttemptReconciliationTest, RunningAndUntrustedStatusesThrow) {
    ProviderAttemptReconciliation state;
    state.statusQueryRequired = true;
    EXPECT_EQ(reconciliationFault(state, reconciliationStatus("forwarded")),
              QStringLiteral("relay_attempt_running acceptedAttempt 原转发请求仍在处理。"));
    EXPECT_TRUE(state.relayAttemptAdmitted);
    EXPECT_EQ(state.providerRequestId, QStringLiteral("r1"));
    EXPECT_TRUE(state.statusQueryRequired);

    AiStatus other = reconciliationStatus("succeeded", true, QStringLiteral("resp_1"));
    other.attemptId = QStringLiteral("a2");
    EXPECT_EQ(reconciliationFault(state, other),
              QStringLiteral("relay_status_invalid acceptanceUnknown 原转发请求状态缺少可信身份。"));
    AiStatus anonymous = reconciliationStatus("succeeded", true, QStringLiteral("resp_1"));
    anonymous.requestId.reset();
    EXPECT_EQ(reconciliationFault(state, anonymous),
              QStringLiteral("relay_status_invalid acceptanceUnknown 原转发请求状态缺少可信身份。"));
    EXPECT_EQ(reconciliationFault(state, reconciliationStatus("paused")),
              QStringLiteral("relay_status_invalid acceptanceUnknown 原转发请求状态无法判断。"));
    EXPECT_EQ(
        reconciliationFault(state, reconciliationStatus("succeeded")),
        QStringLiteral("relay_response_evidence_missing acceptanceUnknown 旧转发服务未提供正文可读性证据。"));
    EXPECT_TRUE(state.statusReportedFinal);
    EXPECT_FALSE(state.relayAttemptAdmitted);
}

TEST(ProviderAttemptReconciliationTest, FinishedAttemptsAreReadBackOrSentAgain) {
    struct Case {
        const char* name;
        AiStatus status;
        bool responseUnavailable;
        Next next;
    };
    const Case cases[] = {
        {"readable", reconciliationStatus("succeeded", true, QStringLiteral("resp_1")), false,
         Next::readBack},
        {"readable but known unavailable", reconciliationStatus("succeeded", true, QStringLiteral("resp_1")),
         true, Next::beginLinkedAttempt},
        {"not readable", reconciliationStatus("succeeded", false, QStringLiteral("resp_1")), false,
         Next::beginLinkedAttempt},
        {"no response id", reconciliationStatus("succeeded", true), false, Next::beginLinkedAttempt},
        {"failed", reconciliationStatus("failed"), false, Next::beginLinkedAttempt},
        {"cancelled", reconciliationStatus("cancelled"), false, Next::beginLinkedAttempt},
        {"interrupted", reconciliationStatus("interrupted"), false, Next::beginLinkedAttempt},
    };
    for (const Case& c : cases) {
        ProviderAttemptReconciliation state;
        state.statusQueryRequired = true;
        state.relayAttemptAdmitted = true;
        state.responseUnavailable = c.responseUnavailable;
        state.interruptedResponseId = QStringLiteral("resp_old");
        EXPECT_EQ(state.judgeRelayStatus(QStringLiteral("a1"), c.status), c.next) << c.name;
        EXPECT_FALSE(state.statusQueryRequired) << c.name;
        EXPECT_FALSE(state.relayAttemptAdmitted) << c.name;
        if (c.next == Next::readBack) {
            EXPECT_EQ(state.interruptedResponseId, QStringLiteral("resp_1")) << c.name;
            EXPECT_TRUE(state.statusReportedFinal) << c.name;
        } else {
            EXPECT_EQ(state.interruptedResponseId, std::nullopt) << c.name;
            EXPECT_FALSE(state.statusReportedFinal) << c.name;
            EXPECT_FALSE(state.responseUnavailable) << c.name;
        }
    }
}

TEST(ProviderAttemptReconciliationTest, StatusReadFailuresCarryTheirEvidence) {
    struct Case {
        const char* code;
        bool admitted;
        Evidence evidence;
    };
    const Case cases[] = {
        {"mes_session_expired", false, Evidence::admissionRejected},
        {"mes_access_denied", false, Evidence::admissionRejected},
        {"insufficient_balance", true, Evidence::admissionRejected},
        {"request_conflict", false, Evidence::admissionRejected},
        {"relay_attempt_unknown", false, Evidence::acceptanceUnknown},
        {"relay_attempt_unknown", true, Evidence::acceptedAttempt},
        {"relay_unavailable", false, Evidence::acceptedAttempt},
    };
    for (const Case& c : cases) {
        ProviderAttemptReconciliation state;
        state.relayAttemptAdmitted = c.admitted;
        const ProviderRequestFault fault =
            state.relayStatusFault(ModelTurnFailure(QString::fromLatin1(c.code), QStringLiteral("说明")));
        EXPECT_EQ(fault.code(), QString::fromLatin1(c.code));
        EXPECT_EQ(fault.message(), QStringLiteral("说明"));
        EXPECT_EQ(fault.evidence(), c.evidence) << c.code << ' ' << c.admitted;
        EXPECT_FALSE(fault.deterministic());
    }
}

}  // namespace
