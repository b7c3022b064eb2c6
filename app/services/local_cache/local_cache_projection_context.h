#pragma once

#include <QtGlobal>
#include <optional>

// Names one preparation of one tenant by the local-cache sync. It travels with every
// step of that preparation; a dictionary applies the step only while this context is
// still the current one.
class LocalCacheProjectionContext {
public:
    LocalCacheProjectionContext(qint64 tenantId, qint64 serial) : _tenantId(tenantId), _serial(serial) {}

    qint64 tenantId() const { return _tenantId; }
    qint64 serial() const { return _serial; }

    friend bool operator==(const LocalCacheProjectionContext& a, const LocalCacheProjectionContext& b) {
        return a._tenantId == b._tenantId && a._serial == b._serial;
    }

private:
    qint64 _tenantId;
    qint64 _serial;
};

// Whoever decides which context is current (the sync coordinator). None while no
// tenant is being synced: then every context is stale.
class LocalCacheProjectionContextSource {
public:
    virtual ~LocalCacheProjectionContextSource() = default;
    virtual std::optional<LocalCacheProjectionContext> currentProjectionContext() const = 0;
};
