#include "services/local_cache/local_cache_sync_observer.h"

#include "utils/json_value.h"
#include "utils/json_writer.h"
#include "utils/log_util.h"

const EnumTable<LocalCacheSyncOperation>& localCacheSyncOperations() {
    static const EnumTable<LocalCacheSyncOperation> table{
        {LocalCacheSyncOperation::incremental, QStringLiteral("incremental"), 0, {}},
        {LocalCacheSyncOperation::full, QStringLiteral("full"), 1, {}},
    };
    return table;
}

const EnumTable<LocalCacheSyncStage>& localCacheSyncStages() {
    using S = LocalCacheSyncStage;
    static const EnumTable<LocalCacheSyncStage> table{
        {S::capabilityApi, QStringLiteral("capabilityApi"), 0, {}},
        {S::headApi, QStringLiteral("headApi"), 1, {}},
        {S::changesApi, QStringLiteral("changesApi"), 2, {}},
        {S::snapshotApi, QStringLiteral("snapshotApi"), 3, {}},
        {S::databaseRead, QStringLiteral("databaseRead"), 4, {}},
        {S::databaseStage, QStringLiteral("databaseStage"), 5, {}},
        {S::databaseMerge, QStringLiteral("databaseMerge"), 6, {}},
        {S::databaseFullWrite, QStringLiteral("databaseFullWrite"), 7, {}},
        {S::databaseActivation, QStringLiteral("databaseActivation"), 8, {}},
        {S::projectionLoad, QStringLiteral("projectionLoad"), 9, {}},
        {S::projectionApply, QStringLiteral("projectionApply"), 10, {}},
    };
    return table;
}

const EnumTable<LocalCacheResetReason>& localCacheResetReasons() {
    using R = LocalCacheResetReason;
    static const EnumTable<LocalCacheResetReason> table{
        {R::missingState, QStringLiteral("missingState"), 0, {}},
        {R::missingGeneration, QStringLiteral("missingGeneration"), 1, {}},
        {R::schemaMismatch, QStringLiteral("schemaMismatch"), 2, {}},
        {R::masterCursorExpired, QStringLiteral("masterCursorExpired"), 3, {}},
        {R::masterCursorAhead, QStringLiteral("masterCursorAhead"), 4, {}},
        {R::tenantCursorExpired, QStringLiteral("tenantCursorExpired"), 5, {}},
        {R::tenantCursorAhead, QStringLiteral("tenantCursorAhead"), 6, {}},
        {R::serverRequired, QStringLiteral("serverRequired"), 7, {}},
        {R::manualRepair, QStringLiteral("manualRepair"), 8, {}},
    };
    return table;
}

namespace {

// Whole milliseconds, the remainder dropped.
qint64 localCacheObserverMs(std::chrono::microseconds duration) {
    return duration.count() / 1000;
}

}  // namespace

LoggingLocalCacheSyncObserver::LoggingLocalCacheSyncObserver()
    : LoggingLocalCacheSyncObserver([](const QString& line) { LogUtil::debugOutput(line); }) {}

LoggingLocalCacheSyncObserver::LoggingLocalCacheSyncObserver(Log log) : _log(std::move(log)) {
    _incrementalCounts = {{LocalCacheSource::master, 0}, {LocalCacheSource::tenant, 0}};
    _fullCounts = {{LocalCacheSource::master, 0}, {LocalCacheSource::tenant, 0}};
}

void LoggingLocalCacheSyncObserver::completed(const LocalCacheSyncMeasurement& m) {
    auto& counts = m.operation == LocalCacheSyncOperation::incremental ? _incrementalCounts : _fullCounts;
    const qint64 count = ++counts[m.source];
    JsonObject line;
    line.appendUnique(QStringLiteral("event"), QStringLiteral("local_cache_sync"));
    line.appendUnique(QStringLiteral("outcome"), QStringLiteral("success"));
    line.appendUnique(QStringLiteral("operation"), localCacheSyncOperations().name(m.operation));
    line.appendUnique(QStringLiteral("source"), localCacheSources().name(m.source));
    line.appendUnique(QStringLiteral("tenantId"), m.tenantId);
    line.appendUnique(QStringLiteral("count"), count);
    line.appendUnique(QStringLiteral("pages"), m.pages);
    line.appendUnique(QStringLiteral("objects"), m.objects);
    line.appendUnique(QStringLiteral("startCursor"), m.startCursor);
    line.appendUnique(QStringLiteral("endCursor"), m.endCursor);
    line.appendUnique(QStringLiteral("targetRevision"), m.targetRevision);
    line.appendUnique(QStringLiteral("lag"),
                      m.endCursor < m.targetRevision ? m.targetRevision - m.endCursor : qint64(0));
    line.appendUnique(QStringLiteral("apiMs"), localCacheObserverMs(m.apiTime));
    line.appendUnique(QStringLiteral("sqliteMs"), localCacheObserverMs(m.sqliteTime));
    line.appendUnique(QStringLiteral("projectionMs"), localCacheObserverMs(m.projectionTime));
    write(line);
}

void LoggingLocalCacheSyncObserver::failed(const LocalCacheSyncFailure& f) {
    const qint64 count = ++_failureCount;
    JsonObject line;
    line.appendUnique(QStringLiteral("event"), QStringLiteral("local_cache_sync"));
    line.appendUnique(QStringLiteral("outcome"), QStringLiteral("failure"));
    line.appendUnique(QStringLiteral("tenantId"), f.tenantId);
    if (f.source)
        line.appendUnique(QStringLiteral("source"), localCacheSources().name(*f.source));
    line.appendUnique(QStringLiteral("stage"), localCacheSyncStages().name(f.stage));
    line.appendUnique(QStringLiteral("errorType"), f.errorType);
    line.appendUnique(QStringLiteral("elapsedMs"), localCacheObserverMs(f.elapsed));
    line.appendUnique(QStringLiteral("count"), count);
    write(line);
}

void LoggingLocalCacheSyncObserver::reset(LocalCacheResetReason reason, qint64 tenantId) {
    const qint64 count = ++_resetCounts[reason];
    JsonObject line;
    line.appendUnique(QStringLiteral("event"), QStringLiteral("local_cache_reset"));
    line.appendUnique(QStringLiteral("tenantId"), tenantId);
    line.appendUnique(QStringLiteral("reason"), localCacheResetReasons().name(reason));
    line.appendUnique(QStringLiteral("count"), count);
    write(line);
}

void LoggingLocalCacheSyncObserver::write(const JsonObject& line) {
    if (!_log)
        return;
    try {
        _log(JsonWriter::write(line));
    } catch (...) {
        // An observer never fails its caller.
    }
}
