#pragma once

#include "repository/local_cache/local_cache_namespace_catalog.h"
#include "utils/enum_table.h"

#include <QMap>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

class JsonObject;

enum class LocalCacheSyncOperation { incremental, full };

// The step of the sync that a failure report names.
enum class LocalCacheSyncStage {
    capabilityApi,
    headApi,
    changesApi,
    snapshotApi,
    databaseRead,
    databaseStage,
    databaseMerge,
    databaseFullWrite,
    databaseActivation,
    projectionLoad,
    projectionApply,
};

// Why a tenant's local data are rebuilt from snapshots.
enum class LocalCacheResetReason {
    missingState,
    missingGeneration,
    schemaMismatch,
    masterCursorExpired,
    masterCursorAhead,
    tenantCursorExpired,
    tenantCursorAhead,
    serverRequired,
    manualRepair,
};

const EnumTable<LocalCacheSyncOperation>& localCacheSyncOperations();
const EnumTable<LocalCacheSyncStage>& localCacheSyncStages();
const EnumTable<LocalCacheResetReason>& localCacheResetReasons();

// One completed download round, or one source of a rebuild.
struct LocalCacheSyncMeasurement {
    LocalCacheSyncOperation operation;
    LocalCacheSource source;
    qint64 tenantId = 0;
    qint64 pages = 0;
    qint64 objects = 0;
    qint64 startCursor = 0;
    qint64 endCursor = 0;
    qint64 targetRevision = 0;
    std::chrono::microseconds apiTime{0};
    std::chrono::microseconds sqliteTime{0};
    std::chrono::microseconds projectionTime{0};
};

// One failed step.
struct LocalCacheSyncFailure {
    qint64 tenantId = 0;
    std::optional<LocalCacheSource> source;
    LocalCacheSyncStage stage;
    QString errorType;
    std::chrono::microseconds elapsed{0};
};

// What the sync coordinator reports to. Implementations must not throw.
class LocalCacheSyncObserver {
public:
    virtual ~LocalCacheSyncObserver() = default;
    virtual void completed(const LocalCacheSyncMeasurement& measurement) = 0;
    virtual void failed(const LocalCacheSyncFailure& failure) = 0;
    virtual void reset(LocalCacheResetReason reason, qint64 tenantId) = 0;
};

// Counts the outcomes and writes one JSON line per event to the debug output.
class LoggingLocalCacheSyncObserver final : public LocalCacheSyncObserver {
public:
    using Log = std::function<void(const QString& line)>;

    // The sink is the debug-output function current at this moment.
    LoggingLocalCacheSyncObserver();
    explicit LoggingLocalCacheSyncObserver(Log log);

    void completed(const LocalCacheSyncMeasurement& measurement) override;
    void failed(const LocalCacheSyncFailure& failure) override;
    void reset(LocalCacheResetReason reason, qint64 tenantId) override;

    qint64 incrementalCount(LocalCacheSource source) const { return _incrementalCounts.value(source); }
    qint64 fullCount(LocalCacheSource source) const { return _fullCounts.value(source); }
    qint64 resetCount(LocalCacheResetReason reason) const { return _resetCounts.value(reason); }
    qint64 failureCount() const { return _failureCount; }

private:
    void write(const JsonObject& line);

    Log _log;
    QMap<LocalCacheSource, qint64> _incrementalCounts;
    QMap<LocalCacheSource, qint64> _fullCounts;
    QMap<LocalCacheResetReason, qint64> _resetCounts;
    qint64 _failureCount = 0;
};
