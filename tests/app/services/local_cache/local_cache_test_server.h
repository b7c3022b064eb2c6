#pragma once

#include "local_cache_protocol_model.h"
#include "services/local_cache/local_cache_api.h"
#include "utils/json_value.h"

#include <QFuture>
#include <QHash>
#include <QMap>
#include <QMutex>
#include <QPromise>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>

// The local-cache protocol model of the demo server, driven by the tests: records get
// default payloads, and the client's calls are answered directly (as a LocalCacheApi),
// logged, held at gates or replaced. The HTTP routes come from installLocalCacheRoutes.
class LocalCacheTestServer : public LocalCacheProtocolModel, public LocalCacheApi {
public:
    explicit LocalCacheTestServer(qint64 tenantId = 7) : LocalCacheProtocolModel(tenantId) {}

    // Data changes; each takes the next revision of the namespace's source.
    using LocalCacheProtocolModel::upsert;
    qint64 upsert(const QString& ns, const QString& id, const QString& name = {});
    // One record in every namespace of the catalog, so each dictionary has something.
    void seedEveryNamespace();
    JsonObject payload(const QString& ns, const QString& id, const QString& name) const;

    // Runs before every call with its description ("changes tenant after=3 token=-");
    // throwing fails the call.
    std::function<void(const QString& call)> beforeCall;
    // Answers a change or snapshot call in place of the model when it returns a body.
    std::function<std::optional<JsonValue>(const QString& call)> replyOverride;
    // Replaces the resolve answer when set.
    std::function<JsonValue(const QString& ns, const QStringList& ids)> resolveReply;
    // Holds the next call whose description starts with the prefix until the returned
    // promise is finished.
    std::shared_ptr<QPromise<void>> gate(const QString& callPrefix);

    QStringList calls() const;
    int countCalls(const QString& prefix) const;
    void clearCalls();

    // LocalCacheApi
    QCoro::Task<LocalCacheCapability> capability() override;
    QCoro::Task<LocalCacheHead> head(LocalCacheSource source) override;
    QCoro::Task<LocalCacheChangePage> changes(LocalCacheSource source, qint64 afterCursor,
                                              std::optional<QString> pageToken) override;
    QCoro::Task<LocalCacheSnapshotPage> snapshot(LocalCacheSource source, qint64 baselineRevision, QString ns,
                                                 std::optional<QString> pageToken) override;
    QCoro::Task<QList<LocalCacheResolvedObject>> resolve(LocalCacheSource source, QString ns,
                                                         QStringList objectIds) override;

private:
    QCoro::Task<> enter(QString call);

    mutable QMutex _callMutex;
    QStringList _calls;
    QList<std::pair<QString, std::shared_ptr<QPromise<void>>>> _gates;
};
