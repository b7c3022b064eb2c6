#include "components/common/customer_receivable/customer_receipt_action_coordinator.h"

#include "dao/customer_receivable_dao.h"
#include "utils/json_writer.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <memory>

QString CustomerOutstandingReceivableLoader::billIdentity(const CustomerReceivableBillVo& bill) {
    const QString id = bill.id.value_or(QString()).trimmed();
    if (!id.isEmpty())
        return QStringLiteral("id:") + id;
    return QStringLiteral("row:") + JsonWriter::write(bill.toJson());
}

QCoro::Task<std::vector<CustomerReceivableBillVo>> CustomerOutstandingReceivableLoader::load(
    QString customerId, std::function<bool()> isCurrent) const {
    // The loader may be gone before the reads end; the data port outlives it.
    const CustomerReceivableDao& dao = _dao;
    const auto stillWanted = [&isCurrent] { return !isCurrent || isCurrent(); };
    QSet<QString> seen;
    QStringList keptOrder;
    QHash<QString, CustomerReceivableBillVo> kept;
    qint64 begin = 0;
    while (stillWanted()) {
        JsonObject parameters{{QStringLiteral("simple#customerId"), customerId},
                              {QStringLiteral("begin"), begin},
                              {QStringLiteral("pageSize"), pageSize}};
        auto reading = dao.loadReceivables(std::move(parameters));
        const std::vector<CustomerReceivableBillVo> page = co_await std::move(reading);
        if (!stillWanted())
            throw CustomerOutstandingReceivableLoadCanceled();
        int newIdentities = 0;
        for (const CustomerReceivableBillVo& bill : page) {
            const QString identity = billIdentity(bill);
            if (!seen.contains(identity)) {
                seen.insert(identity);
                ++newIdentities;
            }
            if (bill.customerId != customerId || bill.sts == QStringLiteral("R") ||
                bill.sts == QStringLiteral("Y"))
                continue;
            if (bill.unpaidAmount && bill.unpaidAmount->signum() <= 0)
                continue;
            if (!kept.contains(identity)) {
                kept.insert(identity, bill);
                keptOrder.append(identity);
            }
        }
        if (page.size() < static_cast<size_t>(pageSize) || page.empty() || newIdentities == 0)
            break;
        begin += static_cast<qint64>(page.size());
    }
    if (!stillWanted())
        throw CustomerOutstandingReceivableLoadCanceled();
    std::vector<CustomerReceivableBillVo> bills;
    bills.reserve(static_cast<size_t>(keptOrder.size()));
    for (const QString& identity : keptOrder)
        bills.push_back(kept.value(identity));
    co_return bills;
}

QCoro::Task<CustomerReceiptActionOutcome> CustomerReceiptActionCoordinator::run(
    QString customerId, std::function<void()> onEmpty, DialogAction openDialog,
    std::function<QCoro::Task<>()> refresh) {
    const std::shared_ptr<State> state = _state;
    const int generation = ++state->generation;
    const auto current = [state, generation] { return !state->disposed && state->generation == generation; };
    std::vector<CustomerReceivableBillVo> bills;
    try {
        auto loading = _loader.load(customerId, current);
        bills = co_await std::move(loading);
    } catch (const CustomerOutstandingReceivableLoadCanceled&) {
        co_return CustomerReceiptActionOutcome::superseded;
    } catch (...) {
        co_return current() ? CustomerReceiptActionOutcome::failed : CustomerReceiptActionOutcome::superseded;
    }
    if (!current())
        co_return CustomerReceiptActionOutcome::superseded;
    if (bills.empty()) {
        onEmpty();
        co_return CustomerReceiptActionOutcome::empty;
    }
    auto dialog = openDialog(std::move(bills));
    const bool saved = co_await std::move(dialog);
    if (!current())
        co_return CustomerReceiptActionOutcome::superseded;
    if (!saved)
        co_return CustomerReceiptActionOutcome::dismissed;
    auto refreshing = refresh();
    co_await std::move(refreshing);
    co_return CustomerReceiptActionOutcome::refreshed;
}

void CustomerReceiptActionCoordinator::dispose() {
    _state->disposed = true;
    ++_state->generation;
}
