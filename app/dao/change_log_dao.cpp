#include "dao/change_log_dao.h"

#include "dao/app_dio.h"
#include "dao/common_dao.h"
#include "utils/async.h"
#include "utils/errors.h"

#include <algorithm>

namespace {

QCoro::Task<std::optional<QString>> changeLogDaoReference(DaoRequests requests, QString path) {
    try {
        const std::optional<JsonObject> body = co_await requests.load(std::move(path));
        if (body && body->value(u"name").isString())
            co_return body->value(u"name").toString();
    } catch (...) {
        // No name for any failure; the client has reported it already.
    }
    co_return std::nullopt;
}

}  // namespace

QCoro::Task<ChangeLogDao::Logs> ChangeLogDao::load(QString businessKey, std::optional<QString> id,
                                                   std::optional<QString> itemId) const {
    JsonObject parame{{QStringLiteral("businessKey"), JsonValue(businessKey)}};
    if (id)
        parame.insert(QStringLiteral("id"), JsonValue(*id));
    if (itemId)
        parame.insert(QStringLiteral("itemId"), JsonValue(*itemId));
    const QString path = CommonDao::encodedUrl(QStringLiteral("biz/change_log/r/list.ajax"), parame);
    // Rows may carry values the user may not see: the reply never goes to the log.
    HttpRequestOptions options;
    options.extra.insert(QStringLiteral("sensitiveLog"), true);
    HttpQuery query;
    auto request = _requests.dio().get(path, std::move(query), std::move(options));
    const HttpResponse response = co_await std::move(request);
    std::optional<JsonObject> body;
    if (const JsonObject* map = response.statusCode == 200 ? response.data.asObject() : nullptr)
        body = *map;
    const JsonValue& success = body ? body->value(u"success") : JsonValue::null();
    if (!body || (success.isBool() && !success.toBool()))
        throw StateError(QStringLiteral("变更记录加载失败"));
    Logs logs;
    const JsonValue& rows = body->value(u"rows");
    if (rows.isNull())
        co_return logs;
    for (const JsonValue& row : rows.toArray()) {
        auto log = std::make_shared<ChangeLogVo>(ChangeLogVo::fromJson(row));
        log->itemScope = itemId;
        logs.push_back(std::move(log));
    }
    co_return logs;
}

QCoro::Task<ChangeLogDao::Logs> ChangeLogDao::allocation(QString id) const {
    return load(QStringLiteral("allocation"), std::move(id));
}

QCoro::Task<ChangeLogDao::Logs> ChangeLogDao::order(QString id) const {
    return load(QStringLiteral("order"), std::move(id));
}

QCoro::Task<ChangeLogDao::Logs> ChangeLogDao::processing(QString id) const {
    return load(QStringLiteral("process_feedback"), std::move(id));
}

QCoro::Task<ChangeLogDao::Logs> ChangeLogDao::node(QString itemId, std::optional<QString> nodeId) const {
    return load(QStringLiteral("node"), std::move(nodeId), std::move(itemId));
}

QFuture<std::optional<QString>> ChangeLogDao::reference(const std::shared_ptr<ChangeLogVo>& log,
                                                        bool oldValue) {
    std::erase_if(_references, [](const Reference& r) { return r.log.expired(); });
    for (const Reference& r : _references) {
        if (r.oldValue == oldValue && r.log.lock() == log)
            return r.name;
    }
    JsonObject parame{{QStringLiteral("logId"), log->id ? JsonValue(*log->id) : JsonValue()},
                      {QStringLiteral("oldValue"), JsonValue(oldValue ? "true" : "false")}};
    if (log->itemScope)
        parame.insert(QStringLiteral("itemId"), JsonValue(*log->itemScope));
    QFuture<std::optional<QString>> name = shareTask(changeLogDaoReference(
        _requests, CommonDao::encodedUrl(QStringLiteral("biz/change_log/r/reference.ajax"), parame)));
    _references.push_back({log, oldValue, name});
    return name;
}
