#include "ai_harness/adapters/provider/provider_turn_frame.h"

#include "ai_harness/adapters/provider/provider_failure_classification.h"
#include "dao/http_exception.h"

std::exception_ptr ProviderTurnFrame::mapRequestFailure(std::exception_ptr failure, bool turnCancelled) {
    try {
        std::rethrow_exception(failure);
    } catch (const HttpException& client) {
        if (turnCancelled || client.kind() == HttpErrorKind::cancel)
            return std::make_exception_ptr(ModelTurnFailure::cancelled());
        if (ProviderFailureClassification::isTransportClientFailure(client))
            return std::make_exception_ptr(RetryableBeforeSemantic(
                QStringLiteral("provider_network_error"), QStringLiteral("Provider 网络传输未能完成。")));
        return std::make_exception_ptr(ModelTurnFailure(QStringLiteral("provider_client_error"),
                                                        QStringLiteral("Provider 客户端未能安全构造请求。")));
    } catch (...) {
        return failure;
    }
}

ModelTurnFailure ProviderTurnFrame::rootDeadlineFailure() {
    return ModelTurnFailure(QStringLiteral("provider_timeout"), QStringLiteral("所属根任务已超过总时限。"));
}

ModelTurnFailure ProviderTurnFrame::turnBudgetFailure() {
    return ModelTurnFailure(QStringLiteral("provider_timeout"), QStringLiteral("Provider 回合超过总时限。"));
}
