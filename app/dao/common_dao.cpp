#include "dao/common_dao.h"

#include "dao/app_dio.h"
#include "utils/errors.h"

namespace {

HttpQuery commonDaoQuery(const JsonObject& map) {
    HttpQuery query;
    for (const auto& [key, value] : map)
        query.append({key, value});
    return query;
}

std::optional<JsonArray> commonDaoListIn(const JsonObject& map) {
    const JsonValue& success = map.value(u"success");
    if (success.isBool() && !success.toBool()) {
        const JsonValue& message = map.value(u"message");
        if (message.isNull())
            throw StateError(QStringLiteral("接口返回失败"));
        throw StateError(message.isString() ? message.toString() : httpQueryValueText(message));
    }
    for (const char16_t* key : {u"result", u"data", u"dataList", u"rows", u"list"}) {
        const JsonValue& value = map.value(QStringView(key));
        if (const JsonArray* list = value.asArray())
            return *list;
        if (const JsonObject* inner = value.asObject()) {
            if (auto found = commonDaoListIn(*inner))
                return found;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<JsonArray> CommonDao::listResponseData(const JsonValue& body) {
    if (const JsonArray* list = body.asArray())
        return *list;
    if (const JsonObject* map = body.asObject())
        return commonDaoListIn(*map);
    return std::nullopt;
}

QString CommonDao::encodedUrl(const QString& path, const JsonObject& parame) {
    return httpAppendQuery(path, httpEncodeQuery(commonDaoQuery(parame)));
}

QCoro::Task<std::optional<JsonObject>> CommonDao::load(QString path) {
    const HttpResponse response = co_await AppDio::instance().get(std::move(path));
    if (response.statusCode != 200)
        co_return std::nullopt;
    if (const JsonObject* map = response.data.asObject())
        co_return *map;
    co_return std::nullopt;
}

QCoro::Task<CommonMessage> CommonDao::loadByUrl(QString path, bool silentError) {
    HttpRequestOptions options;
    if (silentError)
        options.extra.insert(QStringLiteral("silentError"), true);
    const HttpResponse response = co_await AppDio::instance().get(std::move(path), {}, std::move(options));
    co_return CommonMessage::fromJson(response.data);
}

QCoro::Task<std::optional<JsonArray>> CommonDao::loadList(QString path, JsonValue parame) {
    HttpBody body;
    if (!parame.isNull())
        body = std::move(parame);
    const HttpResponse response = co_await AppDio::instance().post(std::move(path), std::move(body));
    if (response.statusCode != 200)
        co_return std::nullopt;
    co_return listResponseData(response.data);
}

QCoro::Task<std::optional<JsonArray>> CommonDao::loadListByUrl(QString path, JsonObject parame) {
    const HttpResponse response = co_await AppDio::instance().post(encodedUrl(path, parame));
    if (response.statusCode != 200)
        co_return std::nullopt;
    co_return listResponseData(response.data);
}

QCoro::Task<CommonMessage> CommonDao::postByUrl(QString path, JsonObject parame) {
    const HttpResponse response = co_await AppDio::instance().post(encodedUrl(path, parame));
    co_return CommonMessage::fromJson(response.data);
}

QCoro::Task<CommonMessage> CommonDao::postByJson(QString path, JsonObject map) {
    const HttpResponse response =
        co_await AppDio::instance().post(std::move(path), JsonValue(std::move(map)));
    co_return CommonMessage::fromJson(response.data);
}

QCoro::Task<CommonMessage> CommonDao::doSave(QString path, JsonValue data) {
    const HttpResponse response = co_await AppDio::instance().post(std::move(path), std::move(data));
    co_return CommonMessage::fromJson(response.data);
}

namespace {

QCoro::Task<BasicLocalVoPtr> commonDaoInsert(QString path, QString ns, JsonValue record) {
    const CommonMessage saved = co_await CommonDao::doSave(std::move(path), std::move(record));
    if (!saved.success || saved.result.isNull())
        co_return BasicLocalVoPtr();
    co_return BasicLocalVo::fromJsonByNamespace(ns, saved.result);
}

}  // namespace

QCoro::Task<BasicLocalVoPtr> CommonDao::insertBasicVo(QString path, QString ns, const BasicLocalVo& record) {
    // The record is written now, so the caller need not keep it alive while the call runs.
    return commonDaoInsert(std::move(path), std::move(ns), record.toJson());
}
