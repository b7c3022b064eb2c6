#pragma once

#include "dao/http_request.h"
#include "services/local_cache/local_cache_api.h"

class AppDio;

// The local-cache protocol over the app's one HTTP client: its base URL, headers (the
// tenant among them), cookies and interceptors. Replies are bare JSON objects.
class DioLocalCacheApi final : public LocalCacheApi {
public:
    explicit DioLocalCacheApi(AppDio& dio);

    QCoro::Task<LocalCacheCapability> capability() override;
    QCoro::Task<LocalCacheHead> head(LocalCacheSource source) override;
    QCoro::Task<LocalCacheChangePage> changes(LocalCacheSource source, qint64 afterCursor,
                                              std::optional<QString> pageToken) override;
    QCoro::Task<LocalCacheSnapshotPage> snapshot(LocalCacheSource source, qint64 baselineRevision,
                                                 QString namespace_,
                                                 std::optional<QString> pageToken) override;
    // Its URL, body and reply stay out of the log.
    QCoro::Task<QList<LocalCacheResolvedObject>> resolve(LocalCacheSource source, QString namespace_,
                                                         QStringList objectIds) override;

private:
    // A GET whose known paging failures become their own errors.
    QCoro::Task<JsonValue> pagedGet(QString path, HttpQuery query);

    AppDio& _dio;
};
