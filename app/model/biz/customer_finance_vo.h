#pragma once

#include "utils/decimal.h"
#include "utils/json_value.h"

#include <QString>
#include <optional>
#include <vector>

// The customer receivable documents: bills, receipts with their applications, advances
// and per-customer totals. Mutable: screens fill list entries from their details and
// build new documents field by field. Money and quantities are exact decimals read from
// any JSON value's text (the number 12.5 and the text "12.50" alike, never through a
// double) and written as their shortest text; texts and flags are read strictly, integers
// from any number; absent lists read as empty. Writers put every key, nulls included.

// One movement on a receivable bill.
class CustomerReceivableBillLineVo {
public:
    std::optional<QString> id;
    std::optional<qint64> tenantId;
    std::optional<QString> receivableId;
    std::optional<QString> allocationId;
    std::optional<QString> activeFlag;
    std::optional<QString> serialNumber;
    std::optional<QString> orderId;
    std::optional<QString> orderCode;
    std::optional<QString> customerItemCode;
    std::optional<QString> belongItemId;
    std::optional<QString> allocType;
    std::optional<QString> filledDate;
    std::optional<Decimal> amount;
    std::optional<QString> unitId;
    std::optional<Decimal> singlePrice;
    std::optional<Decimal> sourceAmount;
    std::optional<QString> taxIncluded;
    std::optional<QString> memo;
    std::optional<bool> hasPricePermission;

    static CustomerReceivableBillLineVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
};

// A movement that can be put on a new bill.
class CustomerReceivableSourceLineVo {
public:
    std::optional<QString> id;
    std::optional<qint64> tenantId;
    std::optional<QString> receivableId;
    std::optional<QString> allocationId;
    std::optional<QString> activeFlag;
    std::optional<QString> serialNumber;
    std::optional<QString> orderId;
    std::optional<QString> orderCode;
    std::optional<QString> customerItemCode;
    std::optional<QString> customerId;
    std::optional<QString> belongItemId;
    std::optional<QString> allocType;
    std::optional<QString> filledDate;
    std::optional<Decimal> amount;
    std::optional<QString> unitId;
    std::optional<Decimal> singlePrice;
    std::optional<Decimal> sourceAmount;
    std::optional<QString> taxIncluded;
    std::optional<QString> memo;
    std::optional<bool> hasPricePermission;
    std::optional<bool> pricingPending;
    std::optional<bool> settlementEligible;

    static CustomerReceivableSourceLineVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
};

// One bill settled by a receipt.
class CustomerReceiptApplicationVo {
public:
    std::optional<QString> id;
    std::optional<qint64> tenantId;
    std::optional<QString> receiptId;
    std::optional<QString> receivableId;
    std::optional<Decimal> beforeUnpaidAmount;
    std::optional<Decimal> currentReceivedAmount;
    std::optional<Decimal> currentAdvanceOffsetAmount;
    std::optional<Decimal> discountAmount;
    std::optional<Decimal> afterUnpaidAmount;
    std::optional<qint64> orderby;
    std::optional<QString> memo;
    std::optional<QString> createUserId;
    std::optional<QString> createDate;
    std::optional<QString> receivableCode;
    std::optional<QString> receivableDate;
    std::optional<bool> hasPricePermission;

    // received + advance offset + discount, each 0 when absent.
    Decimal processedAmount() const;
    static CustomerReceiptApplicationVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
};

// A receipt of money and its application to bills.
class CustomerReceiptVo {
public:
    std::optional<QString> id;
    std::optional<qint64> tenantId;
    std::optional<QString> sts = QStringLiteral("Y");  // "R" revoked
    std::optional<QString> customerId;
    std::optional<QString> receiptDate;
    std::optional<QString> code;
    std::optional<QString> useAdvance;
    std::optional<Decimal> receivedAmount;
    std::optional<Decimal> advanceOffsetAmount;
    std::optional<Decimal> discountAmount;
    std::optional<Decimal> processedAmount;
    std::optional<QString> currency;
    std::optional<QString> receiptWay;
    std::optional<QString> invoiced;
    std::optional<QString> invoiceDate;
    std::optional<QString> invoiceNo;
    std::optional<Decimal> invoiceAmount;
    std::optional<QString> invoiceMemo;
    std::optional<QString> memo;
    std::optional<QString> createUserId;
    std::optional<QString> createDate;
    std::vector<CustomerReceiptApplicationVo> applications;
    std::optional<qint64> applicationCount;
    std::optional<bool> hasPricePermission;

    static CustomerReceiptVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
};

// A receivable bill built from shipment and return movements.
class CustomerReceivableBillVo {
public:
    std::optional<QString> id;
    std::optional<qint64> tenantId;
    std::optional<QString> sts;
    std::optional<QString> customerId;
    std::optional<QString> receivableDate;
    std::optional<QString> code;
    std::optional<Decimal> sendAmount;
    std::optional<Decimal> returnAmount;
    std::optional<Decimal> flowAmount;
    std::optional<Decimal> billDiscountAmount;
    std::optional<Decimal> receivableAmount;
    std::optional<Decimal> receivedAmount;
    std::optional<Decimal> advanceOffsetAmount;
    std::optional<Decimal> receiptDiscountAmount;
    std::optional<Decimal> unpaidAmount;
    std::optional<QString> currency;
    std::optional<QString> memo;
    std::optional<QString> createUserId;
    std::optional<QString> createDate;
    std::optional<QString> firstBelongItemId;
    std::optional<qint64> itemKindCount;
    std::optional<qint64> lineCount;
    std::vector<CustomerReceivableBillLineVo> lines;
    std::vector<CustomerReceiptVo> receipts;
    std::optional<bool> hasPricePermission;

    static CustomerReceivableBillVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
};

// An advance payment.
class CustomerAdvanceVo {
public:
    std::optional<QString> id;
    std::optional<qint64> tenantId;
    std::optional<QString> sts = QStringLiteral("Y");  // "R" revoked
    std::optional<QString> customerId;
    std::optional<QString> advanceDate;
    std::optional<QString> code;
    std::optional<Decimal> advanceAmount;
    std::optional<Decimal> offsetAmount;
    std::optional<Decimal> balanceAmount;
    std::optional<QString> currency;
    std::optional<QString> receiptWay;
    std::optional<QString> memo;
    std::optional<QString> createUserId;
    std::optional<QString> createDate;
    std::optional<bool> hasPricePermission;

    // Nothing of the advance used yet: its amount may still be edited.
    bool canEditAmount() const;
    static CustomerAdvanceVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
};

// The receivable totals of one customer.
class CustomerReceivableSummaryVo {
public:
    std::optional<QString> customerId;
    std::optional<Decimal> sendAmount;
    std::optional<Decimal> returnAmount;
    std::optional<Decimal> receivableAmount;
    std::optional<Decimal> advanceAmount;
    std::optional<Decimal> advanceOffsetAmount;
    std::optional<Decimal> advanceBalanceAmount;
    std::optional<Decimal> receivedAmount;
    std::optional<Decimal> unpaidAmount;
    std::optional<qint64> receivableCount;
    std::optional<qint64> lineCount;
    std::optional<Decimal> pendingReceivableAmount;
    std::optional<qint64> pendingLineCount;
    std::optional<Decimal> discountAmount;
    std::optional<bool> hasPricePermission;
    std::optional<QString> lastFilledDate;

    static CustomerReceivableSummaryVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
};
