#include "dao/dispatch/dispatch_resource_warning_dao.h"

#include "dao/app_dio.h"
#include "utils/json_writer.h"

#include <QSet>

namespace {

bool dispatchWarningIssuesAcceptable(const std::optional<std::vector<DispatchResourceIssueVo>>& issues) {
    if (!issues)
        return false;
    for (const DispatchResourceIssueVo& issue : *issues) {
        if (!issue.code || issue.code->isEmpty() || !issue.sourceFamily || issue.sourceFamily->isEmpty())
            return false;
        const QString certainty = issue.certainty.value_or(QString());
        if (certainty != u"confirmed" && certainty != u"possible" && certainty != u"unknown")
            return false;
        const QString basis = issue.timeBasis.value_or(QString());
        if (basis != u"CURRENT_HEALTH" && basis != u"ORIGINAL_TASK" && basis != u"DERIVED_PROJECTION")
            return false;
    }
    return true;
}

bool dispatchWarningResourceAcceptable(const DispatchResourceWarningVo& resource) {
    const QString kind = resource.kind.value_or(QString());
    if (kind != u"MACHINE" && kind != u"EMPLOYEE")
        return false;
    const QString coverage = resource.calendarCoverage.value_or(QString());
    if (coverage != u"complete" && coverage != u"partial" && coverage != u"unavailable")
        return false;
    return dispatchWarningIssuesAcceptable(resource.issues);
}

}  // namespace

DispatchResourceWarningDao::DispatchResourceWarningDao(AppDio& dio, ErrorReporter reportError)
    : _dio(dio), _reportError(std::move(reportError)) {}

bool DispatchResourceWarningDao::acceptable(const DispatchResourceWarningResultVo& result,
                                            const QStringList& taskIds) {
    if (!result.readStartedAt || !result.readFinishedAt)
        return false;
    if (result.businessZone != QStringLiteral("UTC+08:00"))
        return false;
    if (!result.calendarChunkCount || *result.calendarChunkCount < 0)
        return false;
    if (!result.sourceDetailCount || *result.sourceDetailCount < 0)
        return false;
    if (!result.tasks)
        return false;
    const QSet<QString> asked(taskIds.begin(), taskIds.end());
    QSet<QString> answered;
    for (const DispatchTaskResourceWarningVo& task : *result.tasks)
        answered.insert(task.taskId.value_or(QString()));
    if (result.tasks->size() != static_cast<size_t>(taskIds.size()) || answered.size() != taskIds.size())
        return false;
    for (const DispatchTaskResourceWarningVo& task : *result.tasks) {
        if (!task.taskId || !asked.contains(*task.taskId) || !task.active || !task.resources)
            return false;
        if (!dispatchWarningIssuesAcceptable(task.issues))
            return false;
        for (const DispatchResourceWarningVo& resource : *task.resources) {
            if (!dispatchWarningResourceAcceptable(resource))
                return false;
        }
    }
    return true;
}

QCoro::Task<DispatchResourceWarningResultVo> DispatchResourceWarningDao::warnings(
    QStringList taskIds, std::optional<HttpCancelToken> cancelToken) {
    const QSet<QString> distinct(taskIds.begin(), taskIds.end());
    bool blank = false;
    for (const QString& id : taskIds)
        blank = blank || id.trimmed().isEmpty();
    if (taskIds.isEmpty() || taskIds.size() > maxTaskIds || blank || distinct.size() != taskIds.size())
        throw ArgumentError(QStringLiteral("Expected 1–100 unique saved task IDs"));

    const QStringList ids = taskIds;
    DispatchResourceWarningRequestVo request;
    request.taskIds = ids;
    HttpRequestOptions options;
    options.cancelToken = std::move(cancelToken);
    HttpBody body(request.toJson());
    auto posting = _dio.post(QStringLiteral("qum/dispatch_commitment/r/warnings.ajax"), std::move(body),
                             std::move(options));
    const HttpResponse response = co_await std::move(posting);

    if (response.statusCode != 200 || !response.data.isObject())
        throw DispatchResourceWarningUnavailable();
    const JsonValue& success = response.data[QLatin1StringView("success")];
    if (success.isBool() && !success.toBool()) {
        const JsonValue& message = response.data[QLatin1StringView("message")];
        QString text;
        if (message.isString())
            text = message.toString();
        else if (!message.isNull())
            text = JsonWriter::write(message);
        if (_reportError)
            _reportError(text.isEmpty() ? QStringLiteral("资源提示读取失败") : text);
        throw DispatchResourceWarningUnavailable();
    }
    DispatchResourceWarningResultVo result = DispatchResourceWarningResultVo::fromJson(response.data);
    if (!acceptable(result, ids))
        throw DispatchResourceWarningUnavailable();
    co_return result;
}
