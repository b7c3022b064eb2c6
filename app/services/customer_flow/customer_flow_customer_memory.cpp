#include "services/customer_flow/customer_flow_customer_memory.h"

void CustomerFlowCustomerMemory::remember(qint64 tenantId, const std::optional<QString>& customerId) {
    if (!customerId) {
        _customerIdsByTenant.remove(tenantId);
        return;
    }
    _customerIdsByTenant.insert(tenantId, *customerId);
}

std::optional<QString> CustomerFlowCustomerMemory::recall(qint64 tenantId) const {
    const auto it = _customerIdsByTenant.constFind(tenantId);
    if (it == _customerIdsByTenant.constEnd())
        return std::nullopt;
    return *it;
}
