#include "components/common/customer_receivable/customer_account_mutation_coordinator.h"

int CustomerAccountMutationCoordinator::begin(CustomerAccountTab tab) {
    const int number = ++_sequence;
    _activeMutations[tab].insert(number);
    if (!_disposed)
        Q_EMIT changed();
    return number;
}

void CustomerAccountMutationCoordinator::end(CustomerAccountTab tab, int number) {
    auto entry = _activeMutations.find(tab);
    if (entry == _activeMutations.end() || !entry->remove(number))
        return;
    if (entry->isEmpty())
        _activeMutations.erase(entry);
    if (!_disposed)
        Q_EMIT changed();
}

void CustomerAccountTabState::resetFilters() {
    dateStart.reset();
    dateEnd.reset();
    status.reset();
    code.clear();
}
