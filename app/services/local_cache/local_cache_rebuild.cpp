// Rebuilding a tenant from server snapshots into a new generation, and loading the
// dictionaries from the active generation.
#include "services/local_cache/local_cache_sync_coordinator.h"

#include "services/local_cache/local_cache_projection_target.h"
#include "utils/detached_task.h"

namespace {

StateError localCacheRebuildStale() {
    return StateError(QStringLiteral("Stale Local-cache tenant context"));
}

template <class T>
QCoro::Task<> localCacheRebuildDiscard(QCoro::Task<T> task, std::shared_ptr<std::chrono::microseconds> time) {
    Q_UNUSED(time);  // the step still adds its time there
    try {
        co_await std::move(task);
    } catch (...) {
        // The rebuild has already failed; the stage runner reported this step.
    }
}

// A step under way while the rebuild waits for another, with the time it takes.
template <class T>
struct LocalCacheRebuildStep {
    std::optional<QCoro::Task<T>> task;
    std::shared_ptr<std::chrono::microseconds> time = std::make_shared<std::chrono::microseconds>(0);

    LocalCacheRebuildStep() = default;
    LocalCacheRebuildStep(const LocalCacheRebuildStep&) = delete;
    LocalCacheRebuildStep& operator=(const LocalCacheRebuildStep&) = delete;
    // What is left when the rebuild fails is finished unseen.
    ~LocalCacheRebuildStep() {
        if (task)
            startDetached(localCacheRebuildDiscard(std::move(*task), time));
    }
    // A fresh time for the next step of this kind.
    std::chrono::microseconds* start() {
        time = std::make_shared<std::chrono::microseconds>(0);
        return time.get();
    }
    QCoro::Task<T> take() {
        QCoro::Task<T> out = std::move(*task);
        task.reset();
        return out;
    }
};

}  // namespace

QCoro::Task<> LocalCacheSyncCoordinator::rebuild(LocalCacheProjectionContext context, HeadPair heads,
                                                 LocalCacheResetReason reason,
                                                 LocalCacheCursorPair storedCursors,
                                                 bool loadProjectionAfterActivation) {
    QPointer<LocalCacheSyncCoordinator> self(this);
    // Logged before any step, so a rebuild that fails has still been reported.
    _observer.reset(reason, context.tenantId());
    setStatus(LocalCacheSyncPhase::rebuilding, context);
    Telemetry telemetry{};
    std::chrono::microseconds openTime{0};
    std::chrono::microseconds activationTime{0};
    const qint64 generation = co_await runStage(context, std::nullopt, LocalCacheSyncStage::databaseFullWrite,
                                                _database.beginFullGeneration(context.tenantId()), &openTime);
    if (!self)
        throw localCacheRebuildStale();

    // Requests go out one after another; the next page is requested while the last one
    // is still being written, so the network and the database work at the same time.
    LocalCacheRebuildStep<LocalCacheSnapshotPage> request;
    LocalCacheRebuildStep<void> write;
    Accumulator* writeAccumulator = nullptr;
    for (const LocalCacheNamespaceDefinition& definition : LocalCacheNamespaceCatalog::definitions()) {
        requireCurrent(context);
        const LocalCacheSource source = definition.source();
        const std::optional<LocalCacheSource> lane(source);
        const qint64 baseline = heads.of(source).currentRevision;
        Accumulator& acc = telemetry[static_cast<size_t>(index(source))];
        std::optional<QString> pageToken;
        bool restarted = false;
        for (;;) {
            request.task =
                runStage(context, lane, LocalCacheSyncStage::snapshotApi,
                         _api.snapshot(source, baseline, definition.namespace_, pageToken), request.start());
            if (write.task) {
                co_await write.take();
                if (!self)
                    throw localCacheRebuildStale();
                writeAccumulator->sqliteTime += *write.time;
            }
            std::optional<LocalCacheSnapshotPage> page;
            bool invalidToken = false;
            try {
                page = co_await request.take();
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
            acc.apiTime += *request.time;
            if (page->source != source || page->namespace_ != definition.namespace_ ||
                page->baselineRevision != baseline)
                throw StateError(QStringLiteral("Local-cache snapshot contract mismatch"));
            ++acc.pages;
            acc.objects += page->payloads.size();
            write.task =
                runStage(context, lane, LocalCacheSyncStage::databaseFullWrite,
                         _database.writeFullPage(generation, definition.namespace_, std::move(page->payloads),
                                                 context.tenantId(), std::move(page->payloadTexts)),
                         write.start());
            writeAccumulator = &acc;
            if (!page->nextPageToken)
                break;
            pageToken = page->nextPageToken;
        }
    }
    if (write.task) {
        co_await write.take();
        if (!self)
            throw localCacheRebuildStale();
        writeAccumulator->sqliteTime += *write.time;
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
    ++_activations;
    co_await runStage(
        context, std::nullopt, LocalCacheSyncStage::databaseActivation,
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

QCoro::Task<> LocalCacheSyncCoordinator::loadProjection(LocalCacheProjectionContext context,
                                                        Telemetry* telemetry) {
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
        LocalCacheProjectionTarget* dictionary = _dictionaries.value(definition.namespace_);
        if (!dictionary)
            throw StateError(QStringLiteral("Missing LocalBLoC projection: ") + definition.namespace_);
        std::chrono::microseconds loadTime{0};
        runSyncStage(
            context, lane, LocalCacheSyncStage::projectionLoad,
            [&] { dictionary->loadTenantSnapshot(currentProjectionContext(), context, decoded.records); },
            &loadTime);
        if (acc)
            acc->projectionTime += decoded.decodeTime + loadTime;
    }
}

void LocalCacheSyncCoordinator::recordProjectedCursors(const LocalCacheProjectionContext& context,
                                                       const LocalCacheCursorPair& cursors) {
    requireCurrent(context);
    _projectedCursors = cursors;
}
