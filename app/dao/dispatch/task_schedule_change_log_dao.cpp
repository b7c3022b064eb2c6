#include "dao/dispatch/task_schedule_change_log_dao.h"

#include "dao/common_dao.h"

#include <QUrl>

QCoro::Task<std::vector<TaskScheduleChangeLogVo>> TaskScheduleChangeLogDao::selectTaskScheduleChangeLogs(
    std::optional<QString> taskId) {
    std::vector<TaskScheduleChangeLogVo> out;
    if (!taskId || taskId->isEmpty())
        co_return out;
    const QString path = QStringLiteral("biz/benches/r/schedule_change_logs.ajax?taskId=") +
                         QString::fromLatin1(QUrl::toPercentEncoding(*taskId));
    const std::optional<JsonArray> rows = co_await CommonDao::loadList(path);
    if (!rows)
        co_return out;
    for (const JsonValue& row : *rows) {
        if (row.isObject())
            out.push_back(TaskScheduleChangeLogVo::fromJson(row));
    }
    co_return out;
}
