#pragma once

#include "model/biz/customer_finance_vo.h"

#include <QCoroTask>
#include <QString>
#include <functional>
#include <vector>

class CustomerReceivableDao;

// Thrown by the loader when its caller no longer wants the bills.
class CustomerOutstandingReceivableLoadCanceled : public std::exception {
public:
    const char* what() const noexcept override { return "outstanding receivable load canceled"; }
};

// Reads every bill of a customer that still awaits a receipt, 100 at a time.
class CustomerOutstandingReceivableLoader {
public:
    static constexpr int pageSize = 100;

    explicit CustomerOutstandingReceivableLoader(const CustomerReceivableDao& dao) : _dao(dao) {}

    // In the order first read. Throws CustomerOutstandingReceivableLoadCanceled when
    // `isCurrent` answers false at one of its checks.
    QCoro::Task<std::vector<CustomerReceivableBillVo>> load(QString customerId,
                                                            std::function<bool()> isCurrent = {}) const;

    // "id:" and the trimmed id, or "row:" and the bill's JSON text.
    static QString billIdentity(const CustomerReceivableBillVo& bill);

private:
    const CustomerReceivableDao& _dao;
};

enum class CustomerReceiptActionOutcome { empty, dismissed, refreshed, superseded, failed };

// Runs the receipt action of a customer row: read the open bills, then tell the user there
// is none or open the receipt dialog, and refresh after a saved receipt. A newer action or
// dispose() supersedes a running one, so only the newest press opens a dialog.
class CustomerReceiptActionCoordinator {
public:
    explicit CustomerReceiptActionCoordinator(CustomerOutstandingReceivableLoader loader) : _loader(loader) {}

    using DialogAction = std::function<QCoro::Task<bool>(std::vector<CustomerReceivableBillVo> bills)>;

    // A failure to read the bills never leaves run(); the actions' own exceptions do.
    QCoro::Task<CustomerReceiptActionOutcome> run(QString customerId, std::function<void()> onEmpty,
                                                  DialogAction openDialog,
                                                  std::function<QCoro::Task<>()> refresh);
    void dispose();

private:
    // Shared with running actions, which may outlive the coordinator.
    struct State {
        int generation = 0;
        bool disposed = false;
    };

    CustomerOutstandingReceivableLoader _loader;
    std::shared_ptr<State> _state = std::make_shared<State>();
};
