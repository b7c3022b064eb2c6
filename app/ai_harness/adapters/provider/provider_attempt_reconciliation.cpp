#include "ai_harness/adapters/provider/provider_attempt_reconciliation.h"

#include "ai_harness/adapters/provider/model_turn_failure.h"

namespace {

ProviderRequestFault attemptReconciliationFault(const QString& code, const QString& message,
                                                ProviderRecoveryEvidence evidence) {
    return ProviderRequestFault(code, message, evidence, std::nullopt, false);
}

}  // namespace

ProviderAttemptReconciliation::Next ProviderAttemptReconciliation::judgeRelayStatus(
    const QString& askedAttemptId, const AiStatus& status) {
    if (status.attemptId != askedAttemptId || !status.requestId)
        throw attemptReconciliationFault(QStringLiteral("relay_status_invalid"),
                                         QStringLiteral("原转发请求状态缺少可信身份。"),
                                         ProviderRecoveryEvidence::acceptanceUnknown);
    providerRequestId = status.requestId;
    const QString state = status.requestState.value_or(QString());
    if (state == u"admitted" || state == u"forwarded") {
        relayAttemptAdmitted = true;
        throw attemptReconciliationFault(QStringLiteral("relay_attempt_running"),
                                         QStringLiteral("原转发请求仍在处理。"),
                                         ProviderRecoveryEvidence::acceptedAttempt);
    }
    const auto linked = [this] {
        interruptedResponseId.reset();
        statusQueryRequired = false;
        responseUnavailable = false;
        statusReportedFinal = false;
        return Next::beginLinkedAttempt;
    };
    if (state == u"succeeded") {
        relayAttemptAdmitted = false;
        statusReportedFinal = true;
        if (!status.responseQueryAvailable)
            throw attemptReconciliationFault(QStringLiteral("relay_response_evidence_missing"),
                                             QStringLiteral("旧转发服务未提供正文可读性证据。"),
                                             ProviderRecoveryEvidence::acceptanceUnknown);
        if (*status.responseQueryAvailable && status.providerResponseId && !responseUnavailable) {
            interruptedResponseId = status.providerResponseId;
            statusQueryRequired = false;
            return Next::readBack;
        }
        return linked();
    }
    if (state == u"failed" || state == u"cancelled" || state == u"interrupted") {
        relayAttemptAdmitted = false;
        return linked();
    }
    throw attemptReconciliationFault(QStringLiteral("relay_status_invalid"),
                                     QStringLiteral("原转发请求状态无法判断。"),
                                     ProviderRecoveryEvidence::acceptanceUnknown);
}

ProviderRequestFault ProviderAttemptReconciliation::relayStatusFault(const ModelTurnFailure& failure) const {
    const QString& code = failure.code();
    ProviderRecoveryEvidence evidence = ProviderRecoveryEvidence::acceptedAttempt;
    if (code == u"mes_session_expired" || code == u"mes_access_denied" || code == u"insufficient_balance" ||
        code == u"request_conflict")
        evidence = ProviderRecoveryEvidence::admissionRejected;
    else if (code == u"relay_attempt_unknown" && !relayAttemptAdmitted)
        evidence = ProviderRecoveryEvidence::acceptanceUnknown;
    return attemptReconciliationFault(code, failure.message(), evidence);
}
