#pragma once

#include "state/single_val_bloc.h"

// The current tenant id; 0 means none. The live-data session owns it and turns every
// update into the app client's "data-tenant" header before the listeners hear of it.
class LocalTenantBLoC : public SingleValBLoC<qint64> {
    Q_OBJECT
public:
    explicit LocalTenantBLoC(QObject* parent = nullptr) : SingleValBLoC<qint64>(0, parent) {}

    // Prints the id, then publishes it.
    void update(qint64 tenantId) override;
};
