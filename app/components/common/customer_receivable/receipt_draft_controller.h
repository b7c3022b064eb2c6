#pragma once

#include "components/common/customer_receivable/receivable_draft_controller.h"
#include "model/biz/customer_finance_vo.h"
#include "utils/decimal.h"
#include "utils/json_value.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <exception>
#include <optional>
#include <vector>

// Spreads a receipt's three totals over the selected bills, oldest first: each bill is
// filled from the received money, then from the advance, then from the discount, and a
// discount must close its bill. Throws ArgumentError with the user's message.
class CustomerReceiptAllocationEngine {
public:
    std::vector<CustomerReceiptApplicationVo> allocate(const std::vector<CustomerReceivableBillVo>& bills,
                                                       const Decimal& receivedAmount,
                                                       const Decimal& advanceOffsetAmount,
                                                       const Decimal& discountAmount) const;

    // By date, then id (as text, missing last), then input position.
    static std::vector<CustomerReceivableBillVo> sortedBills(
        const std::vector<CustomerReceivableBillVo>& bills);
    // A missing unpaid amount is 0; a negative one throws.
    static Decimal unpaid(const CustomerReceivableBillVo& bill);
};

// A new receipt as it is sent.
class CustomerReceiptCreateRequest {
public:
    CustomerReceiptVo receipt;

    JsonValue toJson() const;
};

// The editable receipt behind the create-receipt dialog. Keeps the three totals
// non-negative, the advance offset within the available advance (and 0 while advances are
// not used), and their sum within the selected unpaid total.
class ReceiptDraftController {
public:
    struct Options {
        std::optional<QString> code;
        std::optional<QString> invoiced;
        std::optional<QString> receiptDate;
    };

    // Throws ArgumentError "可用预收款不能为负数" for a negative advance.
    ReceiptDraftController(const Decimal& availableAdvance, QString customerId, Options options = {});

    const Decimal& availableAdvance() const { return _availableAdvance; }
    QString customerId;
    std::optional<QString> receiptDate;
    std::optional<QString> code;
    std::optional<QString> receiptWay;
    std::optional<QString> invoiced;
    std::optional<QString> invoiceDate;
    std::optional<QString> invoiceNo;
    std::optional<Decimal> invoiceAmount;
    std::optional<QString> invoiceMemo;
    std::optional<QString> memo;

    ReceiptDraftController& replaceBills(const std::vector<CustomerReceivableBillVo>& bills);
    const std::vector<CustomerReceivableBillVo>& bills() const { return _bills; }
    QStringList selectedBillIds() const { return _selectedIds; }
    std::vector<CustomerReceivableBillVo> selectedBills() const;
    Decimal selectedUnpaidAmount() const;

    const Decimal& receivedAmount() const { return _receivedAmount; }
    const Decimal& advanceOffsetAmount() const { return _advanceOffsetAmount; }
    const Decimal& discountAmount() const { return _discountAmount; }
    bool useAdvance() const { return _useAdvance; }
    bool hasManualApplications() const { return _manualApplications.has_value(); }
    Decimal processedAmount() const { return _receivedAmount + _advanceOffsetAmount + _discountAmount; }
    std::vector<CustomerReceiptApplicationVo> applications() const;

    // Each setter throws ArgumentError and leaves the draft unchanged when refused.
    ReceiptDraftController& setBillSelected(const QString& billId, bool selected);
    ReceiptDraftController& setReceivedAmount(const Decimal& amount);
    ReceiptDraftController& setAdvanceOffsetAmount(const Decimal& amount);
    ReceiptDraftController& setDiscountAmount(const Decimal& amount);
    ReceiptDraftController& setUseAdvance(bool useAdvance);
    // The user's own split; each application holds the bill id and its three parts.
    ReceiptDraftController& replaceManualApplications(
        const std::vector<CustomerReceiptApplicationVo>& applications);

    CustomerReceivableValidationResult validate() const;
    // Throws StateError with the validation message on an invalid draft.
    CustomerReceiptCreateRequest buildRequest() const;

    QString selectedSignature() const;
    static QString argumentMessage(std::exception_ptr error);

private:
    std::vector<CustomerReceiptApplicationVo> automaticApplications() const;
    void resetForSelection();
    void setTotals(const Decimal& advanceOffset, const Decimal& discount, const Decimal& received);
    void validateTotalBounds(const Decimal& advanceOffset, const Decimal& discount,
                             const Decimal& received) const;
    std::vector<CustomerReceiptApplicationVo> normalizeManualApplications(
        const std::vector<CustomerReceiptApplicationVo>& applications, const Decimal& advanceSum,
        const Decimal& discountSum, const Decimal& receivedSum) const;

    Decimal _availableAdvance;
    CustomerReceiptAllocationEngine _engine;
    std::vector<CustomerReceivableBillVo> _bills;
    QStringList _selectedIds;
    Decimal _receivedAmount;
    Decimal _advanceOffsetAmount;
    Decimal _discountAmount;
    bool _useAdvance = true;
    std::optional<std::vector<CustomerReceiptApplicationVo>> _manualApplications;
};

// "SK" and the local date and time digits.
QString customerReceiptDefaultCode(const QDateTime& now);
QString customerReceiptNormalizeCode(const QString& text, const QDateTime& now);
