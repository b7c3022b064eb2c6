#pragma once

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

// The server side of the local-cache protocol for tests: per source a log of changes
// with rising revisions and the active records of every namespace. It answers the
// client's calls directly (as a LocalCacheApi) or as JSON bodies (for the HTTP routes).
// Page sizes are the server's choice; tokens carry the run's target and offset.
class LocalCacheTestServer : public LocalCacheApi {
public:
    explicit LocalCacheTestServer(qint64 tenantId = 7);

    // Data changes; each takes the next revision of the namespace's source.
    qint64 upsert(const QString& ns, const QString& id, const QString& name = {});
    qint64 evict(const QString& ns, const QString& id);
    // One record in every namespace of the catalog, so each dictionary has something.
    void seedEveryNamespace();
    JsonObject payload(const QString& ns, const QString& id, const QString& name) const;

    qint64 current(LocalCacheSource source) const;
    void setMinAvailable(LocalCacheSource source, qint64 revision);
    // Heads answer this revision instead of the real one (e.g. a negative one).
    void overrideHeadRevision(LocalCacheSource source, std::optional<qint64> revision);
    // The change pages' safe cursor stays at most here (a server that holds back).
    void holdSafeCursorAt(LocalCacheSource source, std::optional<qint64> revision);

    int changesPageSize = 100;
    int snapshotPageSize = 100;
    qint64 protocolVersion = 1;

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

    // The same answers as JSON reply bodies.
    JsonValue capabilityJson() const;
    JsonValue headJson(LocalCacheSource source) const;
    JsonValue changesJson(LocalCacheSource source, qint64 afterCursor,
                          const std::optional<QString>& token) const;
    JsonValue snapshotJson(LocalCacheSource source, qint64 baseline, const QString& ns,
                           const std::optional<QString>& token) const;
    JsonValue resolveJson(const QString& ns, const QStringList& ids) const;

    qint64 tenantId() const { return _tenantId; }

private:
    struct Change {
        qint64 revision;
        QString ns;
        QString id;
        bool evict;
        JsonObject payload;
    };
    QCoro::Task<> enter(QString call);
    static int sourceIndex(LocalCacheSource source) { return source == LocalCacheSource::master ? 0 : 1; }

    mutable QMutex _mutex;
    qint64 _tenantId;
    qint64 _revision[2] = {0, 0};
    qint64 _minAvailable[2] = {0, 0};
    std::optional<qint64> _headOverride[2];
    std::optional<qint64> _safeHold[2];
    QList<Change> _log[2];
    QMap<QString, std::map<QString, JsonObject>> _records;  // ns -> id -> payload
    QMap<QString, JsonObject> _history;                     // "ns/id" -> last payload, also of evicted ones
    QStringList _calls;
    QList<std::pair<QString, std::shared_ptr<QPromise<void>>>> _gates;
};
