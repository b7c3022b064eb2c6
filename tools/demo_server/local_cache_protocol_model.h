#pragma once

#include "services/local_cache/local_cache_api.h"
#include "utils/json_value.h"

#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <optional>

class FakeMesServer;
struct RecordedRequest;

// The server side of the local-cache protocol, shared by the demo server and the tests:
// per source a log of changes with rising revisions, the active records of every
// namespace and the last payload of every record ever seen, answered as the protocol's
// JSON bodies. Page sizes are the server's choice; tokens carry the run's target and
// offset. Safe to call from the fixture server's thread.
class LocalCacheProtocolModel {
public:
    explicit LocalCacheProtocolModel(qint64 tenantId = 0) : _tenantId(tenantId) {}
    virtual ~LocalCacheProtocolModel() = default;

    // Data changes; each takes the next revision of the namespace's source. The record's
    // id is the payload's "id".
    qint64 upsert(const QString& ns, const JsonObject& payload);
    qint64 evict(const QString& ns, const QString& id);
    // A record the server no longer lists but still resolves by its payload.
    void keepHistory(const QString& ns, const JsonObject& payload);

    qint64 current(LocalCacheSource source) const;
    void setMinAvailable(LocalCacheSource source, qint64 revision);
    // Heads answer this revision instead of the real one (e.g. a negative one).
    void overrideHeadRevision(LocalCacheSource source, std::optional<qint64> revision);
    // The change pages' safe cursor stays at most here (a server that holds back).
    void holdSafeCursorAt(LocalCacheSource source, std::optional<qint64> revision);

    int changesPageSize = 100;
    int snapshotPageSize = 100;
    qint64 protocolVersion = 1;

    JsonValue capabilityJson() const;
    JsonValue headJson(LocalCacheSource source) const;
    // Throws LocalCacheResetRequired for a cursor older than the oldest kept change.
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
};

// The model that answers a request for a source; null answers 400 "TENANT_REQUIRED".
using LocalCacheModelLookup =
    std::function<const LocalCacheProtocolModel*(const RecordedRequest& request, LocalCacheSource source)>;

// The protocol's HTTP routes ("local-cache/r/…") over the models the lookup names.
void installLocalCacheRoutes(FakeMesServer& server, LocalCacheModelLookup modelFor);
