#pragma once

#include "model/biz/customer_finance_vo.h"
#include "utils/decimal.h"
#include "utils/json_value.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// The outcome of a create draft's checks; the message is empty when valid.
struct CustomerReceivableValidationResult {
    bool valid = true;
    QString message;

    static CustomerReceivableValidationResult ok() { return {}; }
    static CustomerReceivableValidationResult invalid(QString text) { return {false, std::move(text)}; }
};

// Shipments ("CO") raise a bill, customer ("ROT") and order ("COT") returns lower it,
// whatever the sign the movement was stored with.
class CustomerReceivableCalculator {
public:
    static Decimal sendAmountFor(const std::optional<QString>& allocType,
                                 const std::optional<Decimal>& amount);
    static Decimal returnAmountFor(const std::optional<QString>& allocType,
                                   const std::optional<Decimal>& amount);
    static Decimal absolute(const std::optional<Decimal>& amount);
};

// A new bill as it is sent.
class CustomerReceivableCreateRequest {
public:
    CustomerReceivableBillVo bill;

    JsonValue toJson() const;
};

// The draft behind the create-bill dialog: the movements on offer, the picked ones and
// the amount charged. The amount follows the selection until the user types one.
class ReceivableDraftController {
public:
    explicit ReceivableDraftController(QString customerId);

    QString customerId;
    std::optional<QString> receivableDate;
    std::optional<QString> code;
    std::optional<QString> memo;

    ReceivableDraftController& replaceLines(const std::vector<CustomerReceivableSourceLineVo>& lines);
    static bool isLineSelectable(const CustomerReceivableSourceLineVo& line);

    const std::vector<CustomerReceivableSourceLineVo>& lines() const { return _lines; }
    QStringList selectedAllocationIds() const { return _selectedAllocationIds; }
    std::vector<CustomerReceivableSourceLineVo> selectedLines() const;
    QStringList availableAllocationIds() const;
    bool isSelected(const QString& allocationId) const {
        return _selectedAllocationIds.contains(allocationId);
    }

    // Selection; each ends by following the net amount unless one was typed.
    ReceivableDraftController& toggleLine(const QString& allocationId);
    ReceivableDraftController& selectDate(const QString& filledDate, bool selected);
    ReceivableDraftController& selectAll(bool selected);
    ReceivableDraftController& setReceivableAmount(const Decimal& amount);

    Decimal sendAmount() const;
    Decimal returnAmount() const;
    Decimal flowAmount() const;
    Decimal billDiscountAmount() const { return flowAmount() - _receivableAmount; }
    const Decimal& receivableAmount() const { return _receivableAmount; }
    bool receivableAmountManual() const { return _receivableAmountManual; }

    CustomerReceivableValidationResult validate() const;
    // Does not validate.
    CustomerReceivableCreateRequest buildRequest() const;

private:
    void syncReceivableAmountIfAutomatic();

    std::vector<CustomerReceivableSourceLineVo> _lines;
    QStringList _selectedAllocationIds;
    Decimal _receivableAmount;
    bool _receivableAmountManual = false;
};

// "YS" and the local date and time digits.
QString customerReceivableDefaultCode(const QDateTime& now);
QString customerReceivableNormalizeCode(const QString& text, const QDateTime& now);
