#pragma once

#include "model/biz/customer_finance_vo.h"
#include "utils/decimal.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

// The rules every customer finance screen decides alike: how an amount reads, whether a
// record's amounts may be shown at all, what may still change on a stored document, and
// the default numbers and dates of new documents.

// "***" for none, else "¥ " and the exact decimal text.
QString customerFinanceMoneyText(const std::optional<Decimal>& amount);

// The server leaves out what the user may not see; only an explicit false denies.
bool customerReceivableBillAmountVisible(const CustomerReceivableBillVo& bill);
bool customerReceivableDetailAmountVisible(const CustomerReceivableBillVo& bill);
bool customerReceiptDetailAmountVisible(const CustomerReceiptVo& receipt);
bool customerReceiptApplicationAmountVisible(const CustomerReceiptApplicationVo& application);
bool customerAdvanceDetailAmountVisible(const CustomerAdvanceVo& advance,
                                        const std::vector<CustomerReceiptVo>& receipts = {});

struct CustomerReceivableEditPolicy {
    bool canEditDate = false;
    bool canEditCode = false;
    bool canEditAmount = false;
    bool canEditMemo = false;
    bool canSyncAllocationSnapshot = false;
    bool canCancel = false;
};

struct CustomerAdvanceDetailEditPolicy {
    bool canEditAmount = false;
    bool canEdit = false;
    bool canEditMemo = false;
    bool canCancel = false;
};

// Paid into: "P"/"Y", any received, offset or discount above 0, or a live receipt.
bool customerReceivableHasPaymentEffect(const CustomerReceivableBillVo& bill);
CustomerReceivableEditPolicy customerReceivableEditPolicy(const CustomerReceivableBillVo& bill);
CustomerAdvanceDetailEditPolicy customerAdvanceDetailEditPolicy(const CustomerAdvanceVo& advance);
// The advance dialog's rule: a missing offset counts as nothing used.
bool customerAdvanceCanEditAmount(const CustomerAdvanceVo& advance);
bool customerAdvanceIsReadOnly(const CustomerAdvanceVo& advance);
// "已撤销" for "R", "正常" otherwise.
QString customerAdvanceStatusText(const std::optional<QString>& status);

// Field-by-field copies for editors. The lists are shared values: editors replace header
// fields only.
CustomerReceivableBillVo copyReceivableBill(const CustomerReceivableBillVo& bill);
CustomerReceiptVo copyReceipt(const CustomerReceiptVo& receipt);
CustomerAdvanceVo copyAdvance(const CustomerAdvanceVo& advance);

// The local date and time as yyyyMMddHHmmss, every part zero-padded.
QString customerFinanceDateTimeDigits(const QDateTime& localTime);
// The local date as yyyy-MM-dd.
QString customerFinanceDateText(const QDate& date);

QString customerAdvanceDefaultCode(const QDateTime& now);
QString customerAdvanceDefaultDate(const QDateTime& now);
// Trimmed; a blank number becomes the default number at `now`.
QString customerAdvanceNormalizeCode(const QString& text, const QDateTime& now);

// The receivables table's amount: "***" when not visible or absent, else the exact text.
QString customerReceivableTableAmount(const std::optional<Decimal>& amount, std::optional<bool> visible);
bool customerReceivableSummaryAmountsVisible(const CustomerReceivableSummaryVo& summary);
// 0 for no summaries; none as soon as one lacks the field; else the exact sum.
std::optional<Decimal> customerReceivableSummaryTotal(
    const std::vector<CustomerReceivableSummaryVo>& summaries,
    const std::function<std::optional<Decimal>(const CustomerReceivableSummaryVo&)>& field);
