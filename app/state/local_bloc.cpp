#include "state/local_bloc.h"

#include "utils/errors.h"

#include <QMetaObject>
#include <algorithm>
#include <utility>
#include <vector>

namespace {

bool localBLoCIsStale(const std::optional<LocalCacheProjectionContext>& current,
                      const LocalCacheProjectionContext& context) {
    return !current || !(*current == context);
}

bool localBLoCIsForeign(const BasicLocalVo& record, const LocalCacheProjectionContext& context) {
    return record.tenantId && *record.tenantId != context.tenantId();
}

}  // namespace

LocalBLoC::LocalBLoC(QObject* parent) : QObject(parent) {}

BasicLocalVoPtr LocalBLoC::get(const std::optional<QString>& id) const {
    if (!id)
        return nullptr;
    const BasicLocalVoPtr* record = _mapValues.find(*id);
    return record ? *record : nullptr;
}

LocalBLoC::RecordList LocalBLoC::valuesEnabled() const {
    if (_enabledCache)
        return *_enabledCache;
    std::vector<std::pair<QString, BasicLocalVoPtr>> keyed;
    for (const auto& [id, record] : _mapValues) {
        if (record && record->isActive() && !_historyOnlyIds.contains(id))
            keyed.emplace_back(record->vname(), record);
    }
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    RecordList list;
    list.reserve(static_cast<qsizetype>(keyed.size()));
    for (auto& entry : keyed)
        list.append(std::move(entry.second));
    _enabledCache = list;
    return list;
}

LocalBLoC::RecordList LocalBLoC::getEnabledValues(std::optional<bool> empty) const {
    if (empty.value_or(false))
        return RecordList();
    return valuesEnabled();
}

QString LocalBLoC::getVoName(const std::optional<QString>& id) const {
    const BasicLocalVoPtr record = get(id);
    return record ? record->vname() : QString();
}

void LocalBLoC::add(const BasicLocalVoPtr& record) {
    if (!record || !record->id)
        throw ArgumentError(QStringLiteral("A local value needs an ID"));
    dropEnabledCache();
    _historyOnlyIds.remove(*record->id);
    _mapValues.insert(*record->id, record);
    publish(record);
}

bool LocalBLoC::loadTenantSnapshot(const std::optional<LocalCacheProjectionContext>& current,
                                   const LocalCacheProjectionContext& context, const RecordList& records) {
    if (localBLoCIsStale(current, context))
        return false;
    // Built aside and installed whole, so a refused record leaves the dictionary as it was.
    LinkedHashMap<BasicLocalVoPtr> next;
    for (const BasicLocalVoPtr& record : records) {
        if (!record)
            continue;
        if (localBLoCIsForeign(*record, context))
            throw StateError(QStringLiteral("Local-cache value belongs to another tenant"));
        if (record->isActive() && record->id)
            next.insert(*record->id, record);
    }
    _mapValues = std::move(next);
    _historyOnlyIds.clear();
    dropEnabledCache();
    if (!_mapValues.isEmpty())
        publish(_mapValues.first().second);
    return true;
}

bool LocalBLoC::applyBatch(const std::optional<LocalCacheProjectionContext>& current,
                           const LocalCacheProjectionContext& context, const QStringList& evictedIds,
                           const RecordList& upserts) {
    if (localBLoCIsStale(current, context))
        return false;
    BasicLocalVoPtr representative;
    bool changedAny = false;
    for (const BasicLocalVoPtr& record : upserts) {
        if (record && localBLoCIsForeign(*record, context))
            throw StateError(QStringLiteral("Local-cache value belongs to another tenant"));
        if (!record || !record->isActive() || !record->id)
            throw StateError(QStringLiteral("Incremental upserts must be active and have an ID"));
        _mapValues.insert(*record->id, record);
        _historyOnlyIds.remove(*record->id);
        // Dropped at once: a later refused upsert must not leave a list that misses this one.
        dropEnabledCache();
        changedAny = true;
        if (!representative)
            representative = record;
    }
    for (const QString& id : evictedIds) {
        _historyOnlyIds.remove(id);
        if (!_mapValues.contains(id))
            continue;
        BasicLocalVoPtr removed = _mapValues.take(id);
        changedAny = true;
        if (!representative)
            representative = removed;
    }
    if (changedAny) {
        dropEnabledCache();
        publish(representative);
    }
    return true;
}

bool LocalBLoC::applyHistorical(const std::optional<LocalCacheProjectionContext>& current,
                                const LocalCacheProjectionContext& context, const BasicLocalVoPtr& record) {
    if (localBLoCIsStale(current, context))
        return false;
    if (!record || !record->id)
        throw StateError(QStringLiteral("Historical Local-cache value has no ID"));
    if (localBLoCIsForeign(*record, context))
        throw StateError(QStringLiteral("Historical Local-cache value belongs to another tenant"));
    const QString& id = *record->id;
    // A listed record that history replaces must leave the cached list with it.
    if (_mapValues.contains(id) && !_historyOnlyIds.contains(id))
        dropEnabledCache();
    _mapValues.insert(id, record);
    _historyOnlyIds.insert(id);
    publish(record);
    return true;
}

bool LocalBLoC::loadTenantSnapshot(const LocalCacheProjectionContextSource& current,
                                   const LocalCacheProjectionContext& context, const RecordList& records) {
    return loadTenantSnapshot(current.currentProjectionContext(), context, records);
}

bool LocalBLoC::applyBatch(const LocalCacheProjectionContextSource& current,
                           const LocalCacheProjectionContext& context, const QStringList& evictedIds,
                           const RecordList& upserts) {
    return applyBatch(current.currentProjectionContext(), context, evictedIds, upserts);
}

bool LocalBLoC::applyHistorical(const LocalCacheProjectionContextSource& current,
                                const LocalCacheProjectionContext& context, const BasicLocalVoPtr& record) {
    return applyHistorical(current.currentProjectionContext(), context, record);
}

void LocalBLoC::clear() {
    _mapValues.clear();
    _historyOnlyIds.clear();
    dropEnabledCache();
}

void LocalBLoC::dispose() {
    _disposed = true;
}

void LocalBLoC::publish(const BasicLocalVoPtr& record) {
    if (_disposed)
        return;
    // Delivered from the event loop, after the changing call has returned.
    QMetaObject::invokeMethod(
        this,
        [this, record] {
            if (!_disposed)
                Q_EMIT changed(record);
        },
        Qt::QueuedConnection);
}
