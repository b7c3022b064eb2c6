#include "dao/dispatch/external_cycle_dao.h"

#include "dao/app_dio.h"
#include "dao/common_dao.h"
#include "model/biz/task_vo.h"
#include "model/dispatch/vo_field_table.h"
#include "utils/errors.h"

#include <QUrl>

QCoro::Task<JsonObject> ExternalCycleDao::post(QString path, JsonValue body) {
    auto sending =
        AppDio::instance().post(QStringLiteral("basic/external_cycle/") + path, HttpBody(std::move(body)));
    const HttpResponse response = co_await std::move(sending);
    const JsonObject* reply = response.data.asObject();
    const JsonValue* success = reply ? reply->find(u"success") : nullptr;
    if (response.statusCode != 200 || !reply || (success && success->isBool() && !success->toBool()))
        throw StateError(QStringLiteral("请求未完成，请刷新后核对"));
    co_return *reply;
}

QCoro::Task<std::vector<ExternalCycleContextVo>> ExternalCycleDao::context(
    std::vector<ExternalCycleNodeRequest> nodes) {
    JsonArray list;
    for (const ExternalCycleNodeRequest& node : nodes) {
        JsonObject entry;
        entry.appendUnique(QStringLiteral("nodeId"), JsonValue(node.nodeId));
        if (node.traderType && node.traderId) {
            entry.appendUnique(QStringLiteral("traderType"), JsonValue(*node.traderType));
            entry.appendUnique(QStringLiteral("traderId"), JsonValue(*node.traderId));
        }
        list.append(JsonValue(std::move(entry)));
    }
    JsonValue body(JsonObject{{QStringLiteral("nodes"), JsonValue(std::move(list))}});
    auto sending = post(QStringLiteral("r/context.ajax"), std::move(body));
    const JsonObject reply = co_await std::move(sending);
    co_return VoCodec<std::vector<ExternalCycleContextVo>>::read(reply.value(u"nodes"), u"ExternalCycleDao",
                                                                 u"nodes");
}

QCoro::Task<CommonPage> ExternalCycleDao::list(QString nodeId, qint64 begin, qint64 pageSize) {
    JsonObject body;
    body.appendUnique(QStringLiteral("simple#nodeId"), JsonValue(nodeId));
    body.appendUnique(QStringLiteral("begin"), JsonValue(begin));
    body.appendUnique(QStringLiteral("pageSize"), JsonValue(pageSize));
    body.appendUnique(QStringLiteral("sortProp"), JsonValue(QStringLiteral("id")));
    body.appendUnique(QStringLiteral("sortType"), JsonValue(QStringLiteral("desc")));
    auto sending = post(QStringLiteral("r/list.ajax"), JsonValue(std::move(body)));
    co_return CommonPage::fromJson(JsonValue(co_await std::move(sending)));
}

JsonObject ExternalCycleDao::saveBody(const std::optional<QString>& durationSeconds, std::optional<qint64> expectedRevision,
                                      const std::optional<QString>& id, const QString& nodeId,
                                      const QString& traderId, const QString& traderType) {
    JsonObject body;
    if (id) {
        body.appendUnique(QStringLiteral("id"), JsonValue(*id));
        body.appendUnique(QStringLiteral("expectedRevision"),
                          expectedRevision ? JsonValue(*expectedRevision) : JsonValue());
    } else {
        body.appendUnique(QStringLiteral("nodeId"), JsonValue(nodeId));
        body.appendUnique(QStringLiteral("traderType"), JsonValue(traderType));
        body.appendUnique(QStringLiteral("traderId"), JsonValue(traderId));
    }
    // An unknown cycle is null, never an empty text.
    body.appendUnique(QStringLiteral("durationSeconds"), durationSeconds ? JsonValue(*durationSeconds) : JsonValue());
    return body;
}

QCoro::Task<ExternalCycleVo> ExternalCycleDao::save(std::optional<QString> durationSeconds,
                                                    std::optional<qint64> expectedRevision,
                                                    std::optional<QString> id, QString nodeId,
                                                    QString traderId, QString traderType) {
    JsonValue body(saveBody(durationSeconds, expectedRevision, id, nodeId, traderId, traderType));
    auto sending = post(QStringLiteral("w/save.do"), std::move(body));
    co_return ExternalCycleVo::fromJson(JsonValue(co_await std::move(sending)));
}

QCoro::Task<> ExternalCycleDao::remove(ExternalCycleVo cycle) {
    JsonObject body;
    body.appendUnique(QStringLiteral("id"), cycle.id ? JsonValue(*cycle.id) : JsonValue());
    body.appendUnique(QStringLiteral("expectedRevision"),
                      cycle.revision ? JsonValue(*cycle.revision) : JsonValue());
    auto sending = post(QStringLiteral("w/delete.do"), JsonValue(std::move(body)));
    const JsonObject reply = co_await std::move(sending);
    const JsonValue& deleted = reply.value(u"deleted");
    if (!deleted.isBool() || !deleted.toBool())
        throw StateError(QStringLiteral("移除结果未知，请刷新核对"));
}

QCoro::Task<std::optional<TaskVo>> ExternalTaskDao::load(QString taskId) {
    auto loading = CommonDao::load(QStringLiteral("biz/benches/r/load_task.ajax?taskId=") +
                                   QString::fromLatin1(QUrl::toPercentEncoding(taskId)));
    const std::optional<JsonObject> body = co_await std::move(loading);
    if (!body)
        co_return std::nullopt;
    co_return TaskVo::fromJson(JsonValue(*body));
}

std::optional<TaskVo> ExternalTaskDao::savedTask(const CommonMessage& reply) {
    const JsonObject* result = reply.result.asObject();
    if (!reply.success || !result || !result->value(u"task").isObject())
        return std::nullopt;
    return TaskVo::fromJson(result->value(u"task"));
}

QString ExternalTaskDao::timingFeedback(const TaskVo* task,
                                        const std::optional<IsoDateTime>& earlierExpectation) {
    if (!task)
        return {};
    const QString result = task->commonCycleInitializationResult.value_or(QString());
    QString note;
    if (result == u"UPDATED")
        note = QStringLiteral("；已更新常用周期");
    else if (result == u"INITIALIZED")
        note = QStringLiteral("；已记录常用周期");
    else if (result == u"PRESERVED")
        note = QStringLiteral("；原常用周期已保留");
    if (earlierExpectation && task->planTime &&
        task->planTime->wallMicroseconds() > earlierExpectation->wallMicroseconds())
        return QStringLiteral("；原预计 ") + earlierExpectation->toString().left(19) +
               QStringLiteral("，现预计 ") + task->planTime->toString().left(19) + note;
    return note;
}
