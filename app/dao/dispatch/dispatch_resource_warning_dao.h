#pragma once

#include "dao/http_cancel_token.h"
#include "model/dispatch/dispatch_resource_warning_vo.h"
#include "utils/errors.h"

#include <QCoroTask>
#include <QStringList>
#include <functional>
#include <optional>

class AppDio;

// The server's resource-warning answer could not be used.
class DispatchResourceWarningUnavailable : public TarnoError {
public:
    DispatchResourceWarningUnavailable() : TarnoError(QStringLiteral("DispatchResourceWarningUnavailable")) {}
};

// Reads the resource warnings of saved work tasks and accepts only complete, consistent
// answers: exactly one entry per asked id, the business zone, known codes. Nothing is
// retried or cached.
class DispatchResourceWarningDao {
public:
    using ErrorReporter = std::function<void(const QString& message)>;

    DispatchResourceWarningDao(AppDio& dio, ErrorReporter reportError);

    // 1 to 100 distinct, non-blank ids (else ArgumentError before anything is sent).
    // Throws DispatchResourceWarningUnavailable for an unusable answer, FormatException for
    // a member of the wrong type; the client's own failures pass through.
    QCoro::Task<DispatchResourceWarningResultVo> warnings(QStringList taskIds,
                                                          std::optional<HttpCancelToken> cancelToken = {});

    // Whether an answer fits the asked ids.
    static bool acceptable(const DispatchResourceWarningResultVo& result, const QStringList& taskIds);

    static constexpr qsizetype maxTaskIds = 100;

private:
    AppDio& _dio;
    ErrorReporter _reportError;
};
