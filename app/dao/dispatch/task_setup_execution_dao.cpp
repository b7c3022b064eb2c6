#include "dao/dispatch/task_setup_execution_dao.h"

#include "dao/common_dao.h"
#include "model/dispatch/vo_field_table.h"
#include "utils/errors.h"

#include <QUrl>

QString TaskSetupExecutionDao::listPath(const QString& taskId, bool history) {
    return QStringLiteral("biz/benches/r/") +
           (history ? QStringLiteral("setup_execution_history") : QStringLiteral("setup_executions")) +
           QStringLiteral(".ajax?taskId=") + QString::fromLatin1(QUrl::toPercentEncoding(taskId));
}

QCoro::Task<std::vector<TaskSetupExecutionVo>> TaskSetupExecutionDao::list(QString taskId, bool history) {
    const std::optional<JsonArray> rows = co_await CommonDao::loadList(listPath(taskId, history));
    if (!rows)
        throw StateError(QStringLiteral("执行事实读取未完成"));
    std::vector<TaskSetupExecutionVo> out;
    out.reserve(static_cast<size_t>(rows->size()));
    for (const JsonValue& row : *rows) {
        VoJson::object(row, u"TaskSetupExecutionVo", {});
        out.push_back(TaskSetupExecutionVo::fromJson(row));
    }
    co_return out;
}

JsonObject TaskSetupExecutionDao::saveBody(const TaskSetupExecutionVo& execution) {
    static constexpr const char16_t* sent[] = {u"releaseStageId",
                                               u"id",
                                               u"revision",
                                               u"taskId",
                                               u"kind",
                                               u"machineId",
                                               u"preparationId",
                                               u"preparedToolingIds",
                                               u"releasedToolingIds",
                                               u"phaseEmployeeId",
                                               u"completedAt",
                                               u"memo",
                                               u"voided"};
    const JsonValue all = execution.toJson();
    JsonObject body;
    for (const char16_t* key : sent) {
        const QString name = QString::fromUtf16(key);
        body.appendUnique(name, all[name]);
    }
    return body;
}

QCoro::Task<CommonMessage> TaskSetupExecutionDao::save(TaskSetupExecutionVo execution) {
    JsonValue body(saveBody(execution));
    auto saving =
        CommonDao::doSave(QStringLiteral("biz/benches/schedule_w/save_setup_execution.do"), std::move(body));
    co_return co_await std::move(saving);
}
