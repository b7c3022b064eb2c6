#include "dao/dao_requests.h"

#include "dao/app_dio.h"
#include "dao/common_dao.h"
#include "dao/http_exception.h"

QCoro::Task<std::optional<JsonObject>> DaoRequests::load(QString path) const {
    const HttpResponse response = co_await _dio.get(std::move(path));
    if (response.statusCode != 200)
        co_return std::nullopt;
    if (const JsonObject* map = response.data.asObject())
        co_return *map;
    co_return std::nullopt;
}

QCoro::Task<std::optional<JsonArray>> DaoRequests::loadList(QString path, JsonValue parame) const {
    HttpBody body;
    if (!parame.isNull())
        body = std::move(parame);
    const HttpResponse response = co_await _dio.post(std::move(path), std::move(body));
    if (response.statusCode != 200)
        co_return std::nullopt;
    co_return CommonDao::listResponseData(response.data);
}

QCoro::Task<std::optional<JsonArray>> DaoRequests::loadListByUrl(QString path, JsonObject parame) const {
    const HttpResponse response = co_await _dio.post(CommonDao::encodedUrl(path, parame));
    if (response.statusCode != 200)
        co_return std::nullopt;
    co_return CommonDao::listResponseData(response.data);
}

QCoro::Task<CommonMessage> DaoRequests::postByUrl(QString path, JsonObject parame) const {
    const HttpResponse response = co_await _dio.post(CommonDao::encodedUrl(path, parame));
    co_return CommonMessage::fromJson(response.data);
}

QCoro::Task<CommonMessage> DaoRequests::doSave(QString path, JsonValue data) const {
    std::exception_ptr failure;
    try {
        const HttpResponse response = co_await _dio.post(std::move(path), std::move(data));
        co_return CommonMessage::fromJson(response.data);
    } catch (...) {
        failure = std::current_exception();
    }
    if (isRefusedReply(failure))
        co_return failedReply();
    std::rethrow_exception(failure);
}

CommonMessage DaoRequests::failedReply() {
    return CommonMessage(false, QStringLiteral("网络或系统错误"));
}

bool DaoRequests::isRefusedReply(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const HttpException& e) {
        return e.kind() == HttpErrorKind::badResponse && e.statusCode().value_or(0) >= 300;
    } catch (...) {
        return false;
    }
}
