#pragma once

#include "state/single_val_bloc.h"

// The current tenant id; 0 means no tenant. Every update also becomes the main
// client's "data-tenant" header, which the event-stream client reads at each connect.
class LocalTenantBLoC : public SingleValBLoC<qint64> {
    Q_OBJECT
public:
    explicit LocalTenantBLoC(QObject* parent = nullptr) : SingleValBLoC<qint64>(0, parent) {}

    // Writes the header (0 as it is), prints the id, then publishes it.
    void update(qint64 tenantId) override;
};
