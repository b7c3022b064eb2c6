#pragma once

#include "model/sys/basic_local_vo.h"
#include "services/local_cache/local_cache_projection_context.h"
#include "services/local_cache/local_cache_projection_target.h"
#include "utils/linked_hash_map.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

// One local master-data dictionary of the tenant the user works in: every known
// record by id (active, inactive and history-only ones). Records are stored as
// given and stay shared with whoever else holds them.
//
// `changed` is the change stream: one event per change, delivered after the
// changing call has returned, in order; listeners read what they need from map()
// or valuesEnabled().
class LocalBLoC : public QObject, public LocalCacheProjectionTarget {
    Q_OBJECT
public:
    using RecordList = LocalCacheProjectionTarget::RecordList;

    explicit LocalBLoC(QObject* parent = nullptr);

    // Callers may put records into the map directly; such puts bypass the change
    // stream and the cached enabled list.
    LinkedHashMap<BasicLocalVoPtr>& map() { return _mapValues; }
    const LinkedHashMap<BasicLocalVoPtr>& map() const { return _mapValues; }
    // The record under the id, or nullptr.
    BasicLocalVoPtr get(const std::optional<QString>& id) const override;
    bool isHistoryOnly(const QString& id) const { return _historyOnlyIds.contains(id); }

    // Active records that are not history-only, sorted by vname in UTF-16 order.
    // The list is cached until the next change, so two reads share one list.
    virtual RecordList valuesEnabled() const;
    // An empty list when `empty` is true (partner accounts are offered no items),
    // else valuesEnabled().
    RecordList getEnabledValues(std::optional<bool> empty = std::nullopt) const;
    // The display name of the record with the id, whatever its status; empty when unknown.
    QString getVoName(const std::optional<QString>& id) const;

    // Stores a record just created or changed on the server, active or not.
    // Throws ArgumentError for a record without id.
    void add(const BasicLocalVoPtr& record);

    // The three projection steps apply their data only while `context` equals the
    // current context; otherwise they change nothing and answer false. A record of
    // another tenant or an invalid upsert throws StateError.
    bool loadTenantSnapshot(const std::optional<LocalCacheProjectionContext>& current,
                            const LocalCacheProjectionContext& context, const RecordList& records) override;
    bool applyBatch(const std::optional<LocalCacheProjectionContext>& current,
                    const LocalCacheProjectionContext& context, const QStringList& evictedIds,
                    const RecordList& upserts) override;
    bool applyHistorical(const std::optional<LocalCacheProjectionContext>& current,
                         const LocalCacheProjectionContext& context, const BasicLocalVoPtr& record) override;

    // The same, with the current context read from its source at the moment of the call.
    bool loadTenantSnapshot(const LocalCacheProjectionContextSource& current,
                            const LocalCacheProjectionContext& context, const RecordList& records);
    bool applyBatch(const LocalCacheProjectionContextSource& current,
                    const LocalCacheProjectionContext& context, const QStringList& evictedIds,
                    const RecordList& upserts);
    bool applyHistorical(const LocalCacheProjectionContextSource& current,
                         const LocalCacheProjectionContext& context, const BasicLocalVoPtr& record);

    // Empties the dictionary without publishing (live data stopped or tenant changed).
    void clear() override;
    // Ends the change stream; nothing is published afterwards.
    void dispose();

Q_SIGNALS:
    void changed(const BasicLocalVoPtr& record);

protected:
    void dropEnabledCache() const { _enabledCache.reset(); }
    void publish(const BasicLocalVoPtr& record);

private:
    LinkedHashMap<BasicLocalVoPtr> _mapValues;
    QSet<QString> _historyOnlyIds;
    mutable std::optional<RecordList> _enabledCache;
    bool _disposed = false;
};
