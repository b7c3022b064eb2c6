#include "dao/safety_stock_dao.h"

#include "dao/app_dio.h"
#include "dao/http_exception.h"

namespace {

const QString safetyStockDaoOutcomeHeader = QStringLiteral("X-MES-Write-Outcome");

std::optional<QString> safetyStockDaoMessage(const JsonValue& body) {
    const JsonValue& message = body[u"message"];
    if (message.isNull())
        return std::nullopt;
    if (const QString* text = message.asString())
        return *text;
    if (const JsonNumber* number = message.asNumber())
        return number->text();
    return std::nullopt;
}

std::optional<QString> safetyStockDaoOutcome(const HttpResponse& response) {
    const QString value = response.header(safetyStockDaoOutcomeHeader);
    return value.isNull() ? std::nullopt : std::optional<QString>(value);
}

// A result proves the write when it names the request and holds at least one state.
bool safetyStockDaoProves(const SafetyStockResultVo& result, const QString& requestKey) {
    return result.requestKey == requestKey && result.rows && !result.rows->empty();
}

}  // namespace

JsonValue SafetyStockDao::checked(const JsonValue& body) {
    const JsonValue& success = body[u"success"];
    if (!body.isNull() && !(success.isBool() && !success.toBool()))
        return body;
    throw SafetyStockRejected(safetyStockDaoMessage(body).value_or(QStringLiteral("接口未返回有效结果")));
}

QString SafetyStockDao::savePath(bool batch, bool end) {
    const QString name = end     ? QStringLiteral("end")
                         : batch ? QStringLiteral("save_products")
                                 : QStringLiteral("save");
    return QStringLiteral("qum/safety_stock/w/") + name + QStringLiteral(".do");
}

QCoro::Task<SafetyStockVo> SafetyStockDao::load(QString nodeId) const {
    const QString path = QStringLiteral("qum/safety_stock/r/load.ajax");
    HttpQuery query{{QStringLiteral("nodeId"), JsonValue(nodeId)}};
    const HttpResponse response = co_await _dio.get(path, std::move(query));
    co_return SafetyStockVo::fromJson(checked(response.data));
}

QCoro::Task<JsonValue> SafetyStockDao::history(QString nodeId, qint64 begin) const {
    JsonObject body{{QStringLiteral("recordKind"), JsonValue("ROUND")},
                    {QStringLiteral("simple#nodeId"), JsonValue(nodeId)},
                    {QStringLiteral("begin"), JsonValue(begin)},
                    {QStringLiteral("pageSize"), JsonValue(20)},
                    {QStringLiteral("sortProp"), JsonValue("id")},
                    {QStringLiteral("sortType"), JsonValue("desc")}};
    const QString path = QStringLiteral("qum/safety_stock/r/list.ajax");
    const HttpResponse response = co_await _dio.post(path, JsonValue(std::move(body)));
    co_return checked(response.data);
}

SafetyStockResultVo SafetyStockDao::readSaveReply(const JsonValue& body, int status,
                                                  const std::optional<QString>& outcome,
                                                  const QString& requestKey) const {
    if (const auto failure = _classifier.classify(body, status, outcome);
        failure && failure->confirmedNotWritten)
        throw SafetyStockRejected(safetyStockDaoMessage(body).value_or(failure->message));
    const JsonValue& success = body[u"success"];
    if (success.isBool() && success.toBool()) {
        if (!body[u"result"].isObject())
            throw StateError(QStringLiteral("保存回执不完整"));
        const SafetyStockResultVo result = SafetyStockResultVo::fromJson(body[u"result"]);
        if (!safetyStockDaoProves(result, requestKey))
            throw StateError(QStringLiteral("保存回执不完整"));
        return result;
    }
    throw StateError(safetyStockDaoMessage(body).value_or(QStringLiteral("保存未完成")));
}

QCoro::Task<SafetyStockResultVo> SafetyStockDao::save(JsonObject body, bool batch, bool end) const {
    const QString requestKey =
        body.value(u"requestKey").isString() ? body.value(u"requestKey").toString() : QString();
    std::optional<HttpResponse> response;
    std::exception_ptr failure;
    try {
        const QString path = savePath(batch, end);
        response = co_await _dio.post(path, JsonValue(std::move(body)));
    } catch (const HttpException& e) {
        // A refused reply may still say for certain that nothing was written.
        failure = std::current_exception();
        const std::optional<HttpResponse>& refused = e.response();
        const auto classified =
            _classifier.classify(refused ? refused->data : JsonValue(),
                                 refused ? std::optional<int>(refused->statusCode) : std::nullopt,
                                 refused ? safetyStockDaoOutcome(*refused) : std::nullopt);
        if (classified && classified->confirmedNotWritten)
            throw SafetyStockRejected(classified->message);
    }
    if (failure)
        std::rethrow_exception(failure);  // the outcome is unknown: the caller confirms with the same key
    co_return readSaveReply(response->data, response->statusCode, safetyStockDaoOutcome(*response),
                            requestKey);
}

QCoro::Task<std::optional<SafetyStockResultVo>> SafetyStockDao::confirm(QString requestKey) const {
    const QString path = QStringLiteral("qum/safety_stock/r/load_by_request.ajax");
    HttpQuery query{{QStringLiteral("requestKey"), JsonValue(requestKey)}};
    const HttpResponse response = co_await _dio.get(path, std::move(query));
    const JsonValue body = checked(response.data);
    if (body[u"status"] != JsonValue("found") || body[u"writeOutcome"] != JsonValue("committed"))
        co_return std::nullopt;
    if (!body[u"value"].isObject())
        throw StateError(QStringLiteral("原请求回执不完整"));
    const SafetyStockResultVo result = SafetyStockResultVo::fromJson(body[u"value"]);
    if (!safetyStockDaoProves(result, requestKey))
        throw StateError(QStringLiteral("原请求回执不完整"));
    co_return result;
}
