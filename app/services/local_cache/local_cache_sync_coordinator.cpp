#include "services/local_cache/local_cache_sync_coordinator.h"

#include "services/local_cache/local_cache_projection_target.h"
#include "utils/app_clock.h"
#include "utils/detached_task.h"
#include "utils/log_util.h"

#include <QCoroFuture>

const EnumTable<LocalCacheSyncPhase>& localCacheSyncPhases() {
    using P = LocalCacheSyncPhase;
    static const EnumTable<LocalCacheSyncPhase> table{
        {P::idle, QStringLiteral("idle"), 0, {}},
        {P::checkingCapability, QStringLiteral("checkingCapability"), 1, {}},
        {P::loadingSnapshot, QStringLiteral("loadingSnapshot"), 2, {}},
        {P::rebuilding, QStringLiteral("rebuilding"), 3, {}},
        {P::catchingUp, QStringLiteral("catchingUp"), 4, {}},
        {P::ready, QStringLiteral("ready"), 5, {}},
        {P::failed, QStringLiteral("failed"), 6, {}},
        {P::leaving, QStringLiteral("leaving"), 7, {}},
    };
    return table;
}

namespace {

StateError localCacheSyncStaleError() {
    return StateError(QStringLiteral("Stale Local-cache tenant context"));
}

}  // namespace

LocalCacheSyncCoordinator::LocalCacheSyncCoordinator(LocalCacheApi& api, LocalCacheDatabase& database,
                                                     LocalCacheSyncObserver& observer,
                                                     BackgroundErrorHandler onBackgroundError,
                                                     Dictionaries dictionaries, AppClock& clock,
                                                     Tuning tuning, QObject* parent)
    : QObject(parent)
    , _api(api)
    , _database(database)
    , _observer(observer)
    , _onBackgroundError(std::move(onBackgroundError))
    , _dictionaries(std::move(dictionaries))
    , _clock(clock)
    , _tuning(tuning) {}

LocalCacheSyncCoordinator::LocalCacheSyncCoordinator(LocalCacheApi& api, LocalCacheDatabase& database,
                                                     LocalCacheSyncObserver& observer,
                                                     BackgroundErrorHandler onBackgroundError,
                                                     Dictionaries dictionaries, AppClock& clock,
                                                     QObject* parent)
    : LocalCacheSyncCoordinator(api, database, observer, std::move(onBackgroundError),
                                std::move(dictionaries), clock, Tuning{}, parent) {}

LocalCacheSyncCoordinator::~LocalCacheSyncCoordinator() = default;

std::optional<LocalCacheProjectionContext> LocalCacheSyncCoordinator::currentProjectionContext() const {
    return _isActive ? _currentContext : std::nullopt;
}

LocalCacheProjectionContext LocalCacheSyncCoordinator::beginContext(qint64 tenantId) {
    _isActive = true;
    ++_contextSerial;
    const LocalCacheProjectionContext context(tenantId, _contextSerial);
    _currentContext = context;
    _projectedCursors.reset();
    // Drains of an earlier context are neither awaited nor cancelled: they end at their
    // next checkpoint.
    for (Lane& l : _lanes)
        l = Lane{};
    _drains = Drains();
    return context;
}

bool LocalCacheSyncCoordinator::isCurrent(const LocalCacheProjectionContext& context) const {
    return _isActive && _currentContext && *_currentContext == context;
}

void LocalCacheSyncCoordinator::requireCurrent(const LocalCacheProjectionContext& context) const {
    if (!isCurrent(context))
        throw localCacheSyncStaleError();
}

void LocalCacheSyncCoordinator::setStatus(LocalCacheSyncPhase phase,
                                          const LocalCacheProjectionContext& context,
                                          std::exception_ptr error) {
    if (!isCurrent(context))
        return;
    _status = LocalCacheSyncStatus{phase, context.tenantId(), error};
    Q_EMIT statusChanged(_status);
}

void LocalCacheSyncCoordinator::reportStageFailure(const LocalCacheProjectionContext& context,
                                                   std::optional<LocalCacheSource> source,
                                                   LocalCacheSyncStage stage, std::exception_ptr failure,
                                                   std::chrono::microseconds elapsed) {
    // A stale context's failure reaches nobody's report.
    if (!isCurrent(context))
        return;
    _observer.failed(
        LocalCacheSyncFailure{context.tenantId(), source, stage, localCacheErrorTypeName(failure), elapsed});
}

void LocalCacheSyncCoordinator::wake(LocalCacheSource source) {
    if (!_isActive || !_currentContext)
        return;
    const LocalCacheProjectionContext context = *_currentContext;
    startDetached(watchBackgroundDrain(synchronize(source), context));
}

void LocalCacheSyncCoordinator::wakeBoth() {
    wake(LocalCacheSource::master);
    wake(LocalCacheSource::tenant);
}

QCoro::Task<> LocalCacheSyncCoordinator::watchBackgroundDrain(QFuture<void> drain,
                                                              LocalCacheProjectionContext context) {
    QPointer<LocalCacheSyncCoordinator> self(this);
    std::exception_ptr failure;
    try {
        co_await drain;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure || !self || !isCurrent(context) || !_onBackgroundError)
        co_return;
    _onBackgroundError(failure);
}

QFuture<void> LocalCacheSyncCoordinator::synchronize(LocalCacheSource source) {
    if (!_isActive || !_currentContext)
        return readyFuture();
    return wakeAndWait(source, *_currentContext);
}

QFuture<void> LocalCacheSyncCoordinator::wakeAndWait(LocalCacheSource source,
                                                     const LocalCacheProjectionContext& context,
                                                     qint64 minimumTarget) {
    if (!isCurrent(context))
        return readyFuture();
    Lane& l = lane(source);
    l.pending = true;
    if (minimumTarget > l.minimumTarget)
        l.minimumTarget = minimumTarget;
    // A running drain sees `pending` and runs one more round that starts after this call.
    auto drain = [this, source, context] { return drainLane(source, context); };
    return _drains.run(source, std::move(drain));
}

QCoro::Task<> LocalCacheSyncCoordinator::drainLane(LocalCacheSource source,
                                                   LocalCacheProjectionContext context) {
    QPointer<LocalCacheSyncCoordinator> self(this);
    std::optional<qint64> lastCursor;
    int stalledRounds = 0;
    for (;;) {
        lane(source).pending = false;
        co_await downloadRound(source, context);
        if (!self)
            throw localCacheSyncStaleError();
        requireCurrent(context);
        const LocalCacheCursorPair cursors = co_await _database.readCursorPair(context.tenantId());
        if (!self)
            throw localCacheSyncStaleError();
        const qint64 cursor = cursors.of(source);
        Lane& l = lane(source);
        if (isCurrent(context) && cursor < l.minimumTarget) {
            // Only the wanted revision keeps this drain going. When the round did not move the
            // cursor and nobody woke the lane meanwhile, the server is not ready yet: wait
            // before asking again, and give up on the target after a few such rounds
            // instead of asking in a tight loop.
            const bool stalled = !l.pending && lastCursor && cursor <= *lastCursor;
            stalledRounds = stalled ? stalledRounds + 1 : 0;
            if (stalledRounds > _tuning.maxStalledRounds) {
                LogUtil::debugOutput(
                    QStringLiteral("Local-cache %1 lane stays at revision %2 below %3; drain ends")
                        .arg(localCacheSources().name(source))
                        .arg(cursor)
                        .arg(l.minimumTarget));
                break;
            }
            if (stalled) {
                co_await _clock.sleep(_tuning.stallDelay * (1 << (stalledRounds - 1)));
                if (!self)
                    throw localCacheSyncStaleError();
            }
            lane(source).pending = true;
        } else {
            stalledRounds = 0;
        }
        lastCursor = cursor;
        if (!_isActive)
            break;
        if (!(isCurrent(context) && lane(source).pending))
            break;
    }
    if (isCurrent(context))
        lane(source).minimumTarget = 0;
}

QCoro::Task<> LocalCacheSyncCoordinator::waitForBothLanes(LocalCacheProjectionContext context,
                                                          qint64 masterMinimum, qint64 tenantMinimum) {
    QFuture<void> master = wakeAndWait(LocalCacheSource::master, context, masterMinimum);
    QFuture<void> tenant = wakeAndWait(LocalCacheSource::tenant, context, tenantMinimum);
    std::exception_ptr first;
    try {
        co_await master;
    } catch (...) {
        first = std::current_exception();
    }
    try {
        co_await tenant;
    } catch (...) {
        if (!first)
            first = std::current_exception();
    }
    if (first)
        std::rethrow_exception(first);
}

QCoro::Task<qint64> LocalCacheSyncCoordinator::readProjectedHead(LocalCacheRevisionDomain domain) {
    if (!_isActive || !_currentContext)
        throw StateError(QStringLiteral("No active Local-cache tenant context"));
    const LocalCacheProjectionContext context = *_currentContext;
    const LocalCacheSource source = localCacheSourceOf(domain);
    const LocalCacheHead head = co_await runStage(context, std::optional<LocalCacheSource>(source),
                                                  LocalCacheSyncStage::headApi, _api.head(source));
    requireCurrent(context);
    if (head.source != source || head.currentRevision < 0)
        throw StateError(QStringLiteral("Invalid Local-cache projection Head"));
    co_return head.currentRevision;
}

void LocalCacheSyncCoordinator::stop() {
    _isActive = false;
    ++_contextSerial;
    _currentContext.reset();
    _projectedCursors.reset();
    // Running drains keep their futures and end with the stale-context error.
    for (Lane& l : _lanes) {
        l.pending = false;
        l.minimumTarget = 0;
    }
    for (LocalCacheProjectionTarget* dictionary : std::as_const(_dictionaries)) {
        if (dictionary)
            dictionary->clear();
    }
    _status = LocalCacheSyncStatus{};
    Q_EMIT statusChanged(_status);
}
