#include "components/common/customer_receivable/customer_finance_rules.h"

#include <QDate>
#include <QTime>
#include <initializer_list>

namespace {

bool customerFinancePermitted(const std::optional<bool>& permission) {
    return permission != false;
}

bool customerFinanceAllPresent(std::initializer_list<const std::optional<Decimal>*> amounts) {
    for (const std::optional<Decimal>* amount : amounts) {
        if (!amount->has_value())
            return false;
    }
    return true;
}

bool customerFinanceAboveZero(const std::optional<Decimal>& amount) {
    return amount && amount->signum() > 0;
}

QString customerFinancePadded(int value, int width) {
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

}  // namespace

QString customerFinanceMoneyText(const std::optional<Decimal>& amount) {
    if (!amount)
        return QStringLiteral("***");
    return QStringLiteral("¥ ") + amount->toString();
}

bool customerReceivableBillAmountVisible(const CustomerReceivableBillVo& bill) {
    return customerFinancePermitted(bill.hasPricePermission) &&
           customerFinanceAllPresent({&bill.sendAmount, &bill.returnAmount, &bill.flowAmount,
                                      &bill.billDiscountAmount, &bill.receivableAmount, &bill.receivedAmount,
                                      &bill.advanceOffsetAmount, &bill.receiptDiscountAmount,
                                      &bill.unpaidAmount});
}

bool customerReceivableDetailAmountVisible(const CustomerReceivableBillVo& bill) {
    if (!customerReceivableBillAmountVisible(bill))
        return false;
    for (const CustomerReceivableBillLineVo& line : bill.lines) {
        if (!customerFinancePermitted(line.hasPricePermission) || !line.sourceAmount)
            return false;
    }
    for (const CustomerReceiptVo& receipt : bill.receipts) {
        if (!customerReceiptDetailAmountVisible(receipt))
            return false;
    }
    return true;
}

bool customerReceiptApplicationAmountVisible(const CustomerReceiptApplicationVo& application) {
    return customerFinancePermitted(application.hasPricePermission) &&
           customerFinanceAllPresent({&application.beforeUnpaidAmount, &application.currentReceivedAmount,
                                      &application.currentAdvanceOffsetAmount, &application.discountAmount,
                                      &application.afterUnpaidAmount});
}

bool customerReceiptDetailAmountVisible(const CustomerReceiptVo& receipt) {
    if (!customerFinancePermitted(receipt.hasPricePermission) ||
        !customerFinanceAllPresent({&receipt.receivedAmount, &receipt.advanceOffsetAmount,
                                    &receipt.discountAmount, &receipt.processedAmount}))
        return false;
    if (receipt.invoiced == QStringLiteral("Y") && !receipt.invoiceAmount)
        return false;
    for (const CustomerReceiptApplicationVo& application : receipt.applications) {
        if (!customerReceiptApplicationAmountVisible(application))
            return false;
    }
    return true;
}

bool customerAdvanceDetailAmountVisible(const CustomerAdvanceVo& advance,
                                        const std::vector<CustomerReceiptVo>& receipts) {
    if (!customerFinancePermitted(advance.hasPricePermission) ||
        !customerFinanceAllPresent({&advance.advanceAmount, &advance.offsetAmount, &advance.balanceAmount}))
        return false;
    for (const CustomerReceiptVo& receipt : receipts) {
        if (!customerFinancePermitted(receipt.hasPricePermission) || !receipt.advanceOffsetAmount)
            return false;
        for (const CustomerReceiptApplicationVo& application : receipt.applications) {
            if (!customerReceiptApplicationAmountVisible(application))
                return false;
        }
    }
    return true;
}

bool customerReceivableHasPaymentEffect(const CustomerReceivableBillVo& bill) {
    if (bill.sts == QStringLiteral("P") || bill.sts == QStringLiteral("Y"))
        return true;
    if (customerFinanceAboveZero(bill.receivedAmount) || customerFinanceAboveZero(bill.advanceOffsetAmount) ||
        customerFinanceAboveZero(bill.receiptDiscountAmount))
        return true;
    for (const CustomerReceiptVo& receipt : bill.receipts) {
        if (receipt.sts != QStringLiteral("R"))
            return true;
    }
    return false;
}

CustomerReceivableEditPolicy customerReceivableEditPolicy(const CustomerReceivableBillVo& bill) {
    const bool cancelled = bill.sts == QStringLiteral("R");
    const bool open = !cancelled && !customerReceivableHasPaymentEffect(bill);
    CustomerReceivableEditPolicy policy;
    policy.canEditDate = open;
    policy.canEditCode = open;
    policy.canEditAmount = open;
    policy.canEditMemo = !cancelled;
    policy.canSyncAllocationSnapshot = open;
    policy.canCancel = open;
    return policy;
}

CustomerAdvanceDetailEditPolicy customerAdvanceDetailEditPolicy(const CustomerAdvanceVo& advance) {
    const bool cancelled = advance.sts == QStringLiteral("R");
    const bool untouched = advance.offsetAmount && advance.offsetAmount->isZero();
    CustomerAdvanceDetailEditPolicy policy;
    policy.canEditAmount = !cancelled && untouched;
    policy.canEdit = !cancelled;
    policy.canEditMemo = !cancelled;
    policy.canCancel = !cancelled && untouched;
    return policy;
}

bool customerAdvanceCanEditAmount(const CustomerAdvanceVo& advance) {
    return !customerAdvanceIsReadOnly(advance) && advance.canEditAmount();
}

bool customerAdvanceIsReadOnly(const CustomerAdvanceVo& advance) {
    return advance.sts == QStringLiteral("R");
}

QString customerAdvanceStatusText(const std::optional<QString>& status) {
    return status == QStringLiteral("R") ? QStringLiteral("已撤销") : QStringLiteral("正常");
}

CustomerReceivableBillVo copyReceivableBill(const CustomerReceivableBillVo& bill) {
    return bill;
}
CustomerReceiptVo copyReceipt(const CustomerReceiptVo& receipt) {
    return receipt;
}
CustomerAdvanceVo copyAdvance(const CustomerAdvanceVo& advance) {
    return advance;
}

QString customerFinanceDateText(const QDate& date) {
    return customerFinancePadded(date.year(), 4) + QLatin1Char('-') + customerFinancePadded(date.month(), 2) +
           QLatin1Char('-') + customerFinancePadded(date.day(), 2);
}

QString customerFinanceDateTimeDigits(const QDateTime& localTime) {
    const QDate date = localTime.date();
    const QTime time = localTime.time();
    return customerFinancePadded(date.year(), 4) + customerFinancePadded(date.month(), 2) +
           customerFinancePadded(date.day(), 2) + customerFinancePadded(time.hour(), 2) +
           customerFinancePadded(time.minute(), 2) + customerFinancePadded(time.second(), 2);
}

QString customerAdvanceDefaultCode(const QDateTime& now) {
    return QStringLiteral("YSK") + customerFinanceDateTimeDigits(now);
}

QString customerAdvanceDefaultDate(const QDateTime& now) {
    return customerFinanceDateText(now.date());
}

QString customerAdvanceNormalizeCode(const QString& text, const QDateTime& now) {
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? customerAdvanceDefaultCode(now) : trimmed;
}

QString customerReceivableTableAmount(const std::optional<Decimal>& amount, std::optional<bool> visible) {
    if (visible != true || !amount)
        return QStringLiteral("***");
    return amount->toString();
}

bool customerReceivableSummaryAmountsVisible(const CustomerReceivableSummaryVo& summary) {
    return customerFinancePermitted(summary.hasPricePermission) &&
           customerFinanceAllPresent({&summary.sendAmount, &summary.returnAmount,
                                      &summary.pendingReceivableAmount, &summary.receivableAmount,
                                      &summary.discountAmount, &summary.receivedAmount, &summary.unpaidAmount,
                                      &summary.advanceBalanceAmount});
}

std::optional<Decimal> customerReceivableSummaryTotal(
    const std::vector<CustomerReceivableSummaryVo>& summaries,
    const std::function<std::optional<Decimal>(const CustomerReceivableSummaryVo&)>& field) {
    Decimal total;
    for (const CustomerReceivableSummaryVo& summary : summaries) {
        const std::optional<Decimal> value = field(summary);
        if (!value)
            return std::nullopt;
        total += *value;
    }
    return total;
}
