#include "services/local_cache/dio_local_cache_api.h"

#include "dao/app_dio.h"
#include "dao/http_exception.h"
#include "utils/errors.h"
#include "utils/json_reader.h"

namespace {

// A refused reply's body as JSON; null when it is none.
JsonValue dioLocalCacheApiBody(const QByteArray& bytes) {
    try {
        return JsonReader::parse(bytes);
    } catch (const FormatException&) {
        return JsonValue();
    }
}

}  // namespace

DioLocalCacheApi::DioLocalCacheApi(AppDio& dio) : _dio(dio) {}

QCoro::Task<LocalCacheCapability> DioLocalCacheApi::capability() {
    HttpQuery query;
    HttpRequestOptions options;
    const HttpResponse response = co_await _dio.get(LocalCacheProtocol::capabilityPath(), query, options);
    co_return LocalCacheProtocol::readCapability(response.data);
}

QCoro::Task<LocalCacheHead> DioLocalCacheApi::head(LocalCacheSource source) {
    HttpQuery query;
    HttpRequestOptions options;
    const HttpResponse response =
        co_await _dio.get(LocalCacheProtocol::sourcePath(source, "head"), query, options);
    co_return LocalCacheProtocol::readHead(response.data);
}

QCoro::Task<JsonValue> DioLocalCacheApi::pagedGet(QString path, HttpQuery query) {
    HttpRequestOptions options;
    HttpResponse response;
    try {
        response = co_await _dio.get(path, query, options);
    } catch (const HttpException& e) {
        if (e.response())
            LocalCacheProtocol::throwKnownPagingError(e.response()->statusCode, e.response()->data);
        throw;
    }
    co_return std::move(response.data);
}

QCoro::Task<LocalCacheChangePage> DioLocalCacheApi::changes(LocalCacheSource source, qint64 afterCursor,
                                                            std::optional<QString> pageToken) {
    HttpQuery query;
    query.append({QStringLiteral("afterCursor"), JsonValue(afterCursor)});
    if (pageToken)
        query.append({QStringLiteral("pageToken"), JsonValue(*pageToken)});
    const JsonValue body = co_await pagedGet(LocalCacheProtocol::sourcePath(source, "changes"), query);
    co_return LocalCacheProtocol::readChangePage(body);
}

QCoro::Task<LocalCacheSnapshotPage> DioLocalCacheApi::snapshot(LocalCacheSource source,
                                                               qint64 baselineRevision, QString namespace_,
                                                               std::optional<QString> pageToken) {
    HttpQuery query;
    query.append({QStringLiteral("namespace"), JsonValue(namespace_)});
    query.append({QStringLiteral("baselineRevision"), JsonValue(baselineRevision)});
    if (pageToken)
        query.append({QStringLiteral("pageToken"), JsonValue(*pageToken)});
    // The page is read here from its bytes, so that each payload keeps the text it came in.
    HttpRequestOptions options;
    options.responseType = HttpResponseType::bytes;
    HttpResponse response;
    try {
        response = co_await _dio.get(LocalCacheProtocol::sourcePath(source, "snapshot"), query, options);
    } catch (const HttpException& e) {
        if (e.response())
            LocalCacheProtocol::throwKnownPagingError(e.response()->statusCode,
                                                      dioLocalCacheApiBody(e.response()->bytes));
        throw;
    }
    std::vector<JsonSourceSpan> spans;
    JsonValue body;
    if (!response.bytes.trimmed().isEmpty()) {
        try {
            body = JsonReader::parse(response.bytes, LocalCacheProtocol::snapshotTextOptions(&spans));
        } catch (const FormatException&) {
            throw HttpException(HttpErrorKind::unknown, response.request,
                                QStringLiteral("The reply is not valid JSON"), response,
                                std::current_exception());
        }
    }
    co_return LocalCacheProtocol::readSnapshotPage(std::move(body), response.bytes, spans);
}

QCoro::Task<QList<LocalCacheResolvedObject>> DioLocalCacheApi::resolve(LocalCacheSource source,
                                                                       QString namespace_,
                                                                       QStringList objectIds) {
    JsonArray ids;
    ids.reserve(objectIds.size());
    for (const QString& id : std::as_const(objectIds))
        ids.append(id);
    HttpBody body =
        JsonValue(JsonObject{{QStringLiteral("namespace"), namespace_}, {QStringLiteral("objectIds"), ids}});
    HttpRequestOptions options;
    options.extra.insert(QStringLiteral("sensitiveLog"), true);
    const HttpResponse response =
        co_await _dio.post(LocalCacheProtocol::sourcePath(source, "resolve"), body, options);
    co_return LocalCacheProtocol::readResolved(response.data);
}
