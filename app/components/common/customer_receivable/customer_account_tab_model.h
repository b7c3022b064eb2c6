#pragma once

#include "components/common/customer_receivable/customer_account_mutation_coordinator.h"
#include "components/common/customer_receivable/customer_receivable_controller.h"
#include "dao/customer_receivable_dao.h"
#include "model/biz/customer_finance_vo.h"

#include <QCoroTask>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// What one tab of the customer account dialog does, without its widgets: the list load with
// its selection, the detail load, paging, filters and the writes through the dialog's
// coordinator. Overlapping loads are told apart by the tab state's serials; while a write
// locks the dialog only forced reloads (and the selections they start) run.
class CustomerAccountTabModel : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        const CustomerReceivableDao* dao = nullptr;
        CustomerReceivableController* controller = nullptr;
        CustomerAccountMutationCoordinator* coordinator = nullptr;
        // The dialog's change callback, once per stored write.
        std::function<void()> onChanged;
        // False once the tab is no longer shown (or its workspace source died).
        std::function<bool()> shown;
        bool locked = false;
    };

    CustomerAccountTabModel(CustomerAccountTab tab, QString customerId, Hooks hooks,
                            QObject* parent = nullptr);

    CustomerAccountTab tab() const { return _tab; }
    CustomerAccountTabState& state() { return _state; }
    bool loading() const { return _loading; }
    bool loadingMore() const { return _loadingMore; }
    bool loadFailed() const { return _loadFailed; }
    bool detailLoading() const { return _detailLoading; }
    bool interactionLocked() const;
    bool hasMore() const;
    const CustomerReceivableController& hooksController() const { return *_hooks.controller; }
    CustomerAccountMutationCoordinator& hooksCoordinator() const { return *_hooks.coordinator; }

    // The shown document of the tab's kind (at most one is set).
    const std::optional<CustomerReceivableBillVo>& receivableDetail() const { return _receivableDetail; }
    const std::optional<CustomerReceiptVo>& receiptDetail() const { return _receiptDetail; }
    const std::optional<CustomerAdvanceVo>& advanceDetail() const { return _advanceDetail; }
    const std::vector<CustomerReceiptVo>& usages() const { return _usages; }
    std::optional<QString> detailId() const;
    // The highlighted document id under the redraw rule.
    std::optional<QString> displayedSelectionId();

    QCoro::Task<> reload(bool force = false);
    QCoro::Task<> selectReceivable(CustomerReceivableBillVo bill, bool force = false);
    QCoro::Task<> selectReceipt(CustomerReceiptVo receipt, bool force = false);
    QCoro::Task<> selectAdvance(CustomerAdvanceVo advance, bool force = false);
    QCoro::Task<> loadMore();
    void resetFilters();
    void setDetailCollapsed(bool collapsed);
    void scheduleReloadAfterMutation();

    // Writes through the coordinator; true when stored while the tab is still shown.
    QCoro::Task<bool> saveReceivable(CustomerReceivableBillVo bill);
    QCoro::Task<bool> saveReceipt(CustomerReceiptVo receipt);
    QCoro::Task<bool> saveAdvance(CustomerAdvanceVo advance);
    QCoro::Task<bool> cancelDocument(QString id);
    QCoro::Task<bool> syncAllocationSnapshot(QString id);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<bool> write(std::function<QCoro::Task<CommonMessage>()> call);
    QCoro::Task<> loadPage(bool append);
    QCoro::Task<> selectResolved();
    void clearDetailUnlessSelected(const std::optional<QString>& selectedId);
    bool stillShown() const { return !_hooks.shown || _hooks.shown(); }

    CustomerAccountTab _tab;
    QString _customerId;
    Hooks _hooks;
    CustomerAccountTabState _state;
    bool _loading = true;
    bool _loadingMore = false;
    bool _loadFailed = false;
    bool _detailLoading = false;
    std::optional<CustomerReceivableBillVo> _receivableDetail;
    std::optional<CustomerReceiptVo> _receiptDetail;
    std::optional<CustomerAdvanceVo> _advanceDetail;
    std::vector<CustomerReceiptVo> _usages;
};
