// Preparing a tenant and repairing it: the coordinator's operations that decide between
// loading the stored generation and rebuilding it, and that let both lanes catch up.
#include "services/local_cache/local_cache_sync_coordinator.h"

#include <QCoroFuture>

namespace {

StateError localCacheTenantPreparationStale() {
    return StateError(QStringLiteral("Stale Local-cache tenant context"));
}

// The first reason that holds, in the order of the reasons; none when the stored data
// can be continued.
std::optional<LocalCacheResetReason> localCacheTenantPreparationReason(
    const std::optional<LocalCacheState>& state, const LocalCacheCursorPair& cursors,
    const LocalCacheHead& master, const LocalCacheHead& tenant) {
    using R = LocalCacheResetReason;
    if (!state)
        return R::missingState;
    if (state->activeGeneration <= 0)
        return R::missingGeneration;
    if (state->schemaVersion != 1)
        return R::schemaMismatch;
    if (cursors.master < master.minAvailableRevision)
        return R::masterCursorExpired;
    if (cursors.master > master.currentRevision)
        return R::masterCursorAhead;
    if (cursors.tenant < tenant.minAvailableRevision)
        return R::tenantCursorExpired;
    if (cursors.tenant > tenant.currentRevision)
        return R::tenantCursorAhead;
    return std::nullopt;
}

}  // namespace

QCoro::Task<> LocalCacheSyncCoordinator::prepareTenant(qint64 tenantId) {
    QPointer<LocalCacheSyncCoordinator> self(this);
    const LocalCacheProjectionContext context = beginContext(tenantId);
    setStatus(LocalCacheSyncPhase::checkingCapability, context);
    std::exception_ptr failure;
    try {
        co_await prepareContext(context);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    if (self)
        setStatus(LocalCacheSyncPhase::failed, context, failure);
    std::rethrow_exception(failure);
}

QCoro::Task<> LocalCacheSyncCoordinator::prepareContext(LocalCacheProjectionContext context) {
    QPointer<LocalCacheSyncCoordinator> self(this);
    const LocalCacheCapability capability =
        co_await runStage(context, std::nullopt, LocalCacheSyncStage::capabilityApi, _api.capability());
    requireCurrent(context);
    if (capability.protocolVersion != 1)
        throw LocalCacheBackendIncompatible(QStringLiteral("Unsupported Local-cache protocol ") +
                                            QString::number(capability.protocolVersion));
    LocalCacheNamespaceCatalog::validateServerContract(capability.namespaces, capability.schemaVersion);

    bool resetDemanded = false;
    try {
        co_await prepareCurrentContext(context, std::nullopt);
    } catch (const LocalCacheResetRequired&) {
        resetDemanded = true;
    }
    if (!resetDemanded)
        co_return;
    if (!self || !isCurrent(context))
        throw localCacheTenantPreparationStale();
    // One retry with a rebuild at fresh heads; a second demand fails the preparation.
    co_await prepareCurrentContext(context, LocalCacheResetReason::serverRequired);
}

QCoro::Task<> LocalCacheSyncCoordinator::prepareCurrentContext(LocalCacheProjectionContext context,
                                                               std::optional<LocalCacheResetReason> reason) {
    QPointer<LocalCacheSyncCoordinator> self(this);
    const HeadPair heads = co_await loadHeads(context);
    const std::optional<LocalCacheState> state = co_await runStage(
        context, std::nullopt, LocalCacheSyncStage::databaseRead, _database.readState(context.tenantId()));
    const LocalCacheCursorPair cursors =
        co_await runStage(context, std::nullopt, LocalCacheSyncStage::databaseRead,
                          _database.readCursorPair(context.tenantId()));
    requireCurrent(context);

    if (!reason)
        reason = localCacheTenantPreparationReason(state, cursors, heads.master, heads.tenant);
    if (!reason) {
        setStatus(LocalCacheSyncPhase::loadingSnapshot, context);
        co_await loadProjection(context, nullptr);
        if (!self)
            throw localCacheTenantPreparationStale();
        recordProjectedCursors(context, cursors);
    } else {
        co_await rebuild(context, heads, *reason, cursors, true);
        if (!self)
            throw localCacheTenantPreparationStale();
    }

    setStatus(LocalCacheSyncPhase::catchingUp, context);
    co_await waitForBothLanes(context, heads.master.currentRevision, heads.tenant.currentRevision);
    if (!self)
        throw localCacheTenantPreparationStale();
    requireCurrent(context);
    LocalCacheCursorPair reached = co_await _database.readCursorPair(context.tenantId());
    if (!self)
        throw localCacheTenantPreparationStale();
    const bool caughtUp = reached.master >= heads.master.currentRevision &&
                          reached.tenant >= heads.tenant.currentRevision &&
                          !lane(LocalCacheSource::master).pending && !lane(LocalCacheSource::tenant).pending;
    if (!caughtUp) {
        // A wake arrived after a drain ended, or a lane is still short of its head.
        co_await waitForBothLanes(context, 0, 0);
        if (!self)
            throw localCacheTenantPreparationStale();
        requireCurrent(context);
        reached = co_await _database.readCursorPair(context.tenantId());
        if (!self)
            throw localCacheTenantPreparationStale();
    }
    requireCurrent(context);
    recordProjectedCursors(context, reached);
    setStatus(LocalCacheSyncPhase::ready, context);
}

QCoro::Task<LocalCacheSyncCoordinator::HeadPair> LocalCacheSyncCoordinator::loadHeads(
    LocalCacheProjectionContext context) {
    QPointer<LocalCacheSyncCoordinator> self(this);
    // Both requests are under way before either is awaited.
    QCoro::Task<LocalCacheHead> masterRequest =
        runStage(context, std::optional<LocalCacheSource>(LocalCacheSource::master),
                 LocalCacheSyncStage::headApi, _api.head(LocalCacheSource::master));
    QCoro::Task<LocalCacheHead> tenantRequest =
        runStage(context, std::optional<LocalCacheSource>(LocalCacheSource::tenant),
                 LocalCacheSyncStage::headApi, _api.head(LocalCacheSource::tenant));
    std::exception_ptr first;
    std::optional<LocalCacheHead> master;
    std::optional<LocalCacheHead> tenant;
    try {
        master = co_await std::move(masterRequest);
    } catch (...) {
        first = std::current_exception();
    }
    try {
        tenant = co_await std::move(tenantRequest);
    } catch (...) {
        if (!first)
            first = std::current_exception();
    }
    if (first)
        std::rethrow_exception(first);
    if (!self)
        throw localCacheTenantPreparationStale();
    requireCurrent(context);
    if (master->source != LocalCacheSource::master || tenant->source != LocalCacheSource::tenant)
        throw StateError(QStringLiteral("Local-cache Head source mismatch"));
    co_return HeadPair{*master, *tenant};
}

QCoro::Task<> LocalCacheSyncCoordinator::repairActiveTenant(std::function<QCoro::Task<>()> callback,
                                                            LocalCacheResetReason reason) {
    QPointer<LocalCacheSyncCoordinator> self(this);
    if (!_isActive || !_currentContext)
        throw StateError(QStringLiteral("No active tenant to repair"));
    const LocalCacheProjectionContext context = *_currentContext;
    const HeadPair heads = co_await loadHeads(context);
    const LocalCacheCursorPair cursors =
        co_await runStage(context, std::nullopt, LocalCacheSyncStage::databaseRead,
                          _database.readCursorPair(context.tenantId()));
    co_await rebuild(context, heads, reason, cursors, false);
    if (!self)
        throw localCacheTenantPreparationStale();
    co_await waitForBothLanes(context, 0, 0);
    if (!self)
        throw localCacheTenantPreparationStale();
    requireCurrent(context);
    setStatus(LocalCacheSyncPhase::leaving, context);
    if (callback)
        co_await callback();
    if (!self)
        co_return;
    stop();
}
