#include "components/common/customer_receivable/customer_account_tab_model.h"

#include "utils/debug_print.h"
#include "utils/detached_task.h"
#include "utils/errors.h"

namespace {

CustomerFinanceDocumentType accountTabKind(CustomerAccountTab tab) {
    switch (tab) {
        case CustomerAccountTab::receivable:
            return CustomerFinanceDocumentType::receivable;
        case CustomerAccountTab::receipt:
            return CustomerFinanceDocumentType::receipt;
        case CustomerAccountTab::advance:
            break;
    }
    return CustomerFinanceDocumentType::advance;
}

template <class T>
std::optional<QString> accountTabIdOf(const std::optional<T>& document) {
    return document ? document->id : std::nullopt;
}

bool accountTabHasId(const std::optional<QString>& id) {
    return id && !id->isEmpty();
}

}  // namespace

CustomerAccountTabModel::CustomerAccountTabModel(CustomerAccountTab tab, QString customerId, Hooks hooks,
                                                 QObject* parent)
    : QObject(parent), _tab(tab), _customerId(std::move(customerId)), _hooks(std::move(hooks)) {
    if (_hooks.coordinator)
        connect(_hooks.coordinator, &CustomerAccountMutationCoordinator::changed, this,
                &CustomerAccountTabModel::changed);
}

bool CustomerAccountTabModel::interactionLocked() const {
    return _hooks.locked || (_hooks.coordinator && _hooks.coordinator->interactionLocked());
}

bool CustomerAccountTabModel::hasMore() const {
    switch (_tab) {
        case CustomerAccountTab::receivable:
            return _hooks.controller->hasMoreReceivables();
        case CustomerAccountTab::receipt:
            return _hooks.controller->hasMoreReceipts();
        case CustomerAccountTab::advance:
            break;
    }
    return _hooks.controller->hasMoreAdvances();
}

std::optional<QString> CustomerAccountTabModel::detailId() const {
    switch (_tab) {
        case CustomerAccountTab::receivable:
            return accountTabIdOf(_receivableDetail);
        case CustomerAccountTab::receipt:
            return accountTabIdOf(_receiptDetail);
        case CustomerAccountTab::advance:
            break;
    }
    return accountTabIdOf(_advanceDetail);
}

std::optional<QString> CustomerAccountTabModel::displayedSelectionId() {
    if (_loading)
        return std::nullopt;
    const bool locked = interactionLocked();
    const auto pick = [&](const auto& list) -> std::optional<QString> {
        const auto selection = locked ? _state.currentSelection(list) : _state.resolveSelection(list);
        return selection ? selection->id : std::nullopt;
    };
    switch (_tab) {
        case CustomerAccountTab::receivable:
            return pick(_hooks.controller->receivables());
        case CustomerAccountTab::receipt:
            return pick(_hooks.controller->receipts());
        case CustomerAccountTab::advance:
            break;
    }
    return pick(_hooks.controller->advances());
}

QCoro::Task<> CustomerAccountTabModel::loadPage(bool append) {
    CustomerDocumentLoadOptions options;
    options.append = append;
    options.status = _state.status;
    options.loadReceivables = _tab == CustomerAccountTab::receivable;
    options.loadReceipts = _tab == CustomerAccountTab::receipt;
    options.loadAdvances = _tab == CustomerAccountTab::advance;
    switch (_tab) {
        case CustomerAccountTab::receivable:
            options.receivableDateStart = _state.dateStart;
            options.receivableDateEnd = _state.dateEnd;
            break;
        case CustomerAccountTab::receipt:
            options.receiptDateStart = _state.dateStart;
            options.receiptDateEnd = _state.dateEnd;
            break;
        case CustomerAccountTab::advance:
            options.advanceDateStart = _state.dateStart;
            options.advanceDateEnd = _state.dateEnd;
            break;
    }
    auto loading = _hooks.controller->loadCustomerDocuments(_customerId, accountTabKind(_tab), _state.code,
                                                            std::move(options));
    co_await std::move(loading);
}

void CustomerAccountTabModel::clearDetailUnlessSelected(const std::optional<QString>& selectedId) {
    if (detailId() == selectedId)
        return;
    _receivableDetail.reset();
    _receiptDetail.reset();
    _advanceDetail.reset();
}

QCoro::Task<> CustomerAccountTabModel::reload(bool force) {
    if (interactionLocked() && !force)
        co_return;
    const int serial = _state.beginRequest();
    _loading = true;
    _loadFailed = false;
    Q_EMIT changed();
    QPointer<CustomerAccountTabModel> self(this);
    try {
        auto loading = loadPage(false);
        co_await std::move(loading);
    } catch (...) {
        if (self && stillShown() && serial == _state.requestSerial) {
            debugPrint(QStringLiteral("客户单据加载失败：") + describeError(std::current_exception()));
            _loading = false;
            _loadFailed = true;
            Q_EMIT changed();
        }
        co_return;
    }
    if (!self || !stillShown() || serial != _state.requestSerial)
        co_return;
    auto selecting = selectResolved();
    co_await std::move(selecting);
}

QCoro::Task<> CustomerAccountTabModel::selectResolved() {
    switch (_tab) {
        case CustomerAccountTab::receivable: {
            const auto selection = _state.resolveSelection(_hooks.controller->receivables());
            _loading = false;
            clearDetailUnlessSelected(selection ? selection->id : std::nullopt);
            Q_EMIT changed();
            if (selection) {
                auto selecting = selectReceivable(*selection, true);
                co_await std::move(selecting);
            }
            co_return;
        }
        case CustomerAccountTab::receipt: {
            const auto selection = _state.resolveSelection(_hooks.controller->receipts());
            _loading = false;
            clearDetailUnlessSelected(selection ? selection->id : std::nullopt);
            Q_EMIT changed();
            if (selection) {
                auto selecting = selectReceipt(*selection, true);
                co_await std::move(selecting);
            }
            co_return;
        }
        case CustomerAccountTab::advance:
            break;
    }
    const auto selection = _state.resolveSelection(_hooks.controller->advances());
    _loading = false;
    clearDetailUnlessSelected(selection ? selection->id : std::nullopt);
    Q_EMIT changed();
    if (selection) {
        auto selecting = selectAdvance(*selection, true);
        co_await std::move(selecting);
    }
}

QCoro::Task<> CustomerAccountTabModel::selectReceivable(CustomerReceivableBillVo bill, bool force) {
    if (interactionLocked() && !force)
        co_return;
    _state.selectedId = bill.id;
    _state.detailCollapsed = false;
    const int serial = _state.beginDetailRequest();
    _receivableDetail = bill;
    _detailLoading = accountTabHasId(bill.id);
    Q_EMIT changed();
    QPointer<CustomerAccountTabModel> self(this);
    try {
        auto loading = _hooks.controller->loadReceivableForDialog(bill);
        CustomerReceivableBillVo loaded = co_await std::move(loading);
        if (self && stillShown() && serial == _state.detailRequestSerial) {
            _receivableDetail = std::move(loaded);
            Q_EMIT changed();
        }
    } catch (...) {
        debugPrint(QStringLiteral("应收单详情加载失败：") + describeError(std::current_exception()));
    }
    if (self && stillShown() && serial == _state.detailRequestSerial) {
        _detailLoading = false;
        Q_EMIT changed();
    }
}

QCoro::Task<> CustomerAccountTabModel::selectReceipt(CustomerReceiptVo receipt, bool force) {
    if (interactionLocked() && !force)
        co_return;
    _state.selectedId = receipt.id;
    _state.detailCollapsed = false;
    const int serial = _state.beginDetailRequest();
    _receiptDetail = receipt;
    _detailLoading = accountTabHasId(receipt.id);
    Q_EMIT changed();
    QPointer<CustomerAccountTabModel> self(this);
    try {
        auto loading = _hooks.controller->loadReceiptForDialog(receipt);
        CustomerReceiptVo loaded = co_await std::move(loading);
        if (self && stillShown() && serial == _state.detailRequestSerial) {
            _receiptDetail = std::move(loaded);
            Q_EMIT changed();
        }
    } catch (...) {
        debugPrint(QStringLiteral("收款单详情加载失败：") + describeError(std::current_exception()));
    }
    if (self && stillShown() && serial == _state.detailRequestSerial) {
        _detailLoading = false;
        Q_EMIT changed();
    }
}

QCoro::Task<> CustomerAccountTabModel::selectAdvance(CustomerAdvanceVo advance, bool force) {
    if (interactionLocked() && !force)
        co_return;
    _state.selectedId = advance.id;
    _state.detailCollapsed = false;
    const int serial = _state.beginDetailRequest();
    _advanceDetail = advance;
    _detailLoading = accountTabHasId(advance.id);
    _usages.clear();
    Q_EMIT changed();
    QPointer<CustomerAccountTabModel> self(this);
    try {
        // The advance and the receipts that used it load together.
        auto loading = _hooks.controller->loadAdvanceForDialog(advance);
        std::optional<QCoro::Task<std::vector<CustomerReceiptVo>>> usageLoad;
        if (accountTabHasId(advance.id))
            usageLoad.emplace(_hooks.dao->loadAdvanceReceiptUsages(*advance.id));
        CustomerAdvanceVo loaded = co_await std::move(loading);
        std::vector<CustomerReceiptVo> usages;
        if (usageLoad)
            usages = co_await std::move(*usageLoad);
        if (self && stillShown() && serial == _state.detailRequestSerial) {
            _advanceDetail = std::move(loaded);
            _usages = std::move(usages);
            Q_EMIT changed();
        }
    } catch (...) {
        debugPrint(QStringLiteral("预收款详情加载失败：") + describeError(std::current_exception()));
    }
    if (self && stillShown() && serial == _state.detailRequestSerial) {
        _detailLoading = false;
        Q_EMIT changed();
    }
}

QCoro::Task<> CustomerAccountTabModel::loadMore() {
    if (interactionLocked() || _loadingMore || !hasMore())
        co_return;
    _loadingMore = true;
    Q_EMIT changed();
    QPointer<CustomerAccountTabModel> self(this);
    try {
        auto loading = loadPage(true);
        co_await std::move(loading);
    } catch (...) {
        debugPrint(QStringLiteral("客户单据下一页加载失败：") + describeError(std::current_exception()));
    }
    if (self && stillShown()) {
        _loadingMore = false;
        Q_EMIT changed();
    }
}

void CustomerAccountTabModel::resetFilters() {
    if (interactionLocked())
        return;
    _state.resetFilters();
    Q_EMIT changed();
    startDetached(reload());
}

void CustomerAccountTabModel::setDetailCollapsed(bool collapsed) {
    if (interactionLocked())
        return;
    _state.detailCollapsed = collapsed;
    Q_EMIT changed();
}

void CustomerAccountTabModel::scheduleReloadAfterMutation() {
    QPointer<CustomerAccountTabModel> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self && self->stillShown())
                startDetached(self->reload(true));
        },
        Qt::QueuedConnection);
}

QCoro::Task<bool> CustomerAccountTabModel::write(std::function<QCoro::Task<CommonMessage>()> call) {
    QPointer<CustomerAccountTabModel> self(this);
    std::function<QCoro::Task<bool>()> action = [self, call]() -> QCoro::Task<bool> {
        auto calling = call();
        const CommonMessage reply = co_await std::move(calling);
        if (!reply.success || !self || !self->stillShown())
            co_return false;
        if (self->_hooks.onChanged)
            self->_hooks.onChanged();
        co_return true;
    };
    auto running = _hooks.coordinator->run<bool>(_tab, std::move(action));
    co_return co_await std::move(running);
}

QCoro::Task<bool> CustomerAccountTabModel::saveReceivable(CustomerReceivableBillVo bill) {
    const CustomerReceivableDao* dao = _hooks.dao;
    auto writing = write([dao, bill] { return dao->saveReceivable(bill.toJson()); });
    co_return co_await std::move(writing);
}

QCoro::Task<bool> CustomerAccountTabModel::saveReceipt(CustomerReceiptVo receipt) {
    const CustomerReceivableDao* dao = _hooks.dao;
    auto writing = write([dao, receipt] { return dao->saveReceipt(receipt.toJson()); });
    co_return co_await std::move(writing);
}

QCoro::Task<bool> CustomerAccountTabModel::saveAdvance(CustomerAdvanceVo advance) {
    const CustomerReceivableDao* dao = _hooks.dao;
    auto writing = write([dao, advance] { return dao->saveAdvance(advance.toJson()); });
    co_return co_await std::move(writing);
}

QCoro::Task<bool> CustomerAccountTabModel::cancelDocument(QString id) {
    const CustomerReceivableDao* dao = _hooks.dao;
    const CustomerAccountTab tab = _tab;
    auto writing = write([dao, tab, id] {
        switch (tab) {
            case CustomerAccountTab::receivable:
                return dao->cancelReceivable(id);
            case CustomerAccountTab::receipt:
                return dao->cancelReceipt(id);
            case CustomerAccountTab::advance:
                break;
        }
        return dao->cancelAdvance(id);
    });
    co_return co_await std::move(writing);
}

QCoro::Task<bool> CustomerAccountTabModel::syncAllocationSnapshot(QString id) {
    const CustomerReceivableDao* dao = _hooks.dao;
    auto writing = write([dao, id] { return dao->syncReceivableAllocationSnapshot(id); });
    co_return co_await std::move(writing);
}
