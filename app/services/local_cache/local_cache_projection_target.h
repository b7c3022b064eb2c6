#pragma once

#include "model/sys/basic_local_vo.h"
#include "services/local_cache/local_cache_projection_context.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// A master-data dictionary the local-cache sync projects its records into. The app-wide
// state's dictionaries are the targets; the sync sees only this port.
class LocalCacheProjectionTarget {
public:
    using RecordList = QList<BasicLocalVoPtr>;

    virtual ~LocalCacheProjectionTarget() = default;

    // The record under the id, or nullptr.
    virtual BasicLocalVoPtr get(const std::optional<QString>& id) const = 0;

    // Each step applies its data only while `context` equals `current`; otherwise it
    // changes nothing and answers false.
    virtual bool loadTenantSnapshot(const std::optional<LocalCacheProjectionContext>& current,
                                    const LocalCacheProjectionContext& context,
                                    const RecordList& records) = 0;
    virtual bool applyBatch(const std::optional<LocalCacheProjectionContext>& current,
                            const LocalCacheProjectionContext& context, const QStringList& evictedIds,
                            const RecordList& upserts) = 0;
    virtual bool applyHistorical(const std::optional<LocalCacheProjectionContext>& current,
                                 const LocalCacheProjectionContext& context,
                                 const BasicLocalVoPtr& record) = 0;

    // Empties the dictionary without publishing.
    virtual void clear() = 0;
};
