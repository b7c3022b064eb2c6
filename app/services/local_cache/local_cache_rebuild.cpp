// Rebuilding a tenant from server snapshots into a new generation, and loading the
// dictionaries from the active generation.
#include "services/local_cache/local_cache_sync_coordinator.h"

#include "state/local_bloc.h"

namespace {

StateError localCacheRebuildStale() { return StateError(QStringLiteral("Stale Local-cache tenant context")); }

}  // namespace

QCoro::Task<> LocalCacheSyncCoordinator::rebuild(LocalCacheProjectionContext context, HeadPair heads,
                                                 LocalCacheResetReason reason, LocalCacheCursorPair storedCursors,
                                                 bool loadProjectionAfterActivation) {
    QPointer<LocalCacheSyncCoordinator> self(this);
    // Logged before any step, so a rebuild that fails has still been reported.
    _observer.reset(reason, context.tenantId());
    setStatus(LocalCacheSyncPhase::rebuilding, context);
    Telemetry telemetry{};
    std::chrono::microseconds openTime{0};
    std::chrono::microseconds activationTime{0};
    const qint64 generation =
        co_await runStage(context, std::nullopt, LocalCacheSyncStage::databaseFullWrite,
                          _database.beginFullGeneration(context.tenantId()), &openTime);
    if (!self)
        throw localCacheRebuildStale();

    for (const LocalCacheNamespaceDefinition& definition : LocalCacheNamespaceCatalog::definitions()) {
        requireCurrent(context);
        const LocalCacheSource source = definition.source();
        const std::optional<LocalCacheSource> lane(source);
        const qint64 baseline = heads.of(source).currentRevision;
        Accumulator& acc = telemetry[static_cast<size_t>(index(source))];
        std::optional<QString> pageToken;
        bool restarted = false;
        for (;;) {
            std::chrono::microseconds requestTime{0};
            std::optional<LocalCacheSnapshotPage> page;
            bool invalidToken = false;
            try {
                page = co_await runStage(context, lane, LocalCacheSyncStage::snapshotApi,
                                         _api.snapshot(source, baseline, definition.namespace_, pageToken),
                                         &requestTime);
            } catch (const LocalCacheInvalidPageToken&) {
                invalidToken = true;
            }
            if (!self)
                throw localCacheRebuildStale();
            if (invalidToken) {
                if (!isCurrent(context))
                    throw localCacheRebuildStale();
                if (restarted)
                    throw LocalCacheInvalidPageToken();
                // The namespace starts over from its first page; rewritten rows replace themselves.
                restarted = true;
                pageToken.reset();
                continue;
            }
            acc.apiTime += requestTime;
            if (page->source != source || page->namespace_ != definition.namespace_ ||
                page->baselineRevision != baseline)
                throw StateError(QStringLiteral("Local-cache snapshot contract mismatch"));
            co_await runStage(context, lane, LocalCacheSyncStage::databaseFullWrite,
                              _database.writeFullPage(generation, definition.namespace_, page->payloads,
                                                      context.tenantId()),
                              &acc.sqliteTime);
            if (!self)
                throw localCacheRebuildStale();
            ++acc.pages;
            acc.objects += page->payloads.size();
            if (!page->nextPageToken)
                break;
            pageToken = page->nextPageToken;
        }
    }

    const qint64 masterBaseline = heads.master.currentRevision;
    const qint64 tenantBaseline = heads.tenant.currentRevision;
    const HeadPair now = co_await loadHeads(context);
    if (!self)
        throw localCacheRebuildStale();
    // The changes since the baselines must still be downloadable, or the new generation
    // could never catch up.
    if (masterBaseline < now.master.minAvailableRevision || tenantBaseline < now.tenant.minAvailableRevision)
        throw LocalCacheResetRequired();
    co_await runStage(context, std::nullopt, LocalCacheSyncStage::databaseActivation,
                      _database.activateFullGeneration(generation, masterBaseline, tenantBaseline, context.tenantId()),
                      &activationTime);
    if (!self)
        throw localCacheRebuildStale();
    requireCurrent(context);
    if (loadProjectionAfterActivation) {
        co_await loadProjection(context, &telemetry);
        if (!self)
            throw localCacheRebuildStale();
        recordProjectedCursors(context, LocalCacheCursorPair{masterBaseline, tenantBaseline});
    }
    for (LocalCacheSource source : {LocalCacheSource::master, LocalCacheSource::tenant}) {
        Accumulator& acc = telemetry[static_cast<size_t>(index(source))];
        acc.sqliteTime += openTime + activationTime;
        const qint64 baseline = source == LocalCacheSource::master ? masterBaseline : tenantBaseline;
        LocalCacheSyncMeasurement measurement{LocalCacheSyncOperation::full, source};
        measurement.tenantId = context.tenantId();
        measurement.pages = acc.pages;
        measurement.objects = acc.objects;
        measurement.startCursor = storedCursors.of(source);
        measurement.endCursor = baseline;
        measurement.targetRevision = baseline;
        measurement.apiTime = acc.apiTime;
        measurement.sqliteTime = acc.sqliteTime;
        measurement.projectionTime = acc.projectionTime;
        _observer.completed(measurement);
    }
}

QCoro::Task<> LocalCacheSyncCoordinator::loadProjection(LocalCacheProjectionContext context, Telemetry* telemetry) {
    QPointer<LocalCacheSyncCoordinator> self(this);
    for (const LocalCacheNamespaceDefinition& definition : LocalCacheNamespaceCatalog::definitions()) {
        const LocalCacheSource source = definition.source();
        const std::optional<LocalCacheSource> lane(source);
        Accumulator* acc = telemetry ? &(*telemetry)[static_cast<size_t>(index(source))] : nullptr;
        // Payloads are decoded on the database's worker, in object-id order.
        const LocalCacheDatabase::DecodedPayloads decoded =
            co_await runStage(context, lane, LocalCacheSyncStage::databaseRead,
                              _database.readActiveRecords(context.tenantId(), definition.namespace_),
                              acc ? &acc->sqliteTime : nullptr);
        if (!self)
            throw localCacheRebuildStale();
        // From here to the dictionary's change there is no wait.
        requireCurrent(context);
        LocalBLoC* dictionary = _dictionaries.value(definition.namespace_);
        if (!dictionary)
            throw StateError(QStringLiteral("Missing LocalBLoC projection: ") + definition.namespace_);
        std::chrono::microseconds loadTime{0};
        runSyncStage(
            context, lane, LocalCacheSyncStage::projectionLoad,
            [&] { dictionary->loadTenantSnapshot(currentProjectionContext(), context, decoded.records); }, &loadTime);
        if (acc)
            acc->projectionTime += decoded.decodeTime + loadTime;
    }
}

void LocalCacheSyncCoordinator::recordProjectedCursors(const LocalCacheProjectionContext& context,
                                                       const LocalCacheCursorPair& cursors) {
    requireCurrent(context);
    _projectedCursors = cursors;
}
