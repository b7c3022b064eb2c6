// Download rounds: one lane from its stored cursor up to the target revision the server
// names, page by page: check, stage, merge up to the safe cursor, project.
#include "services/local_cache/local_cache_sync_coordinator.h"

#include "services/local_cache/local_cache_projection_target.h"

namespace {

StateError localCacheRoundStale() {
    return StateError(QStringLiteral("Stale Local-cache tenant context"));
}

StateError localCacheRoundInvalidPage() {
    return StateError(QStringLiteral("Invalid Local-cache incremental page"));
}

// A rebuilt generation was activated while the round ran: its activation dropped the
// stage and reset the cursors, so the round starts again from the new stored cursor.
class LocalCacheRoundOutdated : public std::exception {};

constexpr int localCacheRoundMaxOutdatedRestarts = 3;

}  // namespace

QCoro::Task<> LocalCacheSyncCoordinator::downloadRound(LocalCacheSource source,
                                                       LocalCacheProjectionContext context) {
    QPointer<LocalCacheSyncCoordinator> self(this);
    bool tokenRefused = false;
    for (int outdated = 0;;) {
        bool invalidToken = false;
        bool restart = false;
        try {
            co_await downloadRoundOnce(source, context);
        } catch (const LocalCacheInvalidPageToken&) {
            invalidToken = true;
        } catch (const LocalCacheRoundOutdated&) {
            restart = true;
        }
        if (!invalidToken && !restart)
            co_return;
        if (!self || !isCurrent(context))
            throw localCacheRoundStale();
        if (invalidToken) {
            // One restart from the stored cursor; a second refused token fails the round.
            if (tokenRefused)
                throw LocalCacheInvalidPageToken();
            tokenRefused = true;
        } else if (++outdated > localCacheRoundMaxOutdatedRestarts) {
            throw StateError(QStringLiteral("Local-cache generation keeps changing during a round"));
        }
    }
}

QCoro::Task<> LocalCacheSyncCoordinator::downloadRoundOnce(LocalCacheSource source,
                                                           LocalCacheProjectionContext context) {
    QPointer<LocalCacheSyncCoordinator> self(this);
    const std::optional<LocalCacheSource> lane(source);
    Accumulator acc;
    const quint64 activationsAtStart = _activations;
    const LocalCacheCursorPair stored =
        co_await runStage(context, lane, LocalCacheSyncStage::databaseRead,
                          _database.readCursorPair(context.tenantId()), &acc.sqliteTime);
    const qint64 startCursor = stored.of(source);
    std::optional<QString> pageToken;
    std::optional<qint64> target;
    qint64 lastSafeCursor = startCursor;
    for (;;) {
        LocalCacheChangePage page =
            co_await runStage(context, lane, LocalCacheSyncStage::changesApi,
                              _api.changes(source, startCursor, pageToken), &acc.apiTime);
        if (!self)
            throw localCacheRoundStale();
        requireCurrent(context);
        if (!target)
            target = page.targetRevision;
        if (page.source != source || page.targetRevision != *target || page.safeCursor < startCursor ||
            page.safeCursor > page.targetRevision)
            throw localCacheRoundInvalidPage();
        for (const LocalCacheStageEntry& change : std::as_const(page.changes)) {
            const LocalCacheNamespaceDefinition& definition =
                LocalCacheNamespaceCatalog::require(change.namespace_);
            if (definition.source() != source)
                throw StateError(QStringLiteral("Local-cache change has the wrong source: ") +
                                 change.namespace_);
        }
        if (_activations != activationsAtStart)
            throw LocalCacheRoundOutdated();
        co_await runStage(context, lane, LocalCacheSyncStage::databaseStage,
                          _database.stageIncrementalPage(page.changes, source, context.tenantId()),
                          &acc.sqliteTime);
        if (!self)
            throw localCacheRoundStale();
        requireCurrent(context);
        if (_activations != activationsAtStart)
            throw LocalCacheRoundOutdated();
        const LocalCacheAppliedBatch batch = co_await runStage(
            context, lane, LocalCacheSyncStage::databaseMerge,
            _database.mergeSafeCursor(page.safeCursor, source, context.tenantId()), &acc.sqliteTime);
        if (!self)
            throw localCacheRoundStale();
        requireCurrent(context);

        bool applied = true;
        try {
            runSyncStage(
                context, lane, LocalCacheSyncStage::projectionApply, [&] { applyBatch(context, batch); },
                &acc.projectionTime);
        } catch (...) {
            applied = false;
        }
        if (!applied) {
            // The database already holds the merged data: reload every dictionary from it.
            Telemetry reload{};
            co_await loadProjection(context, &reload);
            if (!self)
                throw localCacheRoundStale();
            for (const Accumulator& part : reload) {
                acc.sqliteTime += part.sqliteTime;
                acc.projectionTime += part.projectionTime;
            }
        }
        recordProjectedCursor(context, source, page.safeCursor);
        ++acc.pages;
        acc.objects += page.changes.size();
        lastSafeCursor = page.safeCursor;
        if (!page.nextPageToken)
            break;
        pageToken = page.nextPageToken;
    }
    LocalCacheSyncMeasurement measurement{LocalCacheSyncOperation::incremental, source};
    measurement.tenantId = context.tenantId();
    measurement.pages = acc.pages;
    measurement.objects = acc.objects;
    measurement.startCursor = startCursor;
    measurement.endCursor = lastSafeCursor;
    measurement.targetRevision = target.value_or(startCursor);
    measurement.apiTime = acc.apiTime;
    measurement.sqliteTime = acc.sqliteTime;
    measurement.projectionTime = acc.projectionTime;
    _observer.completed(measurement);
}

void LocalCacheSyncCoordinator::applyBatch(const LocalCacheProjectionContext& context,
                                           const LocalCacheAppliedBatch& batch) {
    QStringList namespaces;
    for (const auto& [ns, records] : batch.upserts)
        namespaces.append(ns);
    for (const auto& [ns, ids] : batch.evictions) {
        if (!namespaces.contains(ns))
            namespaces.append(ns);
    }
    for (const QString& ns : std::as_const(namespaces)) {
        LocalCacheProjectionTarget* dictionary = _dictionaries.value(ns);
        if (!dictionary)
            throw StateError(QStringLiteral("Missing LocalBLoC projection: ") + ns);
        // No wait lies between this comparison and the dictionary's change.
        const std::optional<LocalCacheProjectionContext> current = currentProjectionContext();
        if (!current)
            continue;
        const QStringList* evicted = batch.evictionsOf(ns);
        const QList<LocalCacheRecord>* upserts = batch.upsertsOf(ns);
        dictionary->applyBatch(current, context, evicted ? *evicted : QStringList(),
                               upserts ? *upserts : LocalCacheProjectionTarget::RecordList());
    }
}

void LocalCacheSyncCoordinator::recordProjectedCursor(const LocalCacheProjectionContext& context,
                                                      LocalCacheSource source, qint64 cursor) {
    requireCurrent(context);
    // Until the preparation has loaded the dictionaries it records the whole pair itself.
    if (!_projectedCursors)
        return;
    if (source == LocalCacheSource::master)
        _projectedCursors->master = cursor;
    else
        _projectedCursors->tenant = cursor;
}
