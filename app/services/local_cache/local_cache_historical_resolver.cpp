#include "services/local_cache/local_cache_historical_resolver.h"

#include "services/local_cache/local_cache_projection_target.h"
#include "utils/app_clock.h"
#include "utils/async.h"
#include "utils/detached_task.h"
#include "utils/errors.h"

#include <QCoroFuture>
#include <QPointer>

namespace {

// Completes a lookup unless it was completed already.
void historicalResolverComplete(const std::shared_ptr<QPromise<BasicLocalVoPtr>>& completer,
                                BasicLocalVoPtr record) {
    if (completer->future().isFinished())
        return;
    completer->addResult(std::move(record));
    completer->finish();
}

void historicalResolverFail(const std::shared_ptr<QPromise<BasicLocalVoPtr>>& completer,
                            std::exception_ptr failure) {
    if (completer->future().isFinished())
        return;
    completer->setException(failure);
    completer->finish();
}

}  // namespace

LocalCacheHistoricalResolver::LocalCacheHistoricalResolver(LocalCacheApi& api, ContextReader currentContext,
                                                           ActiveUnprojected onActiveUnprojected,
                                                           Dictionaries dictionaries, AppClock& clock,
                                                           QObject* parent)
    : LocalCacheHistoricalResolver(api, std::move(currentContext), std::move(onActiveUnprojected),
                                   std::move(dictionaries), clock, Tuning{}, parent) {}

LocalCacheHistoricalResolver::LocalCacheHistoricalResolver(LocalCacheApi& api, ContextReader currentContext,
                                                           ActiveUnprojected onActiveUnprojected,
                                                           Dictionaries dictionaries, AppClock& clock,
                                                           Tuning tuning, QObject* parent)
    : QObject(parent)
    , _api(api)
    , _currentContext(std::move(currentContext))
    , _onActiveUnprojected(std::move(onActiveUnprojected))
    , _dictionaries(std::move(dictionaries))
    , _clock(clock)
    , _tuning(tuning) {}

LocalCacheHistoricalResolver::~LocalCacheHistoricalResolver() {
    stop();
}

bool LocalCacheHistoricalResolver::stillCurrent(const LocalCacheProjectionContext& context) const {
    if (_stopped || !_currentContext)
        return false;
    const auto now = _currentContext();
    return now && *now == context;
}

QFuture<BasicLocalVoPtr> LocalCacheHistoricalResolver::resolve(const QString& namespace_,
                                                               const QString& objectId) {
    const std::optional<LocalCacheProjectionContext> context =
        _currentContext ? _currentContext() : std::nullopt;
    if (_stopped || !context || objectId.isEmpty())
        return readyFuture(BasicLocalVoPtr());
    LocalCacheProjectionTarget* dictionary = _dictionaries.value(namespace_);
    if (!dictionary)
        return failedFuture<BasicLocalVoPtr>(std::make_exception_ptr(
            StateError(QStringLiteral("Missing LocalBLoC projection: ") + namespace_)));
    if (BasicLocalVoPtr known = dictionary->get(objectId))
        return readyFuture(std::move(known));

    const Key key{context->tenantId(), context->serial(), namespace_, objectId};
    if (_knownMissing.contains(key))
        return readyFuture(BasicLocalVoPtr());
    if (const auto it = _inFlight.constFind(key); it != _inFlight.constEnd())
        return *it;
    const BatchKey batch{context->tenantId(), context->serial(), namespace_};
    Pending& pending = _pendingBatches[batch];
    if (const auto it = pending.completers.constFind(objectId); it != pending.completers.constEnd())
        return (*it)->future();
    auto completer = std::make_shared<QPromise<BasicLocalVoPtr>>();
    completer->start();
    pending.order.append(objectId);
    pending.completers.insert(objectId, completer);
    if (!_batchTimers.contains(batch))
        scheduleFlush(batch, *context, _tuning.batchWindow);
    return completer->future();
}

void LocalCacheHistoricalResolver::scheduleFlush(const BatchKey& batch,
                                                 const LocalCacheProjectionContext& context,
                                                 std::chrono::milliseconds delay) {
    QPointer<LocalCacheHistoricalResolver> self(this);
    // The flush runs as a queued call after the timer fired, so that it may drop the timer.
    std::shared_ptr<AppTimer> timer = _clock.singleShot(delay, [self, batch, context] {
        if (!self)
            return;
        QMetaObject::invokeMethod(
            self.data(),
            [self, batch, context] {
                if (self)
                    self->flush(batch, context);
            },
            Qt::QueuedConnection);
    });
    _batchTimers.insert(batch, std::move(timer));
}

void LocalCacheHistoricalResolver::flush(const BatchKey& batch, const LocalCacheProjectionContext& context) {
    _batchTimers.remove(batch);
    auto it = _pendingBatches.find(batch);
    if (it == _pendingBatches.end() || it->order.isEmpty()) {
        if (it != _pendingBatches.end())
            _pendingBatches.erase(it);
        return;
    }
    QStringList ids;
    QList<Completer> completers;
    while (!it->order.isEmpty() && ids.size() < _tuning.maxBatchSize) {
        const QString id = it->order.takeFirst();
        ids.append(id);
        completers.append(it->completers.take(id));
    }
    if (it->order.isEmpty())
        _pendingBatches.erase(it);
    else
        scheduleFlush(batch, context, std::chrono::milliseconds(0));  // the rest goes right after this chunk
    for (qsizetype i = 0; i < ids.size(); ++i)
        _inFlight.insert(Key{batch.tenantId, batch.serial, batch.namespace_, ids[i]},
                         completers[i]->future());
    startDetached(completeChunk(batch, context, ids, completers));
}

QCoro::Task<> LocalCacheHistoricalResolver::completeChunk(BatchKey batch, LocalCacheProjectionContext context,
                                                          QStringList ids, QList<Completer> completers) {
    QPointer<LocalCacheHistoricalResolver> self(this);
    std::exception_ptr failure;
    try {
        const LocalCacheSource lane = LocalCacheNamespaceCatalog::require(batch.namespace_).source();
        const QList<LocalCacheResolvedObject> objects =
            co_await resolveWithRetry(lane, batch.namespace_, ids, context);
        if (!self || !stillCurrent(context)) {
            // A tenant change or a stop while the request was out: nothing is applied.
            for (const Completer& completer : completers)
                historicalResolverComplete(completer, nullptr);
        } else {
            QHash<QString, const LocalCacheResolvedObject*> byId;
            for (const LocalCacheResolvedObject& object : objects)
                byId.insert(object.objectId, &object);  // a later duplicate replaces an earlier one
            for (qsizetype i = 0; i < ids.size(); ++i) {
                const QString& id = ids[i];
                const LocalCacheResolvedObject* object = byId.value(id);
                if (!object) {
                    historicalResolverFail(
                        completers[i], std::make_exception_ptr(StateError(
                                           QStringLiteral("Historical resolver response omitted ") + id)));
                    continue;
                }
                if (object->state == LocalCacheResolvedState::missing) {
                    _knownMissing.insert(Key{batch.tenantId, batch.serial, batch.namespace_, id});
                    historicalResolverComplete(completers[i], nullptr);
                    continue;
                }
                if (!object->payload)
                    throw StateError(QStringLiteral("Historical resolver returned no payload"));
                BasicLocalVoPtr record =
                    BasicLocalVo::fromJsonByNamespace(batch.namespace_, JsonValue(*object->payload));
                if (!record || record->id != id)
                    throw StateError(QStringLiteral("Historical resolver payload ID mismatch"));
                if (object->state == LocalCacheResolvedState::active && _onActiveUnprojected)
                    _onActiveUnprojected(batch.namespace_, id);
                LocalCacheProjectionTarget* dictionary = _dictionaries.value(batch.namespace_);
                if (!dictionary)
                    throw StateError(QStringLiteral("Missing LocalBLoC projection: ") + batch.namespace_);
                dictionary->applyHistorical(_currentContext ? _currentContext() : std::nullopt, context,
                                            record);
                historicalResolverComplete(completers[i], record);
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        for (const Completer& completer : completers)
            historicalResolverFail(completer, failure);
    }
    if (!self)
        co_return;
    for (const QString& id : ids)
        _inFlight.remove(Key{batch.tenantId, batch.serial, batch.namespace_, id});
}

QCoro::Task<QList<LocalCacheResolvedObject>> LocalCacheHistoricalResolver::resolveWithRetry(
    LocalCacheSource lane, QString namespace_, QStringList ids, LocalCacheProjectionContext context) {
    QPointer<LocalCacheHistoricalResolver> self(this);
    for (int retry = 0;; ++retry) {
        std::exception_ptr failure;
        try {
            co_return co_await _api.resolve(lane, namespace_, ids);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self || retry >= _tuning.maxRetries || !stillCurrent(context))
            std::rethrow_exception(failure);
        co_await _clock.sleep(_tuning.retryDelay * (1 << retry));
        if (!self)
            std::rethrow_exception(failure);
    }
}

void LocalCacheHistoricalResolver::startSession() {
    _stopped = false;
    _knownMissing.clear();
}

void LocalCacheHistoricalResolver::stop() {
    _stopped = true;
    _batchTimers.clear();  // destroying a timer cancels it
    const auto pending = std::exchange(_pendingBatches, {});
    for (const Pending& batch : pending) {
        for (const Completer& completer : batch.completers)
            historicalResolverComplete(completer, nullptr);
    }
    _knownMissing.clear();
}
