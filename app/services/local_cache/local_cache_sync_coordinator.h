#pragma once

#include "repository/local_cache/local_cache_database.h"
#include "services/local_cache/local_cache_api.h"
#include "repository/local_cache/local_cache_namespace_catalog.h"
#include "services/local_cache/local_cache_projection_context.h"
#include "services/local_cache/local_cache_sync_observer.h"
#include "utils/async.h"
#include "utils/enum_table.h"
#include "utils/errors.h"

#include <QCoroTask>
#include <QFuture>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <array>
#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <type_traits>

class AppClock;
class LocalCacheProjectionTarget;

enum class LocalCacheSyncPhase {
    idle,
    checkingCapability,
    loadingSnapshot,
    rebuilding,
    catchingUp,
    ready,
    failed,
    leaving
};
const EnumTable<LocalCacheSyncPhase>& localCacheSyncPhases();

// What the coordinator publishes. Agent code treats the dictionaries as reliable for
// tenant T only while the phase is ready with tenant T.
struct LocalCacheSyncStatus {
    LocalCacheSyncPhase phase = LocalCacheSyncPhase::idle;
    std::optional<qint64> tenantId;
    std::exception_ptr error;  // set only with the phase failed
};

// Keeps the local-cache database and the local dictionaries in step with the server
// for the one tenant the user works in. Every step carries the context of the
// preparation it belongs to and stops at its next checkpoint once that context is no
// longer current (another preparation or a stop).
//
// Two lanes, master and tenant, serialise the downloads of their change source; all
// callers waiting on a lane share its one running drain.
class LocalCacheSyncCoordinator : public QObject, public LocalCacheProjectionContextSource {
    Q_OBJECT
public:
    using BackgroundErrorHandler = std::function<void(std::exception_ptr failure)>;
    using Dictionaries = QHash<QString, LocalCacheProjectionTarget*>;

    struct Tuning {
        // A drain that only runs because its cursor is short of the wanted revision, and
        // whose last round did not move the cursor, waits before it asks again: the first
        // delay, doubled per stalled round, for at most this many rounds in a row.
        int maxStalledRounds = 5;
        std::chrono::milliseconds stallDelay{100};
    };

    LocalCacheSyncCoordinator(LocalCacheApi& api, LocalCacheDatabase& database,
                              LocalCacheSyncObserver& observer, BackgroundErrorHandler onBackgroundError,
                              Dictionaries dictionaries, AppClock& clock, Tuning tuning,
                              QObject* parent = nullptr);
    LocalCacheSyncCoordinator(LocalCacheApi& api, LocalCacheDatabase& database,
                              LocalCacheSyncObserver& observer, BackgroundErrorHandler onBackgroundError,
                              Dictionaries dictionaries, AppClock& clock, QObject* parent = nullptr);
    ~LocalCacheSyncCoordinator() override;

    // Completes when the tenant is ready; fails with the preparation's failure.
    QCoro::Task<> prepareTenant(qint64 tenantId);
    // Rebuilds the current tenant from snapshots, runs the callback and stops.
    QCoro::Task<> repairActiveTenant(std::function<QCoro::Task<>()> callback, LocalCacheResetReason reason);
    // Starts or extends a background drain of the lane; failures go to onBackgroundError.
    void wake(LocalCacheSource source);
    void wakeBoth();
    // Completes when the lane's drain, including a round that starts after this call, ended.
    QFuture<void> synchronize(LocalCacheSource source);
    // The server's current revision of the domain's lane.
    QCoro::Task<qint64> readProjectedHead(LocalCacheRevisionDomain domain);
    // Leaves the tenant at once: every dictionary is emptied and the status becomes idle.
    void stop();

    const LocalCacheSyncStatus& status() const { return _status; }
    std::optional<LocalCacheProjectionContext> currentContext() const { return _currentContext; }
    bool isActive() const { return _isActive; }
    // The revisions up to which the dictionaries hold the data; none until a preparation loaded them.
    std::optional<LocalCacheCursorPair> projectedCursors() const { return _projectedCursors; }
    std::optional<LocalCacheProjectionContext> currentProjectionContext() const override;

Q_SIGNALS:
    // Every published status, also when the phase repeats.
    void statusChanged(const LocalCacheSyncStatus& status);

private:
    struct Lane {
        bool pending = false;
        qint64 minimumTarget = 0;
    };
    struct Accumulator {
        qint64 pages = 0;
        qint64 objects = 0;
        std::chrono::microseconds apiTime{0};
        std::chrono::microseconds sqliteTime{0};
        std::chrono::microseconds projectionTime{0};
    };
    using Telemetry = std::array<Accumulator, 2>;  // by source: master, tenant
    struct HeadPair {
        LocalCacheHead master;
        LocalCacheHead tenant;
        const LocalCacheHead& of(LocalCacheSource source) const {
            return source == LocalCacheSource::master ? master : tenant;
        }
    };

    static int index(LocalCacheSource source) { return source == LocalCacheSource::master ? 0 : 1; }
    Lane& lane(LocalCacheSource source) { return _lanes[static_cast<size_t>(index(source))]; }

    // Context machinery.
    LocalCacheProjectionContext beginContext(qint64 tenantId);
    bool isCurrent(const LocalCacheProjectionContext& context) const;
    void requireCurrent(const LocalCacheProjectionContext& context) const;
    void setStatus(LocalCacheSyncPhase phase, const LocalCacheProjectionContext& context,
                   std::exception_ptr error = nullptr);
    void reportStageFailure(const LocalCacheProjectionContext& context,
                            std::optional<LocalCacheSource> source, LocalCacheSyncStage stage,
                            std::exception_ptr failure, std::chrono::microseconds elapsed);

    // Times one step and reports its failure while its context is current.
    template <class T>
    QCoro::Task<T> runStage(LocalCacheProjectionContext context, std::optional<LocalCacheSource> source,
                            LocalCacheSyncStage stage, QCoro::Task<T> operation,
                            std::chrono::microseconds* elapsed = nullptr);
    // The same for a step without a wait (a dictionary change).
    template <class F>
    auto runSyncStage(const LocalCacheProjectionContext& context, std::optional<LocalCacheSource> source,
                      LocalCacheSyncStage stage, F&& operation, std::chrono::microseconds* elapsed = nullptr)
        -> decltype(operation());

    // Lanes.
    QFuture<void> wakeAndWait(LocalCacheSource source, const LocalCacheProjectionContext& context,
                              qint64 minimumTarget = 0);
    QCoro::Task<> drainLane(LocalCacheSource source, LocalCacheProjectionContext context);
    QCoro::Task<> watchBackgroundDrain(QFuture<void> drain, LocalCacheProjectionContext context);
    QCoro::Task<> waitForBothLanes(LocalCacheProjectionContext context, qint64 masterMinimum,
                                   qint64 tenantMinimum);

    // Preparation and repair.
    QCoro::Task<> prepareContext(LocalCacheProjectionContext context);
    QCoro::Task<> prepareCurrentContext(LocalCacheProjectionContext context,
                                        std::optional<LocalCacheResetReason> reason);
    QCoro::Task<HeadPair> loadHeads(LocalCacheProjectionContext context);

    // Rounds.
    QCoro::Task<> downloadRound(LocalCacheSource source, LocalCacheProjectionContext context);
    QCoro::Task<> downloadRoundOnce(LocalCacheSource source, LocalCacheProjectionContext context);
    void applyBatch(const LocalCacheProjectionContext& context, const LocalCacheAppliedBatch& batch);
    void recordProjectedCursor(const LocalCacheProjectionContext& context, LocalCacheSource source,
                               qint64 cursor);

    // Rebuild and projection.
    QCoro::Task<> rebuild(LocalCacheProjectionContext context, HeadPair heads, LocalCacheResetReason reason,
                          LocalCacheCursorPair storedCursors, bool loadProjectionAfterActivation);
    QCoro::Task<> loadProjection(LocalCacheProjectionContext context, Telemetry* telemetry);
    void recordProjectedCursors(const LocalCacheProjectionContext& context,
                                const LocalCacheCursorPair& cursors);

    LocalCacheApi& _api;
    LocalCacheDatabase& _database;
    LocalCacheSyncObserver& _observer;
    BackgroundErrorHandler _onBackgroundError;
    Dictionaries _dictionaries;
    AppClock& _clock;
    Tuning _tuning;

    LocalCacheSyncStatus _status;
    std::array<Lane, 2> _lanes;
    std::optional<LocalCacheProjectionContext> _currentContext;
    std::optional<LocalCacheCursorPair> _projectedCursors;
    qint64 _contextSerial = 0;
    bool _isActive = false;
    // The running drain of each lane, shared by everyone who waits for it.
    using Drains = InFlightRequests<LocalCacheSource, void>;
    Drains _drains;
    // Raised before every activation of a rebuilt generation, so that a round that began
    // on the old generation does not stage or merge into the new one.
    quint64 _activations = 0;
};

template <class T>
QCoro::Task<T> LocalCacheSyncCoordinator::runStage(LocalCacheProjectionContext context,
                                                   std::optional<LocalCacheSource> source,
                                                   LocalCacheSyncStage stage, QCoro::Task<T> operation,
                                                   std::chrono::microseconds* elapsed) {
    QPointer<LocalCacheSyncCoordinator> self(this);
    const auto started = std::chrono::steady_clock::now();
    std::exception_ptr failure;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(operation);
            value.emplace(true);
        } else {
            value.emplace(co_await std::move(operation));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    const auto spent =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
    if (elapsed)
        *elapsed += spent;
    if (failure) {
        if (self)
            reportStageFailure(context, source, stage, failure, spent);
        std::rethrow_exception(failure);
    }
    if (!self)
        throw StateError(QStringLiteral("Stale Local-cache tenant context"));
    if constexpr (!std::is_void_v<T>)
        co_return std::move(*value);
}

template <class F>
auto LocalCacheSyncCoordinator::runSyncStage(const LocalCacheProjectionContext& context,
                                             std::optional<LocalCacheSource> source,
                                             LocalCacheSyncStage stage, F&& operation,
                                             std::chrono::microseconds* elapsed) -> decltype(operation()) {
    const auto started = std::chrono::steady_clock::now();
    const auto spentSinceStart = [&] {
        return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                     started);
    };
    try {
        if constexpr (std::is_void_v<decltype(operation())>) {
            operation();
            if (elapsed)
                *elapsed += spentSinceStart();
        } else {
            auto result = operation();
            if (elapsed)
                *elapsed += spentSinceStart();
            return result;
        }
    } catch (...) {
        const auto spent = spentSinceStart();
        if (elapsed)
            *elapsed += spent;
        reportStageFailure(context, source, stage, std::current_exception(), spent);
        throw;
    }
}
