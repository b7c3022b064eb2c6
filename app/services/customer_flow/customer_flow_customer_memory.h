#pragma once

#include <QHash>
#include <QString>
#include <optional>

// The customer last chosen in the customer-flow forms, per tenant. In memory only: it
// is forgotten when the app ends.
class CustomerFlowCustomerMemory {
public:
    // Stores the customer for the tenant; none forgets the tenant's entry.
    void remember(qint64 tenantId, const std::optional<QString>& customerId);
    std::optional<QString> recall(qint64 tenantId) const;

private:
    QHash<qint64, QString> _customerIdsByTenant;
};
